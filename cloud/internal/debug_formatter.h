// Builds the readable text of one request or response for the logs.
//
//   DebugFormatter("QueryRequest", options, indent)
//       .Field("query", query_)
//       .Field("max_results", max_results_)
//       .SubMessage("default_dataset", default_dataset_)
//       .Build();
//
// gives `QueryRequest { query: "..." max_results: 10 default_dataset {...} }`
// in single-line mode, or one field per line, indented two blanks per level.
// String values are truncated by `TruncateDebugString` and copied without
// escaping. Values of credential fields (tokens, keys, secrets, passwords,
// assertions, authorization headers) are printed as "[censored]".
// A formatter builds one block and is used once.
#ifndef KORVEL_CLOUD_INTERNAL_DEBUG_FORMATTER_H
#define KORVEL_CLOUD_INTERNAL_DEBUG_FORMATTER_H

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace internal {

class DebugFormatter {
 public:
  DebugFormatter(absl::string_view name, TracingOptions options,
                 std::int32_t indent = 0);

  DebugFormatter& Field(absl::string_view name, absl::string_view value);
  DebugFormatter& Field(absl::string_view name, char const* value) {
    return Field(name, absl::string_view(value == nullptr ? "" : value));
  }
  DebugFormatter& Field(absl::string_view name, std::string const& value) {
    return Field(name, absl::string_view(value));
  }
  DebugFormatter& Field(absl::string_view name, std::int32_t value);
  DebugFormatter& Field(absl::string_view name, std::uint32_t value);
  DebugFormatter& Field(absl::string_view name, std::int64_t value);
  DebugFormatter& Field(absl::string_view name, std::uint64_t value);
  // Six significant digits.
  DebugFormatter& Field(absl::string_view name, double value);
  // A block holding the duration in abseil's form ("1h30m", "1.5s", "0").
  DebugFormatter& Field(absl::string_view name, std::chrono::milliseconds value);
  DebugFormatter& Field(absl::string_view name, std::chrono::hours value);
  DebugFormatter& Field(absl::string_view name, bool value) = delete;  // FieldBool

  DebugFormatter& FieldBool(absl::string_view name, bool value);

  // A block holding the RFC 3339 time; the optional form writes nothing
  // when empty.
  DebugFormatter& FieldTime(absl::string_view name,
                            std::chrono::system_clock::time_point value);
  DebugFormatter& FieldTime(
      absl::string_view name,
      std::optional<std::chrono::system_clock::time_point> const& value);

  // One block per entry in key order; nothing for an empty map.
  DebugFormatter& FieldMap(absl::string_view name,
                           std::map<std::string, std::string> const& value);

  // One line per element; nothing for an empty vector.
  DebugFormatter& FieldVector(absl::string_view name,
                              std::vector<std::string> const& value);

  // Appends the block of a nested record, which prints itself with
  // `DebugString(name, options, indent)` at this formatter's level.
  template <typename Message>
  DebugFormatter& SubMessage(absl::string_view name, Message const& message) {
    return Append(message.DebugString(name, options_, indent_));
  }
  // Appends text built by a nested formatter unchanged.
  DebugFormatter& Append(absl::string_view text);

  // " " in single-line mode, else a newline and two blanks per level.
  std::string Sep() const;

  // Closes the block and returns the text.
  std::string Build();

  TracingOptions const& options() const { return options_; }
  std::int32_t indent() const { return indent_; }

 private:
  DebugFormatter& Scalar(absl::string_view name, absl::string_view text);
  DebugFormatter& Block(absl::string_view name, absl::string_view quoted);

  TracingOptions options_;
  std::string str_;
  std::int32_t indent_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_DEBUG_FORMATTER_H
