/*
 * Turns stored column values into the JSON cells of a query result, where a scalar is written as a
 * JSON string whatever its type and a null stays null. FieldCell is the entry for a value with its
 * schema field: a plain scalar goes straight to ScalarCell, while a repeated or record value is
 * parsed from JSON text and walked by JsonCell, which recurses through RepeatedCells and
 * RecordCells. Both scalar writers, ScalarCell and AppendScalarCell, take their text from
 * ScalarText, so the formatting rules per type live in one place. The only state kept between
 * calls is AppendScalarCell's text buffer, one per thread.
 */
#include "testing/fake_service/rest/cell_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "absl/strings/ascii.h"
#include "absl/strings/escaping.h"
#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Without a precision, to_chars writes the fewest digits that read back as the same double. The
// buffer is sized for fixed notation, where the largest doubles need 309 integer digits and the
// smallest ones over 320 characters.
std::string ToChars(double value, std::chars_format format) {
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof(buffer), value, format);
  return std::string(buffer, r.ptr);
}

// Fixed notation never has an exponent. NaN and the infinities have no digits, so they take the
// names ShortestDouble gives them.
std::string PlainDecimal(double value) {
  if (!std::isfinite(value)) return ShortestDouble(value);
  return ToChars(value, std::chars_format::fixed);
}

// A plain decimal's fraction without trailing zeros, as the service writes
// decimals ("5.00" is "5", "1.50" is "1.5"). Other texts are kept.
void TrimFractionZeros(std::string& text) {
  auto const point = text.find('.');
  if (point == std::string::npos ||
      text.find_first_not_of("+-0123456789.") != std::string::npos) {
    return;
  }
  auto end = text.size();
  while (end > point + 1 && text[end - 1] == '0') --end;
  // Nothing is left after the point, so the point goes too: "5.00" shrinks to "5." and then to
  // "5".
  if (end == point + 1) --end;
  // A text such as ".0" or "-.0" would lose all its digits here, so it is kept whole.
  if (end == 0 || (end == 1 && (text[0] == '-' || text[0] == '+'))) return;
  text.resize(end);
  // "-0.00" has become "-0" by now, and zero is written without a sign.
  if (text == "-0") text = "0";
}

// A decimal text in exponent form ("1e-5", "-2.5E3") as the service writes
// decimals: plain digits ("0.00001", "-2500"). Other texts are kept.
std::string PlainDecimalText(std::string const& text) {
  auto const e = text.find_first_of("eE");
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  int exponent = 0;
  auto const exponent_text = text.substr(e + 1);
  auto const* first = exponent_text.data();
  // from_chars accepts a leading '-' but not a '+', so the plus is stepped over.
  if (!exponent_text.empty() && exponent_text.front() == '+') ++first;
  // The whole rest must be a number, which also turns away ordinary words that contain an 'e'. The
  // limit of 1000 bounds how many zeros the padding below can add.
  auto const parsed = std::from_chars(
      first, exponent_text.data() + exponent_text.size(), exponent);
  if (parsed.ec != std::errc() ||
      parsed.ptr != exponent_text.data() + exponent_text.size() ||
      exponent > 1000 || exponent < -1000) {
    return text;
  }
  std::string sign;
  if (!mantissa.empty() &&
      (mantissa.front() == '-' || mantissa.front() == '+')) {
    if (mantissa.front() == '-') sign = "-";
    mantissa.erase(0, 1);
  }
  auto const point = mantissa.find('.');
  std::string digits = mantissa;
  // Position of the decimal point within `digits`, counted from the left. Without a point in the
  // mantissa it sits after the last digit.
  int integer_digits = static_cast<int>(mantissa.size());
  if (point != std::string::npos) {
    digits.erase(point, 1);
    integer_digits = static_cast<int>(point);
  }
  // Only the first point was removed, so a mantissa with a second one fails here, as does an empty
  // one.
  if (digits.empty() ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return text;
  }
  // Applying the exponent only moves the point; zeros are then padded on whichever side it leaves
  // the digits. "2.5E3" has digits "25" and point 1 + 3 = 4, giving "2500". "1e-5" has digits "1"
  // and point 1 - 5 = -4, so four zeros go in front and the fraction is "00001".
  integer_digits += exponent;
  if (integer_digits <= 0) {
    digits.insert(0,
                  std::string(static_cast<std::size_t>(-integer_digits), '0'));
    integer_digits = 0;
  } else if (integer_digits > static_cast<int>(digits.size())) {
    digits.append(static_cast<std::size_t>(integer_digits) - digits.size(),
                  '0');
  }
  auto const split = static_cast<std::size_t>(integer_digits);
  std::string whole = digits.substr(0, split);
  std::string fraction = digits.substr(split);
  // For all zeros the search returns npos, which min cuts to the size, so everything is erased.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  // For all zeros npos + 1 wraps to 0, which erases the whole fraction.
  fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
  if (whole.empty()) whole = "0";
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the end.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years, which keeps `yoe` within 0 to 399.
  std::int64_t const era = (y >= 0 ? y : y - 399) / 400;
  auto const yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year; (153 * month + 2) / 5 gives the days before each month. For
  // 1970-01-01 the year is 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
  // - 719468 is 0.
  unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsType(std::string const& type, char const* a, char const* b = nullptr) {
  return type == a || (b != nullptr && type == b);
}

void AppendInteger(std::int64_t value, std::string& out) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, r.ptr);
}

// Appends without clearing, so the caller decides what `out` holds beforehand. Kinds other than
// integer and real contribute their bytes unchanged.
void AppendText(StoredValue const& v, std::string& out) {
  switch (v.kind) {
    case StoredValue::Kind::kInteger:
      AppendInteger(v.integer, out);
      return;
    case StoredValue::Kind::kReal:
      out += ShortestDouble(v.real);
      return;
    default:
      out += v.bytes;
  }
}

// Two decimal digits at `p`, or -1.
int TwoDigits(char const* p) {
  // Reads up to two characters with no length check; the caller must have made sure they exist.
  if (!absl::ascii_isdigit(p[0]) || !absl::ascii_isdigit(p[1])) return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

std::string Text(StoredValue const& v) {
  switch (v.kind) {
    case StoredValue::Kind::kInteger:
      return std::to_string(v.integer);
    case StoredValue::Kind::kReal:
      return ShortestDouble(v.real);
    default:
      return v.bytes;
  }
}

// A field with no mode counts as not repeated.
bool IsRepeated(nlohmann::json const& field) {
  return field.value("mode", std::string()) == "REPEATED";
}

bool IsRecord(nlohmann::json const& field) {
  auto const type = field.value("type", std::string());
  return type == "RECORD" || type == "STRUCT";
}

// The schema of a single element: the same field with its repeated mode taken off. With the mode
// left in place, JsonCell would treat each element as an array again and a scalar would come out
// as an empty one.
nlohmann::json ElementField(nlohmann::json const& field) {
  auto element = field;
  element["mode"] = "NULLABLE";
  return element;
}

// Wraps each element in a "v" object: [1, 2] of INT64 becomes [{"v":"1"},{"v":"2"}]. Anything that
// is not an array, null included, gives an empty array.
nlohmann::json RepeatedCells(nlohmann::json const& field,
                             nlohmann::json const& array) {
  auto cells = nlohmann::json::array();
  if (!array.is_array()) return cells;
  auto const element = ElementField(field);
  for (auto const& e : array) {
    cells.push_back({{"v", JsonCell(element, e)}});
  }
  return cells;
}

// Cells follow the order and number of the schema's subfields, not those of the record. An object
// is matched by name and an array by position; a member that isn't found is treated as null, and
// members without a subfield are dropped. With INT64 fields a and b, {"b":2,"a":1} gives
// {"f":[{"v":"1"},{"v":"2"}]}.
nlohmann::json RecordCells(nlohmann::json const& field,
                           nlohmann::json const& record) {
  auto cells = nlohmann::json::array();
  auto const subfields = field.value("fields", nlohmann::json::array());
  std::size_t index = 0;
  for (auto const& sub : subfields) {
    nlohmann::json member = nullptr;
    if (record.is_object()) {
      auto it = record.find(sub.value("name", std::string()));
      if (it != record.end()) member = *it;
    } else if (record.is_array() && index < record.size()) {
      member = record[index];
    }
    cells.push_back({{"v", JsonCell(sub, member)}});
    ++index;
  }
  return {{"f", std::move(cells)}};
}

}  // namespace

// The special values are named here because to_chars would write them as "nan" and "inf". Large or
// tiny numbers may come out with an exponent, such as "1e+30".
std::string ShortestDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return ToChars(value, std::chars_format::general);
}

namespace {

// EpochSecondsText appended to `out`.
void AppendEpochSeconds(std::int64_t micros, std::string& out) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(micros);
  if (micros < 0) {
    out += '-';
    // Negating in unsigned arithmetic is defined even for the smallest int64, whose magnitude does
    // not fit in an int64.
    magnitude = 0 - magnitude;
  }
  if (magnitude == 0) {
    out += "0.0E0";
    return;
  }
  char digits[24];
  auto const end = std::to_chars(digits, digits + sizeof(digits), magnitude).ptr;
  auto const count = static_cast<int>(end - digits);
  // The first digit stands for 10^(count - 1) microseconds, and 6 less than that in seconds.
  // 1500000 has 7 digits, so the exponent is 0 and the text "1.5E0"; a single microsecond gives
  // "1.0E-6".
  auto const exponent = count - 1 - 6;
  auto last = end;
  while (last - digits > 1 && last[-1] == '0') --last;
  out += digits[0];
  out += '.';
  if (last - digits > 1) {
    out.append(digits + 1, last);
  } else {
    // At least one digit follows the point.
    out += '0';
  }
  out += 'E';
  AppendInteger(exponent, out);
}

// The scanf form below for the common case of a text with every field in
// full digits ("2020-01-01 00:00:00"); false otherwise.
bool ParseFullDigitsTimestamp(absl::string_view text, int& y, int& mo, int& d,
                              char& sep, int& h, int& mi, int& s,
                              int& consumed) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
      text[13] != ':' || text[16] != ':') {
    return false;
  }
  auto const* p = text.data();
  int const century = TwoDigits(p);
  int const year = TwoDigits(p + 2);
  mo = TwoDigits(p + 5);
  d = TwoDigits(p + 8);
  h = TwoDigits(p + 11);
  mi = TwoDigits(p + 14);
  s = TwoDigits(p + 17);
  // The outputs may already be partly overwritten when this fails, so they mean nothing unless the
  // result is true.
  if (century < 0 || year < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) {
    return false;
  }
  y = century * 100 + year;
  // The separator is passed on unchecked; ParseTimestampText tests it for both ways of parsing.
  sep = text[10];
  consumed = 19;
  return true;
}

}  // namespace

std::string EpochSecondsText(std::int64_t micros) {
  std::string out;
  AppendEpochSeconds(micros, out);
  return out;
}

// Sets `micros` only on success. The text is a date, a space or 'T', a time, an optional fraction
// and an optional UTC suffix.
bool ParseTimestampText(absl::string_view text, std::int64_t& micros) {
  int y, mo, d, h, mi, s, consumed = 0;
  char sep;
  // The quick parser goes first, and sscanf then takes shorter fields such as "2020-1-1 0:0:0".
  // The count of 7 is six numbers and the separator; %n is not counted.
  if (!ParseFullDigitsTimestamp(text, y, mo, d, sep, h, mi, s, consumed) &&
      std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d,
                  &sep, &h, &mi, &s, &consumed) != 7) {
    return false;
  }
  if (sep != ' ' && sep != 'T') return false;
  // Second 60 is let through for leap seconds and lands on the start of the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
    return false;
  }
  auto const rest_at = static_cast<std::size_t>(consumed);
  if (rest_at > text.size()) return false;
  absl::string_view rest = text.substr(rest_at);
  std::int64_t fraction = 0;
  if (!rest.empty() && rest[0] == '.') {
    std::size_t i = 1;
    int kept = 0;
    for (; i < rest.size() && absl::ascii_isdigit(rest[i]); ++i) {
      // Digits past the sixth are skipped, so the fraction is cut off and not rounded.
      if (kept < 6) {
        fraction = fraction * 10 + (rest[i] - '0');
        ++kept;
      }
    }
    // A point must be followed by at least one digit.
    if (i == 1) return false;
    // Scales short fractions to microseconds: ".5" is read as 5 and becomes 500000.
    for (; kept < 6; ++kept) fraction *= 10;
    rest.remove_prefix(i);
  }
  // No offset is applied to the result, so only suffixes that mean UTC are accepted.
  if (!rest.empty() && rest != "Z" && rest != "+00:00" && rest != " UTC" &&
      rest != "+00") {
    return false;
  }
  auto const days = DaysFromCivil(y, static_cast<unsigned>(mo),
                                  static_cast<unsigned>(d));
  // `days` is 64 bits wide, which carries the whole sum. The fraction is added even before 1970:
  // 1969-12-31 23:59:59.5 is -1 second plus 500000, or -500000.
  micros = ((days * 86400 + h * 3600 + mi * 60 + s) * 1000000) + fraction;
  return true;
}

// Names must match exactly, in upper case. An unknown one becomes kOther, whose text is passed
// through without conversion.
ScalarType ScalarTypeOf(std::string const& type) {
  if (IsType(type, "INT64", "INTEGER")) return ScalarType::kInt64;
  if (IsType(type, "FLOAT64", "FLOAT")) return ScalarType::kFloat64;
  if (IsType(type, "NUMERIC", "BIGNUMERIC") ||
      IsType(type, "DECIMAL", "BIGDECIMAL")) {
    return ScalarType::kNumeric;
  }
  if (IsType(type, "BOOL", "BOOLEAN")) return ScalarType::kBool;
  if (type == "TIMESTAMP") return ScalarType::kTimestamp;
  if (type == "DATETIME") return ScalarType::kDatetime;
  if (type == "BYTES") return ScalarType::kBytes;
  return ScalarType::kOther;
}

// Returns false for a null, leaving `text` empty; otherwise `text` holds the unquoted cell. The
// clear must come first because the helpers below append.
bool ScalarText(ScalarType type, StoredValue const& value, std::string& text) {
  using Kind = StoredValue::Kind;
  text.clear();
  if (value.kind == Kind::kNull) return false;
  switch (type) {
    case ScalarType::kInt64:
      if (value.kind == Kind::kReal) {
        // The cast drops the fraction, so 3.9 is written as "3".
        AppendInteger(static_cast<std::int64_t>(value.real), text);
      } else {
        AppendText(value, text);
      }
      return true;
    case ScalarType::kFloat64:
      if (value.kind == Kind::kInteger) {
        text = ShortestDouble(static_cast<double>(value.integer));
      } else {
        AppendText(value, text);
      }
      return true;
    case ScalarType::kNumeric:
      if (value.kind == Kind::kReal) {
        text = PlainDecimal(value.real);
      } else {
        AppendText(value, text);
        // The exponent has to be expanded before the trim, since TrimFractionZeros leaves a text
        // with an 'e' alone.
        text = PlainDecimalText(text);
      }
      TrimFractionZeros(text);
      return true;
    case ScalarType::kBool: {
      bool truth = false;
      switch (value.kind) {
        case Kind::kInteger:
          truth = value.integer != 0;
          break;
        case Kind::kReal:
          truth = value.real != 0;
          break;
        default: {
          auto const lower = absl::AsciiStrToLower(value.bytes);
          // Case does not matter, but any text other than these two is false, "yes" included.
          truth = lower == "true" || lower == "1";
        }
      }
      text = truth ? "true" : "false";
      return true;
    }
    case ScalarType::kTimestamp: {
      std::int64_t micros = 0;
      switch (value.kind) {
        case Kind::kInteger:
          // A stored number is in seconds, while AppendEpochSeconds takes microseconds.
          AppendEpochSeconds(value.integer * 1000000, text);
          break;
        case Kind::kReal:
          // Rounds to the nearest microsecond, so binary error in the real doesn't cost one.
          AppendEpochSeconds(std::llround(value.real * 1e6), text);
          break;
        default:
          if (ParseTimestampText(value.bytes, micros)) {
            AppendEpochSeconds(micros, text);
          } else {
            // Text that does not parse as a timestamp is shown as it was stored.
            text = value.bytes;
          }
      }
      return true;
    }
    case ScalarType::kDatetime:
      AppendText(value, text);
      // Index 10 is just after a "YYYY-MM-DD" date, so "2020-01-01 00:00:00" gets its 'T' and a
      // date alone is unchanged.
      if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
      return true;
    case ScalarType::kBytes: {
      std::string raw;
      AppendText(value, raw);
      text = absl::Base64Escape(raw);
      return true;
    }
    case ScalarType::kOther:
      AppendText(value, text);
      return true;
  }
  return true;
}

nlohmann::json ScalarCell(std::string const& type, StoredValue const& value) {
  std::string text;
  if (!ScalarText(ScalarTypeOf(type), value, text)) return nullptr;
  return text;
}

void AppendScalarCell(std::string const& type, StoredValue const& value,
                      std::string& out) {
  AppendScalarCell(ScalarTypeOf(type), value, out);
}

// Writes the cell straight into `out` without building a JSON value. A caller with many cells of
// one column can resolve the type name once and use this overload for each.
void AppendScalarCell(ScalarType type, StoredValue const& value,
                      std::string& out) {
  // One text buffer per thread: the cells of a result are written one after
  // the other, so this allocates only while the longest cell grows.
  thread_local std::string text;
  if (!ScalarText(type, value, text)) {
    out += "null";
    return;
  }
  AppendJsonString(text.data(), text.size(), out);
}

void AppendJsonString(char const* text, std::size_t size, std::string& out) {
  bool ascii = true;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Text outside ASCII goes to the library, which checks the UTF-8 and throws on malformed bytes.
  if (!ascii) {
    out += nlohmann::json(std::string(text, size)).dump();
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  // Copies unescaped characters in runs, flushing a run only when a character needs an escape. For
  // a"b the run "a" is copied, the quote is escaped, `plain` moves to 2 and the last append adds
  // "b".
  for (std::size_t i = 0; i < size; ++i) {
    auto const c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text + plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  out.append(text + plain, size - plain);
  out += '"';
}

nlohmann::json JsonCell(nlohmann::json const& field,
                        nlohmann::json const& value) {
  // The repeated test must precede the null test, because a null array is written as an empty
  // array and not as null.
  if (IsRepeated(field)) return RepeatedCells(field, value);
  if (value.is_null()) return nullptr;
  if (IsRecord(field)) return RecordCells(field, value);
  StoredValue v;
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      v.kind = StoredValue::Kind::kInteger;
      v.integer = value.get<std::int64_t>();
      break;
    case nlohmann::json::value_t::number_float:
      v.kind = StoredValue::Kind::kReal;
      v.real = value.get<double>();
      break;
    case nlohmann::json::value_t::boolean:
      v.kind = StoredValue::Kind::kInteger;
      // Booleans travel as 1 or 0, which a BOOL field turns back into "true" or "false" and an
      // INT64 field shows as the digit.
      v.integer = value.get<bool>() ? 1 : 0;
      break;
    case nlohmann::json::value_t::string:
      v.kind = StoredValue::Kind::kText;
      v.bytes = value.get<std::string>();
      break;
    default:
      v.kind = StoredValue::Kind::kText;
      // An object or array under a scalar field is written as its JSON text.
      v.bytes = value.dump();
      break;
  }
  // A field without a type is treated as STRING.
  return ScalarCell(field.value("type", std::string("STRING")), v);
}

nlohmann::json FieldCell(nlohmann::json const& field,
                         StoredValue const& value) {
  bool const repeated = IsRepeated(field);
  if (!repeated && !IsRecord(field)) {
    return ScalarCell(field.value("type", std::string("STRING")), value);
  }
  if (value.kind == StoredValue::Kind::kNull) {
    // A null follows the same rule as in JsonCell: empty array for a repeated field, null for a
    // record.
    return repeated ? nlohmann::json::array() : nlohmann::json(nullptr);
  }
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // the cell falls back to the stored text.
  auto parsed = nlohmann::json::parse(Text(value), nullptr, false);
  if (parsed.is_discarded()) return Text(value);
  return JsonCell(field, parsed);
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
