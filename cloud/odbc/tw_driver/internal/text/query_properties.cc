/*
 * Splits a property list at commas, then each piece at its first "=", trimming blanks at every
 * level. The checks run in a fixed order and the first one to fail ends the parse, so no partial
 * list is returned. A running offset lets some log lines say where a bad piece stands.
 */
#include "cloud/odbc/tw_driver/internal/text/query_properties.h"

#include <cstddef>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

StatusRecord Fail(std::string message) {
  return StatusRecord(odbc_internal::SqlStateHY000(), std::move(message));
}

}  // namespace

StatusRecordOr<QueryPropertyList> ParseQueryProperties(absl::string_view text) {
  QueryPropertyList properties;
  absl::string_view trimmed_text = TrimWhitespace(text);
  // Must come before the split, because a blank piece inside the loop is an error while a blank
  // setting is not.
  if (trimmed_text.empty()) return properties;

  // Offsets of each piece in the trimmed text, for the log lines.
  std::size_t offset = static_cast<std::size_t>(trimmed_text.data() - text.data());
  for (const std::string& raw_piece : SplitString(trimmed_text, ",")) {
    absl::string_view piece = TrimWhitespace(raw_piece);
    // `raw_piece` is a copy, so the trimmed blanks are measured within it and added to the offset.
    // In " a=1, b;2" the second piece starts at 5, and its one blank makes the position 6, counted
    // from the start of `text`.
    std::size_t position =
        offset + static_cast<std::size_t>(piece.data() - raw_piece.data());
    // The extra 1 is the comma that the split removed.
    offset += raw_piece.size() + 1;

    if (piece.empty()) {
      TW_LOG(ERROR) << "ParseQueryProperties:: Empty property string";
      return Fail(
          "Malformed list of key-value pairs. Property not separated by an "
          "equals sign (=).");
    }
    // Tested before the "=" checks, so "a=1;b=2" is reported as a wrong separator rather than as a
    // value containing "=".
    if (piece.find(';') != absl::string_view::npos) {
      TW_LOG(ERROR) << "ParseQueryProperties:: Malformed property string at "
                       "position "
                    << position << ", length " << piece.size();
      return Fail(
          "Malformed list of key-value pairs. Multiple properties not "
          "separated by a comma (,).");
    }
    // The limit of 2 leaves any further "=" in the second part, where the last check finds it:
    // "a=b=c" gives "a" and "b=c".
    std::vector<std::string> parts = SplitString(piece, "=", 2);
    if (parts.size() != 2) {
      TW_LOG(ERROR) << "ParseQueryProperties:: Invalid Query Property Format "
                       "at position "
                    << position << ", length " << piece.size();
      return Fail("Invalid Query Property Format: Missing '=' or value");
    }
    // Trimmed again, since blanks around "=" are still there: "a = 1" splits into "a " and " 1".
    // The emptiness checks below therefore also catch blank keys and values.
    std::string key(TrimWhitespace(parts[0]));
    std::string value(TrimWhitespace(parts[1]));
    if (key.empty()) {
      TW_LOG(ERROR)
          << "ParseQueryProperties:: Invalid Query Property Format: Empty key "
             "name";
      return Fail("Invalid Query Property Format: Empty key name");
    }
    if (value.empty()) {
      TW_LOG(ERROR) << "ParseQueryProperties:: Invalid Query Property Format: "
                       "Empty value for key '"
                    << key << "'";
      return Fail("Invalid Query Property Format: Empty value for key '" + key +
                  "'");
    }
    if (value.find('=') != std::string::npos) {
      TW_LOG(ERROR) << "ParseQueryProperties:: Invalid Query Property Format: "
                       "Value for key '"
                    << key << "' contains an unexpected '='";
      return Fail("Invalid Query Property Format: Value for key '" + key +
                  "' contains an unexpected '='. Values cannot contain '='.");
    }
    // The strings are moved only here, after the messages above have had their use of `key`.
    properties.emplace_back(std::move(key), std::move(value));
  }
  return properties;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
