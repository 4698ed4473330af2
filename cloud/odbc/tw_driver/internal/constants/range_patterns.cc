/*
 * Compiles each RANGE pattern once, on first use, and matches whole texts against the shared
 * expression. Only the shape is tested: digits are counted, but month 13 would pass.
 */
#include "cloud/odbc/tw_driver/internal/constants/range_patterns.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

const RE2* NewRegex(absl::string_view pattern) {
  RE2::Options options;
  // A pattern that fails to compile is not logged; it shows only through ok().
  options.set_log_errors(false);
  return new RE2(re2::StringPiece(pattern.data(), pattern.size()), options);
}

}  // namespace

const RE2& RangeDateRegex() {
  static const RE2* const regex = NewRegex(kRangeDatePattern);
  return *regex;
}

const RE2& RangeDatetimeRegex() {
  static const RE2* const regex = NewRegex(kRangeDatetimePattern);
  return *regex;
}

bool IsDateRangeText(absl::string_view text) {
  // Passing the length explicitly means the text needs no terminating zero.
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()),
                        RangeDateRegex());
}

bool IsDatetimeRangeText(absl::string_view text) {
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()),
                        RangeDatetimeRegex());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
