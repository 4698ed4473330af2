// The ODBC descriptor handle.
//
// A descriptor is either explicit (allocated by the application on a
// connection, kind 0) or one of a statement's four implicit descriptors
// (its kind is its role). It records which statements use it in which role,
// so that freeing it can send those statements back to their implicit
// descriptors and so that its lock can be found. Descriptor work grows this
// class with header fields and records.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_HANDLE_H_

#include <mutex>
#include <set>
#include <utility>

#include "cloud/odbc/tw_driver/internal/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;
class StatementHandle;

// Roles of a statement's descriptors; also the kinds of implicit ones.
enum DescriptorRole : int {
  kExplicitDescriptor = 0,
  kImplementationRowDescriptor = 1,
  kImplementationParamDescriptor = 2,
  kApplicationRowDescriptor = 3,
  kApplicationParamDescriptor = 4,
};

class DescriptorHandle : public HandleHeader {
 public:
  // `connection_in` is the owner of an explicit descriptor, null otherwise.
  DescriptorHandle(DescriptorRole kind_in, ConnectionHandle* connection_in)
      : HandleHeader(kDescriptorHandleTag),
        kind(kind_in),
        connection(connection_in) {}
  DescriptorHandle(const DescriptorHandle&) = delete;
  DescriptorHandle& operator=(const DescriptorHandle&) = delete;

  bool IsImplicit() const { return kind != kExplicitDescriptor; }

  DescriptorRole kind;
  ConnectionHandle* connection;
  // (statement, role) pairs of the statements that use this descriptor.
  std::set<std::pair<StatementHandle*, int>> users;
  std::mutex mutex;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_HANDLE_H_
