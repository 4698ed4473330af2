#include "testing/fake_service/rest/cell_forms.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "absl/strings/ascii.h"
#include "absl/strings/escaping.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

std::string ToChars(double value, std::chars_format format) {
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof(buffer), value, format);
  return std::string(buffer, r.ptr);
}

std::string PlainDecimal(double value) {
  if (!std::isfinite(value)) return ShortestDouble(value);
  return ToChars(value, std::chars_format::fixed);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  std::int64_t const era = (y >= 0 ? y : y - 399) / 400;
  auto const yoe = static_cast<unsigned>(y - era * 400);
  unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsType(std::string const& type, char const* a, char const* b = nullptr) {
  return type == a || (b != nullptr && type == b);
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

bool IsRepeated(nlohmann::json const& field) {
  return field.value("mode", std::string()) == "REPEATED";
}

bool IsRecord(nlohmann::json const& field) {
  auto const type = field.value("type", std::string());
  return type == "RECORD" || type == "STRUCT";
}

nlohmann::json ElementField(nlohmann::json const& field) {
  auto element = field;
  element["mode"] = "NULLABLE";
  return element;
}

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

std::string ShortestDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return ToChars(value, std::chars_format::general);
}

std::string EpochSecondsText(std::int64_t micros) {
  std::string sign;
  std::uint64_t magnitude = static_cast<std::uint64_t>(micros);
  if (micros < 0) {
    sign = "-";
    magnitude = 0 - magnitude;
  }
  if (magnitude == 0) return "0.0E0";
  auto digits = std::to_string(magnitude);
  auto const exponent = static_cast<int>(digits.size()) - 1 - 6;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  auto fraction = digits.size() > 1 ? digits.substr(1) : std::string("0");
  return sign + digits.substr(0, 1) + "." + fraction + "E" +
         std::to_string(exponent);
}

bool ParseTimestampText(std::string const& text, std::int64_t& micros) {
  int y, mo, d, h, mi, s, consumed = 0;
  char sep;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d,
                  &sep, &h, &mi, &s, &consumed) != 7 ||
      (sep != ' ' && sep != 'T')) {
    return false;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
    return false;
  }
  auto rest = text.substr(static_cast<std::size_t>(consumed));
  std::int64_t fraction = 0;
  if (!rest.empty() && rest[0] == '.') {
    std::size_t i = 1;
    int kept = 0;
    for (; i < rest.size() && absl::ascii_isdigit(rest[i]); ++i) {
      if (kept < 6) {
        fraction = fraction * 10 + (rest[i] - '0');
        ++kept;
      }
    }
    if (i == 1) return false;
    for (; kept < 6; ++kept) fraction *= 10;
    rest = rest.substr(i);
  }
  if (!rest.empty() && rest != "Z" && rest != "+00:00" && rest != " UTC" &&
      rest != "+00") {
    return false;
  }
  auto const days = DaysFromCivil(y, static_cast<unsigned>(mo),
                                  static_cast<unsigned>(d));
  micros = ((days * 86400 + h * 3600 + mi * 60 + s) * 1000000) + fraction;
  return true;
}

nlohmann::json ScalarCell(std::string const& type, StoredValue const& value) {
  using Kind = StoredValue::Kind;
  if (value.kind == Kind::kNull) return nullptr;
  if (IsType(type, "INT64", "INTEGER")) {
    if (value.kind == Kind::kReal) {
      return std::to_string(static_cast<std::int64_t>(value.real));
    }
    return Text(value);
  }
  if (IsType(type, "FLOAT64", "FLOAT")) {
    if (value.kind == Kind::kInteger) {
      return ShortestDouble(static_cast<double>(value.integer));
    }
    return Text(value);
  }
  if (IsType(type, "NUMERIC", "BIGNUMERIC") ||
      IsType(type, "DECIMAL", "BIGDECIMAL")) {
    if (value.kind == Kind::kReal) return PlainDecimal(value.real);
    return Text(value);
  }
  if (IsType(type, "BOOL", "BOOLEAN")) {
    switch (value.kind) {
      case Kind::kInteger:
        return value.integer != 0 ? "true" : "false";
      case Kind::kReal:
        return value.real != 0 ? "true" : "false";
      default: {
        auto const lower = absl::AsciiStrToLower(value.bytes);
        return lower == "true" || lower == "1" ? "true" : "false";
      }
    }
  }
  if (type == "TIMESTAMP") {
    std::int64_t micros = 0;
    switch (value.kind) {
      case Kind::kInteger:
        return EpochSecondsText(value.integer * 1000000);
      case Kind::kReal:
        return EpochSecondsText(std::llround(value.real * 1e6));
      default:
        if (ParseTimestampText(value.bytes, micros)) {
          return EpochSecondsText(micros);
        }
        return value.bytes;
    }
  }
  if (type == "DATETIME") {
    auto text = Text(value);
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    return text;
  }
  if (type == "BYTES") return absl::Base64Escape(Text(value));
  return Text(value);
}

void AppendScalarCell(std::string const& type, StoredValue const& value,
                      std::string& out) {
  auto const cell = ScalarCell(type, value);
  if (cell.is_null()) {
    out += "null";
    return;
  }
  auto const& text = cell.get_ref<std::string const&>();
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) {
    out += cell.dump();
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : text) {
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
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

nlohmann::json JsonCell(nlohmann::json const& field,
                        nlohmann::json const& value) {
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
      v.integer = value.get<bool>() ? 1 : 0;
      break;
    case nlohmann::json::value_t::string:
      v.kind = StoredValue::Kind::kText;
      v.bytes = value.get<std::string>();
      break;
    default:
      v.kind = StoredValue::Kind::kText;
      v.bytes = value.dump();
      break;
  }
  return ScalarCell(field.value("type", std::string("STRING")), v);
}

nlohmann::json FieldCell(nlohmann::json const& field,
                         StoredValue const& value) {
  bool const repeated = IsRepeated(field);
  if (!repeated && !IsRecord(field)) {
    return ScalarCell(field.value("type", std::string("STRING")), value);
  }
  if (value.kind == StoredValue::Kind::kNull) {
    return repeated ? nlohmann::json::array() : nlohmann::json(nullptr);
  }
  auto parsed = nlohmann::json::parse(Text(value), nullptr, false);
  if (parsed.is_discarded()) return Text(value);
  return JsonCell(field, parsed);
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
