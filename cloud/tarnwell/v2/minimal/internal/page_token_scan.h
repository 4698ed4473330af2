// The page token of a query result page, found before the page is parsed.
//
// Reading a page's rows takes longer than its transfer, and the request for
// the next page needs only the token. `ScanPageToken` walks the top level of
// the text once, skipping every nested value and string without building
// anything, so that the next request can go out while the page is parsed.
// It is a hint: the parse stays the authority, and a reader that acts on
// the hint checks it against the parsed page.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PAGE_TOKEN_SCAN_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PAGE_TOKEN_SCAN_H

#include <functional>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The token of a complete job's page: the text of the last top-level
// "pageToken" string member, when the top level also has "jobComplete":
// true. None for a text that is not an object or ends early, a token with
// an escape in it, an empty token or a job not said to be complete.
std::optional<std::string> ScanPageToken(absl::string_view text);

// Called with the token `ScanPageToken` finds in a page answer of
// jobs.getQueryResults, once the whole body has arrived and before it is
// parsed; not called when it finds none. Set it on a call's options.
struct PageTokenSeenOption {
  using Type = std::function<void(std::string const&)>;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PAGE_TOKEN_SCAN_H
