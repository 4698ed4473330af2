// BYTES, GEOGRAPHY, JSON, ARRAY and STRUCT cells: delivered only as text
// (SQL_C_CHAR, SQL_C_WCHAR) or bytes (SQL_C_BINARY). As bytes the text goes
// out exactly, never terminated.
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/bytes_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/conversion/text_writers.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "nlohmann/json.hpp"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Deeper nesting is not parsed (the text is delivered as it is), so that
// a hostile value cannot exhaust the stack.
constexpr int kMaxJsonNesting = 256;

// Counts open brackets and braces in one pass, without checking that they pair up; malformed text
// is left for the JSON parser to reject. Brackets inside string literals don't count, so
// {"a":"[["} has depth 1.
bool NestingWithinLimit(absl::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Steps over the escaped character, so that \" doesn't end the string and later brackets
        // are still judged correctly. If the backslash is the last character, the loop condition
        // ends the scan.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The level is raised before the test: 256 open levels pass, and the 257th opening ends the
      // scan at once.
      if (++depth > kMaxJsonNesting) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The STRUCT's JSON wrapped as {"v": value}, written compactly; the text
// unchanged when it is not JSON.
std::string WrapStructText(absl::string_view text) {
  // Must come before the parse, because the limit protects the parser and the later dump, which
  // both work on the nested value.
  if (!NestingWithinLimit(text)) return std::string(text);
  nlohmann::json parsed = nlohmann::json::parse(
      text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
      /*ignore_comments=*/false);
  // With exceptions off, a syntax error shows up only as a discarded value. Empty text is not JSON
  // either and comes back empty.
  if (parsed.is_discarded()) return std::string(text);
  nlohmann::json wrapped = nlohmann::json::object();
  wrapped["v"] = std::move(parsed);
  return wrapped.dump(-1, ' ', /*ensure_ascii=*/false,
                      nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Checks the buffer, then picks a BYTES writer by C type. The cell holds Base64 text: "AQID" goes
// out as those four characters for the char types, but as the three bytes 01 02 03 for
// SQL_C_BINARY.
StatusRecord ConvertFromBytesDSValue(const DSCell& cell,
                                     const ApplicationBuffer& buffer) {
  constexpr char kName[] = "ConvertFromBytesDSValue";
  // Tested before the length, so a null target with a negative length reports the null target. The
  // other converters here leave a null target to their writers.
  if (buffer.target == nullptr) {
    return ConverterError(kName, odbc_internal::SqlStateHY090(),
                          kDestinationNull);
  }
  if (buffer.buffer_length < 0) {
    TW_LOG(ERROR) << kName << ":: Buffer length is negative: "
                  << buffer.buffer_length;
    return StatusRecord(odbc_internal::SqlStateHY090(), kBufferNegative);
  }
  switch (buffer.c_type) {
    case SQL_C_WCHAR:
      return ConvertBytesToWChar(cell, buffer);
    case SQL_C_BINARY:
      return ConvertBytesToBinary(cell, buffer);
    case SQL_C_CHAR:
      return ConvertBytesToChar(cell, buffer);
    default:
      TW_LOG(ERROR) << "Unsupported conversion type for bytes DSValue: "
                    << static_cast<SQLUSMALLINT>(buffer.c_type);
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          "Unsupported conversion type");
  }
}

StatusRecord ConvertFromGeographyDSValue(const DSCell& cell,
                                         const ApplicationBuffer& buffer) {
  constexpr char kName[] = "ConvertFromGeographyDSValue";
  // Has to precede the switch: the wide case casts this length to size_t, where a negative value
  // would become a huge count for memset.
  if (buffer.buffer_length < 0) {
    return ConverterError(kName, odbc_internal::SqlStateHY090(),
                          kBufferNegative);
  }
  switch (buffer.c_type) {
    case SQL_C_CHAR:
      return WriteCharText(cell.text(), buffer);
    case SQL_C_BINARY:
      return WriteTextAsBinary(kName, cell.text(), buffer);
    case SQL_C_WCHAR:
      // Clears the whole buffer, not just the part the text will cover, so the bytes behind the
      // terminator are zero as well. A null target skips only the clearing.
      if (buffer.target != nullptr) {
        std::memset(buffer.target, 0,
                    static_cast<std::size_t>(buffer.buffer_length));
      }
      return WriteWideText(kName, cell.text(), buffer,
                           "Conversion to SQL_C_WCHAR failed.");
    default:
      TW_LOG(ERROR) << kName << ":: Unsupported type: "
                    << static_cast<SQLUSMALLINT>(buffer.c_type);
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          kConversionUnsupported);
  }
}

// Shared end of the JSON and STRUCT paths; its name is the one that appears in their log lines.
StatusRecord ConvertStringToJsonOutputBuffer(absl::string_view text,
                                             const ApplicationBuffer& buffer) {
  constexpr char kName[] = "ConvertStringToJsonOutputBuffer";
  switch (buffer.c_type) {
    case SQL_C_WCHAR:
      return WriteWideText(kName, text, buffer, "Conversion to UTF-16 failed");
    case SQL_C_BINARY:
      return WriteTextAsBinary(kName, text, buffer);
    case SQL_C_CHAR:
      return WriteCharText(text, buffer);
    default:
      return UnsupportedCType(kName, buffer.c_type);
  }
}

StatusRecord ConvertFromJsonDSValue(const DSCell& cell,
                                    const ApplicationBuffer& buffer) {
  return ConvertStringToJsonOutputBuffer(cell.text(), buffer);
}

StatusRecord ConvertFromStructDSValue(const DSCell& cell,
                                      const ApplicationBuffer& buffer) {
  // The wrapped string is a temporary that lives until the call returns, so the view passed on
  // stays valid while it is written. Lengths and cuts therefore refer to the wrapped text: "[1]"
  // counts as the 9 characters of {"v":[1]}.
  return ConvertStringToJsonOutputBuffer(WrapStructText(cell.text()), buffer);
}

// Takes the same three writers as JSON, without parsing the text, but has its own failure
// messages.
StatusRecord ConvertFromArrayDSValue(const DSCell& cell,
                                     const ApplicationBuffer& buffer) {
  constexpr char kName[] = "ConvertFromArrayDSValue";
  const absl::string_view text = cell.text();
  switch (buffer.c_type) {
    case SQL_C_WCHAR:
      return WriteWideText(kName, text, buffer, "Conversion Failed");
    case SQL_C_BINARY:
      return WriteTextAsBinary(kName, text, buffer);
    case SQL_C_CHAR:
      return WriteCharText(text, buffer);
    default:
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          kConversionUnsupported);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
