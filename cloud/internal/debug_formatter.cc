/*
 * Builds one named block of text through chained calls. The constructor opens the block and raises
 * indent_, fields begin with Sep(), which turns that level into a line break with blanks or a
 * single blank, and Build() lowers the level and closes the block. String fields, map values and
 * vector elements are masked and then truncated; numbers, flags, durations and times go through
 * Scalar or Block, which do neither.
 */
#include "cloud/internal/debug_formatter.h"

#include <algorithm>
#include <utility>

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "absl/time/time.h"
#include "cloud/internal/debug_string.h"
#include "cloud/internal/format_time_point.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// A header line "<name>: <value>" whose name is a credential keeps its name.
std::string MaskHeaderLine(std::string line) {
  // The first colon ends the name, so "authorization: Bearer x" becomes "authorization:
  // [censored]". A line without a colon has no name to test and is returned as given.
  auto const colon = line.find(':');
  if (colon == std::string::npos) return line;
  if (!IsCredentialName(absl::string_view(line).substr(0, colon))) return line;
  return line.substr(0, colon + 1) + " " + kCensoredValue;
}

}  // namespace

DebugFormatter::DebugFormatter(absl::string_view name, TracingOptions options,
                               std::int32_t indent)
    : options_(std::move(options)), indent_(indent) {
  // A nested block gets its separator here, before the level is raised, so its name stands at the
  // level of the parent's fields. A top-level block has level 0 and starts with its name.
  if (indent_ != 0) str_ += Sep();
  absl::StrAppend(&str_, name, " {");
  ++indent_;
}

std::string DebugFormatter::Sep() const {
  if (options_.single_line_mode()) return " ";
  // The clamp comes before the cast result is used as a length: a negative level would otherwise
  // become a huge size. Level 2 gives a newline and four blanks.
  return "\n" + std::string(2 * static_cast<std::size_t>(std::max(indent_, 0)), ' ');
}

DebugFormatter& DebugFormatter::Field(absl::string_view name,
                                      absl::string_view value) {
  // The name decides about masking first, so the length limit applies to the marker as well.
  auto shown = MaskIfCredential(name, std::string(value));
  absl::StrAppend(&str_, Sep(), name, ": \"",
                  TruncateDebugString(std::move(shown), options_), "\"");
  return *this;
}

// Text is written without quotes, masking or a length limit, which suits numbers and flags; a
// caller's string belongs in Field.
DebugFormatter& DebugFormatter::Scalar(absl::string_view name,
                                       absl::string_view text) {
  absl::StrAppend(&str_, Sep(), name, ": ", text);
  return *this;
}

// Separate overloads keep width and sign, so the largest uint64 prints as 18446744073709551615 and
// not as a negative number.
DebugFormatter& DebugFormatter::Field(absl::string_view name, std::int32_t value) {
  return Scalar(name, absl::StrCat(value));
}
DebugFormatter& DebugFormatter::Field(absl::string_view name, std::uint32_t value) {
  return Scalar(name, absl::StrCat(value));
}
DebugFormatter& DebugFormatter::Field(absl::string_view name, std::int64_t value) {
  return Scalar(name, absl::StrCat(value));
}
DebugFormatter& DebugFormatter::Field(absl::string_view name, std::uint64_t value) {
  return Scalar(name, absl::StrCat(value));
}
DebugFormatter& DebugFormatter::Field(absl::string_view name, double value) {
  // absl::StrCat writes six significant digits regardless of the locale.
  return Scalar(name, absl::StrCat(value));
}

// The level is raised just for the quoted line, so the closing brace lines up with the name. In
// single-line mode 1500 ms under the name t gives t { "1.5s" }.
DebugFormatter& DebugFormatter::Block(absl::string_view name,
                                      absl::string_view quoted) {
  absl::StrAppend(&str_, Sep(), name, " {");
  ++indent_;
  absl::StrAppend(&str_, Sep(), "\"", quoted, "\"");
  --indent_;
  absl::StrAppend(&str_, Sep(), "}");
  return *this;
}

DebugFormatter& DebugFormatter::Field(absl::string_view name,
                                      std::chrono::milliseconds value) {
  return Block(name, absl::FormatDuration(absl::FromChrono(value)));
}

DebugFormatter& DebugFormatter::Field(absl::string_view name,
                                      std::chrono::hours value) {
  return Block(name, absl::FormatDuration(absl::FromChrono(value)));
}

DebugFormatter& DebugFormatter::FieldBool(absl::string_view name, bool value) {
  return Scalar(name, value ? "true" : "false");
}

DebugFormatter& DebugFormatter::FieldTime(
    absl::string_view name, std::chrono::system_clock::time_point value) {
  return Block(name, FormatRfc3339(value));
}

DebugFormatter& DebugFormatter::FieldTime(
    absl::string_view name,
    std::optional<std::chrono::system_clock::time_point> const& value) {
  // Returning before anything is appended leaves no separator or empty block behind.
  if (!value) return *this;
  return FieldTime(name, *value);
}

DebugFormatter& DebugFormatter::FieldMap(
    absl::string_view name, std::map<std::string, std::string> const& value) {
  // A credential name on the map hides all its values; otherwise each key decides about its own
  // value. Keys are printed in full either way.
  bool const mask_all = IsCredentialName(name);
  for (auto const& kv : value) {
    absl::StrAppend(&str_, Sep(), name, " {");
    ++indent_;
    absl::StrAppend(&str_, Sep(), "key: \"", kv.first, "\"");
    auto shown = mask_all ? std::string(kCensoredValue)
                          : MaskIfCredential(kv.first, kv.second);
    absl::StrAppend(&str_, Sep(), "value: \"",
                    TruncateDebugString(std::move(shown), options_), "\"");
    --indent_;
    absl::StrAppend(&str_, Sep(), "}");
  }
  return *this;
}

DebugFormatter& DebugFormatter::FieldVector(
    absl::string_view name, std::vector<std::string> const& value) {
  bool const mask_all = IsCredentialName(name);
  for (auto const& element : value) {
    // Elements have no key of their own, so each is read as a header line unless the field's name
    // already hides them all.
    auto shown = mask_all ? std::string(kCensoredValue) : MaskHeaderLine(element);
    absl::StrAppend(&str_, Sep(), name, ": \"",
                    TruncateDebugString(std::move(shown), options_), "\"");
  }
  return *this;
}

// No separator is added, because a block built at a level other than 0 already starts with its
// own.
DebugFormatter& DebugFormatter::Append(absl::string_view text) {
  absl::StrAppend(&str_, text);
  return *this;
}

std::string DebugFormatter::Build() {
  // The level must drop before Sep() runs, so that the brace lines up with the block's name. The
  // text is then moved out, which makes this the last call on a formatter.
  --indent_;
  absl::StrAppend(&str_, Sep(), "}");
  return std::move(str_);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
