/*
 * Parses the text with `absl::ParseTime`, reports a failure together with the parser's reason, and
 * passes a success to the saturating clock conversion.
 */
#include "cloud/internal/parse_rfc3339.h"

#include <string>

#include "absl/strings/str_cat.h"
#include "absl/time/time.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/time_utils.h"

namespace korvel {
namespace cloud {
namespace internal {

StatusOr<std::chrono::system_clock::time_point> ParseRfc3339(
    absl::string_view timestamp) {
  absl::Time t;
  std::string error;
  // `%ET` matches `T` or `t`, `%E*S` takes seconds with any fraction, and `%Ez` takes `Z` or an
  // offset.
  if (!absl::ParseTime("%Y-%m-%d%ET%H:%M:%E*S%Ez", timestamp, &t, &error)) {
    return InvalidArgumentError(
        absl::StrCat("Error parsing RFC-3339 timestamp: '", timestamp,
                     "': ", error),
        KV_ERROR_INFO());
  }
  return ToSystemClockSaturated(t);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
