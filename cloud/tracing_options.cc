/*
 * Reads logging layout settings from text and from an environment variable. Apply splits the text
 * into items, matches each name exactly and parses the value by the setting's type; a value that
 * fails to parse leaves the current setting as it was.
 */
#include "cloud/tracing_options.h"

#include <vector>

#include "absl/strings/str_split.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/parse_decimal.h"

namespace korvel {
namespace cloud {

TracingOptions& TracingOptions::Apply(absl::string_view settings) {
  // Only a shortcut: splitting an empty string gives one empty item, which matches no name.
  if (settings.empty()) return *this;
  for (absl::string_view item : absl::StrSplit(settings, ',')) {
    // Only the first '=' splits, so "single_line_mode=off=on" has the value "off=on", which is
    // then rejected. The pieces are views into settings and are not kept after the call.
    std::vector<absl::string_view> kv =
        absl::StrSplit(item, absl::MaxSplits('=', 1));
    auto const name = kv[0];
    // An item without '=' gets an empty value, which neither parser accepts.
    auto const value = kv.size() > 1 ? kv[1] : absl::string_view();
    if (name == "single_line_mode") {
      if (auto v = internal::ParseOptionBoolean(value)) single_line_mode_ = *v;
    } else if (name == "use_short_repeated_primitives") {
      if (auto v = internal::ParseOptionBoolean(value)) {
        use_short_repeated_primitives_ = *v;
      }
    } else if (name == "truncate_string_field_longer_than") {
      if (auto v = internal::ParseDecimalInt64(value)) {
        truncate_string_field_longer_than_ = *v;
      }
    }
  }
  return *this;
}

namespace internal {

std::optional<bool> ParseOptionBoolean(absl::string_view text) {
  for (auto const* t : {"Y", "y", "T", "t", "1", "on"}) {
    if (text == t) return true;
  }
  for (auto const* f : {"N", "n", "F", "f", "0", "off"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

TracingOptions DefaultTracingOptions() {
  TracingOptions options;
  // The variable is read on each call, so a later change affects options made afterwards, not
  // existing ones.
  if (auto settings = GetEnv("KORVEL_CLOUD_CPP_TRACING_OPTIONS")) {
    options.Apply(*settings);
  }
  return options;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
