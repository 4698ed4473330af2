// The six descriptor slots of a statement: its four own (implicit)
// descriptors and the application-allocated row and parameter descriptors
// that may stand in for the implicit ones.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_DESCRIPTOR_SET_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_DESCRIPTOR_SET_H_

#include <memory>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct DescriptorSet {
  // Four fresh implicit descriptors, no explicit ones.
  DescriptorSet();
  // Copies of the source's four implicit descriptors (records and header
  // included, users not), no explicit ones.
  DescriptorSet(const DescriptorSet& source);
  DescriptorSet& operator=(const DescriptorSet&) = delete;

  // The implicit descriptor of `role` (1 to 4), else null.
  DescriptorHandle* Implicit(int role) const;

  std::unique_ptr<DescriptorHandle> implicit_ard;
  DescriptorHandle* explicit_ard = nullptr;  // not owned
  std::unique_ptr<DescriptorHandle> implicit_apd;
  DescriptorHandle* explicit_apd = nullptr;  // not owned
  std::unique_ptr<DescriptorHandle> ird;
  std::unique_ptr<DescriptorHandle> ipd;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_DESCRIPTOR_SET_H_
