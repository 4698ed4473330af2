/*
 * Turns catalog arguments into RE2 matchers and checks those arguments beforehand. Both matching
 * modes build an expression from quoted text and end in one compile step, where an RE2 failure
 * becomes a status record. Escaping a name is the counterpart of reading a pattern: each backslash
 * that one adds, the other consumes. Argument validation is separate from matching, and no state
 * is kept between calls.
 */
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"

#include <cstddef>

#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr std::int64_t kIdentifierMaxMemory = 8 * 1024 * 1024;

// Quoting one byte at a time keeps multi-byte UTF-8 intact, because QuoteMeta passes bytes with
// the high bit set through unchanged.
void AppendQuoted(char byte, std::string& out) {
  out += RE2::QuoteMeta(re2::StringPiece(&byte, 1));
}

// The RE2 constructor reports a bad expression only through ok(), so that is asked before the
// matcher is handed over. On success the caller owns the matcher.
odbc_internal::StatusRecordOr<std::unique_ptr<RE2>> Compile(
    const std::string& expression, const RE2::Options& options) {
  auto matcher = std::make_unique<RE2>(expression, options);
  if (!matcher->ok()) {
    // RE2's own error logging goes to standard error; report here instead.
    TW_LOG(ERROR) << "MakeSearchPatternMatcher:: Invalid search pattern: "
                  << matcher->error();
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        absl::StrCat("Invalid search pattern: ",
                                     matcher->error()));
  }
  return matcher;
}

}  // namespace

std::string SearchPatternToRegex(absl::string_view pattern) {
  std::string out;
  // Two bytes per input byte covers a backslash plus the byte. This is only a size hint, and the
  // string can still grow.
  out.reserve(pattern.size() * 2);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      // The increment consumes the escaped byte, so the loop never sees it as a wildcard: a\%b
      // takes "%" here and gives a\%b, not a\.*b.
      if (i + 1 < pattern.size()) AppendQuoted(pattern[++i], out);
    } else if (c == '%') {
      out += ".*";
    } else if (c == '_') {
      out += ".";
    } else {
      AppendQuoted(c, out);
    }
  }
  return out;
}

odbc_internal::StatusRecordOr<std::unique_ptr<RE2>> MakeSearchPatternMatcher(
    absl::string_view text, SQLULEN identifier_flag) {
  // Only SQL_TRUE selects identifier mode. Any other value, such as 2, falls through to pattern
  // mode.
  if (identifier_flag == SQL_TRUE) {
    RE2::Options options;
    options.set_max_mem(kIdentifierMaxMemory);
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_log_errors(false);
    options.set_case_sensitive(false);
    // Only the end is trimmed, so leading white space stays part of the name.
    const absl::string_view name = absl::StripTrailingAsciiWhitespace(text);
    return Compile(RE2::QuoteMeta(re2::StringPiece(name.data(), name.size())),
                   options);
  }
  RE2::Options options;
  options.set_log_errors(false);
  // RE2's default options read the text as UTF-8, so the "." made from "_" takes one whole
  // character, not one byte.
  return Compile(SearchPatternToRegex(text), options);
}

std::string EscapeSearchPattern(absl::string_view name) {
  std::string out;
  out.reserve(name.size() * 2);
  for (char c : name) {
    // The backslash needs escaping too: x\y left as it is would be read back as a pattern for
    // "xy".
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

StatusRecord ValidateTableParameters(const void* catalog_name,
                                     SQLSMALLINT catalog_length,
                                     const void* schema_name,
                                     SQLSMALLINT schema_length,
                                     const void* table_name,
                                     SQLSMALLINT table_length,
                                     SQLULEN metadata_id) {
  // Zero is a valid length. SQL_NTS is itself negative (-3), so it has to be exempted by name.
  auto invalid_length = [](SQLSMALLINT length) {
    return length < 0 && length != SQL_NTS;
  };
  const std::string hy090 = odbc_internal::SqlStateHY090();
  if (invalid_length(catalog_length)) {
    TW_LOG(ERROR) << "ValidateTableParameters:: Invalid catalog name length: "
                  << catalog_length;
    return StatusRecord(hy090,
                        "Invalid buffer length - catalog length is invalid");
  }
  if (invalid_length(schema_length)) {
    TW_LOG(ERROR) << "ValidateTableParameters:: Invalid schema name length: "
                  << schema_length;
    return StatusRecord(hy090,
                        "Invalid buffer length - schema length is invalid");
  }
  if (invalid_length(table_length)) {
    TW_LOG(ERROR) << "ValidateTableParameters:: Invalid table name length: "
                  << table_length;
    return StatusRecord(
        hy090, "Invalid buffer length - table name length is invalid");
  }
  // Null pointers matter only for identifiers. The lengths have been checked by now, so a bad
  // length is reported ahead of a null name.
  if (metadata_id != SQL_TRUE) return StatusRecord();
  if (catalog_name == nullptr) {
    TW_LOG(ERROR) << "ValidateTableParameters:: Invalid catalog name: NULL";
    return StatusRecord(odbc_internal::SqlStateHY009(),
                        "Invalid use of NULL pointer for catalog name");
  }
  if (schema_name == nullptr) {
    TW_LOG(ERROR) << "ValidateTableParameters:: Invalid schema name: NULL";
    return StatusRecord(odbc_internal::SqlStateHY009(),
                        "Invalid use of NULL pointer for schema name");
  }
  if (table_name == nullptr) {
    TW_LOG(ERROR) << "ValidateTableParameters:: Invalid table name: NULL";
    return StatusRecord(odbc_internal::SqlStateHY009(),
                        "Invalid use of NULL pointer for table name");
  }
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
