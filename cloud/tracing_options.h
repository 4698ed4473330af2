// How request and response logging lays out the messages it prints.
//
// `TracingOptions` says whether a message is printed on one line, whether
// repeated scalar fields of protobuf messages use the short list form, and
// how long a string field may get before it is truncated. `Apply` reads a
// comma-separated list of name=value settings, for example
// "single_line_mode=off,truncate_string_field_longer_than=64"; unknown names
// and values that do not parse are ignored.
#ifndef KORVEL_CLOUD_TRACING_OPTIONS_H
#define KORVEL_CLOUD_TRACING_OPTIONS_H

#include <cstdint>
#include <optional>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {

class TracingOptions {
 public:
  TracingOptions() = default;

  // Applies the settings left to right (a later one wins) and returns *this.
  TracingOptions& Apply(absl::string_view settings);

  bool single_line_mode() const { return single_line_mode_; }
  bool use_short_repeated_primitives() const {
    return use_short_repeated_primitives_;
  }
  std::int64_t truncate_string_field_longer_than() const {
    return truncate_string_field_longer_than_;
  }

  friend bool operator==(TracingOptions const& a, TracingOptions const& b) {
    return a.single_line_mode_ == b.single_line_mode_ &&
           a.use_short_repeated_primitives_ == b.use_short_repeated_primitives_ &&
           a.truncate_string_field_longer_than_ ==
               b.truncate_string_field_longer_than_;
  }
  friend bool operator!=(TracingOptions const& a, TracingOptions const& b) {
    return !(a == b);
  }

 private:
  bool single_line_mode_ = true;
  bool use_short_repeated_primitives_ = true;
  std::int64_t truncate_string_field_longer_than_ = 128;
};

namespace internal {

// "Y", "y", "T", "t", "1", "on" are true; "N", "n", "F", "f", "0", "off"
// are false; anything else gives nothing.
std::optional<bool> ParseOptionBoolean(absl::string_view text);

// The defaults with KORVEL_CLOUD_CPP_TRACING_OPTIONS applied, when set.
TracingOptions DefaultTracingOptions();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TRACING_OPTIONS_H
