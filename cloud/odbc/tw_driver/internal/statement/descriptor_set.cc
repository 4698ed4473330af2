/*
 * Builds the four descriptors a statement owns, either new or copied from another set, and finds
 * them by role. Both constructors leave the two explicit slots at the null from their
 * declarations, so a copied set starts out with its own descriptors in use.
 */
#include "cloud/odbc/tw_driver/internal/statement/descriptor_set.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

std::unique_ptr<DescriptorHandle> Fresh(DescriptorRole role) {
  return std::make_unique<DescriptorHandle>(role, nullptr);
}

// A copy that nobody uses yet: the new statement registers itself.
std::unique_ptr<DescriptorHandle> Copy(const DescriptorHandle& source) {
  auto copy = std::make_unique<DescriptorHandle>(source);
  for (const DescriptorUser& user : copy->Users()) {
    copy->RemoveUser(user.first, user.second);
  }
  return copy;
}

}  // namespace

DescriptorSet::DescriptorSet()
    : implicit_ard(Fresh(kApplicationRowDescriptor)),
      implicit_apd(Fresh(kApplicationParamDescriptor)),
      ird(Fresh(kImplementationRowDescriptor)),
      ipd(Fresh(kImplementationParamDescriptor)) {}

// Each source pointer is dereferenced, so none of the four may be null here.
DescriptorSet::DescriptorSet(const DescriptorSet& source)
    : implicit_ard(Copy(*source.implicit_ard)),
      implicit_apd(Copy(*source.implicit_apd)),
      ird(Copy(*source.ird)),
      ipd(Copy(*source.ipd)) {}

// The set keeps ownership, so the returned pointer is good only while the set lives.
DescriptorHandle* DescriptorSet::Implicit(int role) const {
  switch (role) {
    case kImplementationRowDescriptor:
      return ird.get();
    case kImplementationParamDescriptor:
      return ipd.get();
    case kApplicationRowDescriptor:
      return implicit_ard.get();
    case kApplicationParamDescriptor:
      return implicit_apd.get();
    default:
      return nullptr;
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
