#include "cloud/internal/access_token.h"

#include <ostream>

#include "absl/strings/string_view.h"
#include "absl/time/time.h"

namespace korvel {
namespace cloud {
namespace {
constexpr std::size_t kPrintedTokenLength = 32;
}  // namespace

std::ostream& operator<<(std::ostream& os, AccessToken const& rhs) {
  auto const shown = absl::string_view(rhs.token).substr(0, kPrintedTokenLength);
  return os << "token=<" << shown << ">, expiration="
            << absl::FormatTime("%Y-%m-%d%ET%H:%M:%E*S%Ez",
                                absl::FromChrono(rhs.expiration),
                                absl::LocalTimeZone());
}

}  // namespace cloud
}  // namespace korvel
