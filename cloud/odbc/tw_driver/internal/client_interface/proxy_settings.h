// The proxy a connection's service calls go through: host, port, user name
// and password, all as text. An empty host means no proxy.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PROXY_SETTINGS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PROXY_SETTINGS_H_

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

struct ProxySettings {
  std::string Host;
  std::string Port;
  std::string Uid;
  std::string Pwd;  // plain text, held in memory only
};

inline bool operator==(const ProxySettings& a, const ProxySettings& b) {
  return a.Host == b.Host && a.Port == b.Port && a.Uid == b.Uid &&
         a.Pwd == b.Pwd;
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PROXY_SETTINGS_H_
