// An OAuth2 access token and the instant it stops being usable.
#ifndef KORVEL_CLOUD_INTERNAL_ACCESS_TOKEN_H
#define KORVEL_CLOUD_INTERNAL_ACCESS_TOKEN_H

#include <chrono>
#include <iosfwd>
#include <string>

namespace korvel {
namespace cloud {

struct AccessToken {
  // The bearer token text; may be empty.
  std::string token;
  // From this instant on the token must no longer be used.
  std::chrono::system_clock::time_point expiration;
};

inline bool operator==(AccessToken const& a, AccessToken const& b) {
  return a.token == b.token && a.expiration == b.expiration;
}
inline bool operator!=(AccessToken const& a, AccessToken const& b) {
  return !(a == b);
}

// "token=<first 32 characters>, expiration=<RFC 3339 in local time>".
std::ostream& operator<<(std::ostream& os, AccessToken const& rhs);

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ACCESS_TOKEN_H
