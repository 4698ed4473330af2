// The ODBC connection handle.
//
// Owned by its environment (which keeps it in its connection set); it keeps
// raw pointers to its statements and explicit descriptors but does not free
// them. Connection set-up grows this class with its settings and clients.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_

#include <mutex>
#include <set>

#include "cloud/odbc/tw_driver/internal/connection/dsn_configuration.h"
#include "cloud/odbc/tw_driver/internal/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class EnvironmentHandle;
class StatementHandle;
class DescriptorHandle;

class ConnectionHandle : public HandleHeader {
 public:
  explicit ConnectionHandle(EnvironmentHandle* environment_in)
      : HandleHeader(kConnectionHandleTag), environment(environment_in) {}
  ConnectionHandle(const ConnectionHandle&) = delete;
  ConnectionHandle& operator=(const ConnectionHandle&) = delete;

  // A copy of the settings; callers hold the connection's lock.
  DsnConfiguration GetDsnConfiguration() const { return dsn_configuration; }

  // Set while a connection to the service is established.
  bool connected = false;
  DsnConfiguration dsn_configuration;
  EnvironmentHandle* environment;
  std::set<StatementHandle*> statements;
  std::set<DescriptorHandle*> descriptors;
  std::mutex mutex;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_
