/*
 * Forwards header calls to the free functions that RestRequest also uses, so names match and
 * values merge alike in both, and resets the connection facts.
 */
#include "cloud/internal/rest_context.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

RestContext& RestContext::AddHeader(HttpHeaderName name, std::string value) {
  return AddHeader(HttpHeader(std::move(name), std::move(value)));
}

RestContext& RestContext::AddHeader(HttpHeader header) {
  rest_internal::AddHeader(headers_, std::move(header));
  return *this;
}

HttpHeader RestContext::GetHeader(absl::string_view name) const {
  return rest_internal::GetHeader(headers_, name);
}

// Options and headers stay; an empty optional means not recorded, unlike a stored zero.
void RestContext::ClearConnectionFacts() {
  local_ip_address_.reset();
  local_port_.reset();
  primary_ip_address_.reset();
  primary_port_.reset();
  namelookup_time_.reset();
  connect_time_.reset();
  appconnect_time_.reset();
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
