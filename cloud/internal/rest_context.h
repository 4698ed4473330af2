// The per-call context of one REST request: the call's options, the
// call-level headers that other layers add (API-client headers, trace
// propagation, the content type of a form post) and the connection facts
// that the transport records after each transfer step for the tracing
// decorators.
#ifndef KORVEL_CLOUD_INTERNAL_REST_CONTEXT_H
#define KORVEL_CLOUD_INTERNAL_REST_CONTEXT_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_request.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

class RestContext {
 public:
  RestContext() = default;
  explicit RestContext(Options options) : options_(std::move(options)) {}

  Options const& options() const { return options_; }
  RestContext& set_options(Options options) {
    options_ = std::move(options);
    return *this;
  }

  HttpHeaders const& headers() const { return headers_; }
  // The same semantics as the `RestRequest` operations of these names.
  RestContext& AddHeader(HttpHeaderName name, std::string value);
  RestContext& AddHeader(HttpHeader header);
  HttpHeader GetHeader(absl::string_view name) const;

  // Addresses and ports of the connection the last transfer step used.
  std::optional<std::string> const& local_ip_address() const {
    return local_ip_address_;
  }
  std::optional<std::int32_t> const& local_port() const { return local_port_; }
  std::optional<std::string> const& primary_ip_address() const {
    return primary_ip_address_;
  }
  std::optional<std::int32_t> const& primary_port() const {
    return primary_port_;
  }
  // Microseconds from the start of the transfer.
  std::optional<std::chrono::microseconds> const& namelookup_time() const {
    return namelookup_time_;
  }
  std::optional<std::chrono::microseconds> const& connect_time() const {
    return connect_time_;
  }
  std::optional<std::chrono::microseconds> const& appconnect_time() const {
    return appconnect_time_;
  }

  RestContext& set_local_ip_address(std::optional<std::string> v) {
    local_ip_address_ = std::move(v);
    return *this;
  }
  RestContext& set_local_port(std::optional<std::int32_t> v) {
    local_port_ = v;
    return *this;
  }
  RestContext& set_primary_ip_address(std::optional<std::string> v) {
    primary_ip_address_ = std::move(v);
    return *this;
  }
  RestContext& set_primary_port(std::optional<std::int32_t> v) {
    primary_port_ = v;
    return *this;
  }
  RestContext& set_namelookup_time(std::optional<std::chrono::microseconds> v) {
    namelookup_time_ = v;
    return *this;
  }
  RestContext& set_connect_time(std::optional<std::chrono::microseconds> v) {
    connect_time_ = v;
    return *this;
  }
  RestContext& set_appconnect_time(std::optional<std::chrono::microseconds> v) {
    appconnect_time_ = v;
    return *this;
  }
  // Empties the seven connection facts.
  void ClearConnectionFacts();

 private:
  Options options_;
  HttpHeaders headers_;
  std::optional<std::string> local_ip_address_;
  std::optional<std::int32_t> local_port_;
  std::optional<std::string> primary_ip_address_;
  std::optional<std::int32_t> primary_port_;
  std::optional<std::chrono::microseconds> namelookup_time_;
  std::optional<std::chrono::microseconds> connect_time_;
  std::optional<std::chrono::microseconds> appconnect_time_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_CONTEXT_H
