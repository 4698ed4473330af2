// Regular expressions (RE2 syntax) that recognise the two text forms of a
// RANGE value, used as whole-text matches by the RANGE converters:
//
//   date range:      [2024-01-01, 2024-02-01)   one blank after the comma
//   date-time range: [2024-01-01T10:00:00.5 , 2024-01-02T00:00:00)
//                    optional fractions, optional white space at the comma
//
// The compiled expressions are built on first use and never destroyed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_RANGE_PATTERNS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_RANGE_PATTERNS_H_

#include "absl/strings/string_view.h"
#include "re2/re2.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr absl::string_view kRangeDatePattern =
    R"(\[\d{4}-\d{2}-\d{2}, \d{4}-\d{2}-\d{2}\))";
inline constexpr absl::string_view kRangeDatetimePattern =
    R"(\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?\s*,\s*)"
    R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?\))";

const RE2& RangeDateRegex();
const RE2& RangeDatetimeRegex();

// Whole-text matches of the two patterns.
bool IsDateRangeText(absl::string_view text);
bool IsDatetimeRangeText(absl::string_view text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_RANGE_PATTERNS_H_
