// The proxy a client connects through, shared by the gRPC channels and the
// REST transport: host name, port, user name, password and scheme. An empty
// host name means no proxy; the scheme defaults to "https".
#ifndef KORVEL_CLOUD_PROXY_CONFIG_H
#define KORVEL_CLOUD_PROXY_CONFIG_H

#include <string>
#include <utility>

namespace korvel {
namespace cloud {

class ProxyConfig {
 public:
  ProxyConfig() = default;

  std::string const& hostname() const { return hostname_; }
  std::string const& port() const { return port_; }
  std::string const& username() const { return username_; }
  std::string const& password() const { return password_; }
  std::string const& scheme() const { return scheme_; }

  ProxyConfig& set_hostname(std::string v) & {
    hostname_ = std::move(v);
    return *this;
  }
  ProxyConfig&& set_hostname(std::string v) && {
    return std::move(set_hostname(std::move(v)));
  }
  ProxyConfig& set_port(std::string v) & {
    port_ = std::move(v);
    return *this;
  }
  ProxyConfig&& set_port(std::string v) && {
    return std::move(set_port(std::move(v)));
  }
  ProxyConfig& set_username(std::string v) & {
    username_ = std::move(v);
    return *this;
  }
  ProxyConfig&& set_username(std::string v) && {
    return std::move(set_username(std::move(v)));
  }
  ProxyConfig& set_password(std::string v) & {
    password_ = std::move(v);
    return *this;
  }
  ProxyConfig&& set_password(std::string v) && {
    return std::move(set_password(std::move(v)));
  }
  ProxyConfig& set_scheme(std::string v) & {
    scheme_ = std::move(v);
    return *this;
  }
  ProxyConfig&& set_scheme(std::string v) && {
    return std::move(set_scheme(std::move(v)));
  }

 private:
  std::string hostname_;
  std::string port_;
  std::string username_;
  std::string password_;
  std::string scheme_ = "https";
};

// The proxy of a client's connections.
struct ProxyOption {
  using Type = ProxyConfig;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_PROXY_CONFIG_H
