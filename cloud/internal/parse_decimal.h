// Reading decimal integers from configuration text (environment values and
// option lists) the way strtol/strtoll read them in the "C" locale: leading
// white space and one sign are accepted, and the whole remaining text must
// be digits that fit the type. Independent of the process's locale.
#ifndef KORVEL_CLOUD_INTERNAL_PARSE_DECIMAL_H
#define KORVEL_CLOUD_INTERNAL_PARSE_DECIMAL_H

#include <cstdint>
#include <optional>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace internal {

std::optional<std::int64_t> ParseDecimalInt64(absl::string_view text);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_PARSE_DECIMAL_H
