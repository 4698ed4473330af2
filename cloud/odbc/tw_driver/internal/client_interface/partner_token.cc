/*
 * Finds the first "(KPN:...)" group in a partner token and rebuilds it with fixed spacing as a
 * user-agent suffix, refusing what cannot be sent.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/partner_token.h"

#include <re2/re2.h>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

// RE2 runs in linear time without recursion, so long tokens are safe.
const RE2& PartnerTokenPattern() {
  // Compiled on the first call and never deleted, so later calls share one pattern.
  static const RE2* const pattern = new RE2(
      R"(\([ \t\n\v\f\r]*(KPN:[^;]*?)[ \t\n\v\f\r]*)"
      R"((?:;[ \t\n\v\f\r]*([^)]*?))?[ \t\n\v\f\r]*\))");
  return *pattern;
}

odbc_internal::StatusRecord InvalidFormat() {
  return odbc_internal::StatusRecord("HY024", "Invalid PartnerToken format.");
}

}  // namespace

odbc_internal::StatusRecordOr<std::string> ParsePartnerToken(
    const std::string& token) {
  if (token.empty()) return std::string();
  std::string tag;
  std::string more;
  if (!RE2::PartialMatch(token, PartnerTokenPattern(), &tag, &more)) {
    return InvalidFormat();
  }
  std::string suffix = " (" + tag;
  if (!more.empty()) suffix += "; " + more;
  suffix += ")";
  // Blanks inside a value are not trimmed by the pattern, so "(KPN:a\tb)" matches but is refused
  // here for its tab.
  for (unsigned char c : suffix) {
    if (c < 0x20 || c > 0x7E) return InvalidFormat();
  }
  return suffix;
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
