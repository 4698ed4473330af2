/*
 * Turns rows into Avro binary under a schema derived from the service's JSON fields. The
 * constructor walks the fields twice, into the schema text and into a tree of plans; the two must
 * agree in type and order, since cells are matched to record members by position. An encoder keeps
 * one Avro row value and refills it for each row, so two threads must not use the same encoder at
 * once. Columnar cells enter through `FillCells`, JSON rows through `SetRecord`, and text from
 * both is parsed by kind in `SetScalarText`. Scalar text that cannot be parsed becomes a zero or
 * empty value, not an error.
 */
#include "testing/fake_service/grpc/avro_row_encoder.h"

#include <avro.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "absl/strings/escaping.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

using Json = nlohmann::json;

// Folds alternative type names into one spelling, since `ScalarSchema` and `KindOf` compare with
// that spelling alone. A field without a type counts as STRING.
std::string TypeOf(Json const& field) {
  auto t = field.value("type", std::string("STRING"));
  if (t == "INTEGER") return "INT64";
  if (t == "FLOAT") return "FLOAT64";
  if (t == "BOOLEAN") return "BOOL";
  if (t == "STRUCT") return "RECORD";
  if (t == "DECIMAL") return "NUMERIC";
  if (t == "BIGDECIMAL") return "BIGNUMERIC";
  return t;
}

// The service's JSON may give such a member as a number or as a string of digits; anything else
// yields the default.
std::int64_t IntMember(Json const& field, char const* key, std::int64_t dflt) {
  auto it = field.find(key);
  if (it == field.end()) return dflt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_string()) {
    std::int64_t v = 0;
    auto const& s = it->get_ref<std::string const&>();
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc() && v > 0) return v;
  }
  return dflt;
}

// Precision and scale of a NUMERIC or BIGNUMERIC field.
std::pair<std::int64_t, std::int64_t> DecimalShape(Json const& field) {
  bool const big = TypeOf(field) == "BIGNUMERIC";
  auto const scale = IntMember(field, "scale", big ? 38 : 9);
  auto precision = IntMember(field, "precision", big ? 77 : 38);
  // Avro wants a decimal's scale to be no larger than its precision: a NUMERIC with precision 5
  // and the default scale 9 becomes 9 and 9.
  if (precision < scale) precision = scale;
  return {precision, scale};
}

// A valid Avro name for the field at `index`.
std::string AvroName(std::string const& name, std::size_t index) {
  // Avro names consist of letters, digits and underscores and do not start with a digit, so a
  // field "2x" at index 3 becomes "_col3". Cells find their member by position, so the new name
  // does not affect encoding.
  bool ok = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') ok = false;
  }
  return ok ? name : "_col" + std::to_string(index);
}

Json ScalarSchema(std::string const& type, Json const& field, int& records);

// `records` counts through the whole schema, because Avro lets a record name be defined once.
// Nested records are built first and so take the lower numbers.
Json RecordSchema(Json const& fields, int& records) {
  Json out = Json::array();
  std::size_t i = 0;
  for (auto const& f : fields) {
    Json base = ScalarSchema(TypeOf(f), f, records);
    Json type;
    if (f.value("mode", std::string()) == "REPEATED") {
      // An array is not wrapped in a union: a NULL repeated field is written as an empty array.
      type = {{"type", "array"}, {"items", base}};
    } else if (f.value("mode", std::string()) == "REQUIRED") {
      type = base;
    } else {
      // "null" has to stay the first branch: `SetValue`, `FillCells` and the RANGE bounds choose
      // branch 0 for NULL and 1 for a value.
      type = Json::array({"null", base});
    }
    out.push_back({{"name", AvroName(f.value("name", std::string()), i)}, {"type", type}});
    ++i;
  }
  return {{"type", "record"}, {"name", "r" + std::to_string(records++)}, {"fields", out}};
}

Json ScalarSchema(std::string const& type, Json const& field, int& records) {
  if (type == "INT64") return "long";
  if (type == "FLOAT64") return "double";
  if (type == "BOOL") return "boolean";
  if (type == "BYTES") return "bytes";
  if (type == "NUMERIC" || type == "BIGNUMERIC") {
    auto const shape = DecimalShape(field);
    return {{"type", "bytes"}, {"logicalType", "decimal"},
            {"precision", shape.first}, {"scale", shape.second}};
  }
  if (type == "DATE") return {{"type", "int"}, {"logicalType", "date"}};
  if (type == "TIME") return {{"type", "long"}, {"logicalType", "time-micros"}};
  if (type == "TIMESTAMP") return {{"type", "long"}, {"logicalType", "timestamp-micros"}};
  if (type == "DATETIME") return {{"type", "string"}, {"logicalType", "datetime"}};
  if (type == "RANGE") {
    // `PlanOf` falls back to the same element type; change both together, or the values will not
    // fit the schema.
    Json element = {{"type", "DATE"}};
    auto it = field.find("rangeElementType");
    if (it != field.end() && it->is_object()) element = *it;
    // Each bound is nullable by itself, so that a range can be open at one end.
    Json bound = Json::array({"null", ScalarSchema(TypeOf(element), element, records)});
    return {{"type", "record"}, {"name", "r" + std::to_string(records++)},
            {"fields", Json::array({{{"name", "start"}, {"type", bound}},
                                    {{"name", "end"}, {"type", bound}}})}};
  }
  if (type == "RECORD") {
    auto it = field.find("fields");
    return RecordSchema(it != field.end() && it->is_array() ? *it : Json::array(), records);
  }
  // STRING and every type not named above travel as text; `KindOf` has the same fallback.
  return "string";
}

// Days since 1970-01-01 of a civil date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that a leap day is the last day of its year. 2000-03-01 gives era
  // 5 and day 0 of it: 5 * 146097 - 719468 = 11017.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps `yoe` within 0 to 399.
  std::int64_t const era = (y >= 0 ? y : y - 399) / 400;
  auto const yoe = static_cast<unsigned>(y - era * 400);
  // For m > 2 the -3 wraps around in unsigned arithmetic and the sum comes out as m - 3, so March
  // is month 0 and February month 11.
  unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool ParseDate(std::string const& s, std::int64_t& days) {
  // The common "YYYY-MM-DD" read at once.
  auto digit = [&](std::size_t i) { return static_cast<unsigned>(s[i] - '0'); };
  bool plain = s.size() == 10 && s[4] == '-' && s[7] == '-';
  for (std::size_t i = 0; plain && i != 10; ++i) {
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(s[i]))) plain = false;
  }
  if (plain) {
    days = DaysFromCivil(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3),
                         digit(5) * 10 + digit(6), digit(8) * 10 + digit(9));
    return true;
  }
  // Other widths, such as "2024-1-5", take this slower path. On failure `days` is left as the
  // caller set it.
  int y = 0;
  unsigned m = 0, d = 0;
  if (std::sscanf(s.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return false;
  days = DaysFromCivil(y, m, d);
  return true;
}

// Microseconds of "HH:MM:SS[.ffffff]".
bool ParseTime(std::string const& s, std::int64_t& micros) {
  unsigned h = 0, mi = 0, sec = 0;
  int consumed = 0;
  // `%n` stores how many characters were read but is not counted in the result, hence 3 and not 4.
  if (std::sscanf(s.c_str(), "%u:%u:%u%n", &h, &mi, &sec, &consumed) != 3) return false;
  std::int64_t frac = 0;
  int digits = 0;
  if (static_cast<std::size_t>(consumed) < s.size() && s[consumed] == '.') {
    for (auto i = static_cast<std::size_t>(consumed) + 1; i < s.size() && digits < 6; ++i, ++digits) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) break;
      frac = frac * 10 + (s[i] - '0');
    }
  }
  // Pads the fraction to microseconds: ".5" is 5 with one digit and becomes 500000, so
  // "12:34:56.5" gives 45296500000. Digits after the sixth were never read.
  for (; digits < 6; ++digits) frac *= 10;
  micros = ((h * 60LL + mi) * 60 + sec) * 1000000 + frac;
  return true;
}

// A decimal text (with an optional exponent) times 10^shift as an exact
// integer's digits (sign apart), the fraction beyond it dropped.
bool ScaledDigits(std::string const& text, int shift, bool& negative, std::string& digits) {
  std::size_t i = 0;
  negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string all;
  int point = -1;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      if (point >= 0) return false;
      point = static_cast<int>(all.size());
    } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      all += text[i];
    } else {
      return false;
    }
  }
  if (all.empty()) return false;
  if (point < 0) point = static_cast<int>(all.size());
  if (i < text.size()) {
    int exponent = 0;
    char const* first = text.data() + i + 1;
    // `std::from_chars` does not accept a leading plus sign.
    if (*first == '+') ++first;
    auto r = std::from_chars(first, text.data() + text.size(), exponent);
    // The limit keeps the run of zeros appended below short. `RowSizeBound` counts on it, so a
    // larger exponent needs a larger allowance there.
    if (r.ec != std::errc() || exponent > 400 || exponent < -400) return false;
    point += exponent;
  }
  point += shift;
  // Everything lies behind the point and is dropped. `negative` may still be set, so callers can
  // meet a negative zero.
  if (point <= 0) {
    digits = "0";
  } else if (point >= static_cast<int>(all.size())) {
    digits = all + std::string(point - all.size(), '0');
  } else {
    digits = all.substr(0, point);
  }
  auto nz = digits.find_first_not_of('0');
  digits = nz == std::string::npos ? "0" : digits.substr(nz);
  return true;
}

bool ParseEpochMicros(std::string const& text, std::int64_t& micros) {
  bool negative = false;
  std::string digits;
  // The text is in seconds: "1.5E9" becomes 1500000000000000. Nineteen digits always fit an
  // unsigned 64-bit integer, so what remains to check is the signed limit.
  if (!ScaledDigits(text, 6, negative, digits) || digits.size() > 19) return false;
  std::uint64_t v = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec != std::errc() || v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return false;
  }
  micros = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

// The big-endian two's complement bytes of `v`, without redundant sign
// bytes.
void IntegerBytes(std::int64_t v, std::string& out) {
  unsigned char bytes[8];
  auto u = static_cast<std::uint64_t>(v);
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<unsigned char>(u & 0xFF);
    u >>= 8;
  }
  int first = 0;
  // A leading byte can go when the next one carries the same sign bit: -1 shrinks to FF, while 128
  // stays 00 80 because 80 alone would mean -128. Stopping at index 7 leaves one byte for zero.
  while (first < 7 && ((bytes[first] == 0 && (bytes[first + 1] & 0x80) == 0) ||
                       (bytes[first] == 0xFF && (bytes[first + 1] & 0x80) != 0))) {
    ++first;
  }
  out.assign(reinterpret_cast<char const*>(bytes + first), static_cast<std::size_t>(8 - first));
}

// DecimalBytes of a plain "[-+]digits[.digits]" text whose value at
// `scale` fits 18 digits; false for any other text.
bool PlainDecimalBytes(std::string const& text, std::int64_t scale, std::string& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t v = 0;
  int digits = 0;  // significant digits taken
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    // Leading zeros do not count, so "000.25" uses two of the 18 digits.
    if (v != 0 || text[i] != '0') ++digits;
    if (digits > 18) return false;  // before the product can overflow
    v = v * 10 + (text[i] - '0');
  }
  std::int64_t taken = 0;  // fraction digits taken, at most `scale`
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      any = true;
      if (taken == scale) continue;  // beyond the scale: dropped
      if (v != 0 || text[i] != '0') ++digits;
      if (digits > 18) return false;
      v = v * 10 + (text[i] - '0');
      ++taken;
    }
  }
  // Text with an exponent stops at the "e" and is refused here, which leaves it to `DecimalBytes`.
  if (!any || i != text.size()) return false;
  // Brings the value up to the scale: "1.5" at scale 9 is 15 after one fraction digit, and eight
  // more zeros make 1500000000. A zero stays zero and uses no digits.
  for (; taken < scale; ++taken) {
    if (v != 0) ++digits;
    if (digits > 18) return false;
    v *= 10;
  }
  IntegerBytes(negative ? -v : v, out);
  return true;
}

// The big-endian two's complement bytes of a decimal at `scale`.
bool DecimalBytes(std::string const& text, std::int64_t scale, std::string& out) {
  bool negative = false;
  std::string digits;
  if (!ScaledDigits(text, static_cast<int>(scale), negative, digits)) return false;
  std::vector<std::uint8_t> mag;  // little-endian base 256
  // Multiplies the number so far by ten and adds the digit, byte by byte: "300" passes through 3
  // and 30 to the bytes 2C 01, lowest first.
  for (char c : digits) {
    unsigned carry = static_cast<unsigned>(c - '0');
    for (auto& b : mag) {
      unsigned const v = b * 10u + carry;
      b = static_cast<std::uint8_t>(v & 0xFF);
      carry = v >> 8;
    }
    while (carry != 0) {
      mag.push_back(static_cast<std::uint8_t>(carry & 0xFF));
      carry >>= 8;
    }
  }
  // A zero leaves `mag` empty, as no carry is ever pushed; the byte added next then stands for the
  // value.
  bool const zero = mag.empty();
  mag.push_back(0);  // room for the sign bit
  // Inverts the bytes and adds one. The byte added above turns into the sign: -128 goes from 80 00
  // to 80 FF, and the loop below trims it to the single byte 80.
  if (negative && !zero) {
    unsigned carry = 1;
    for (auto& b : mag) {
      unsigned const v = static_cast<std::uint8_t>(~b) + carry;
      b = static_cast<std::uint8_t>(v & 0xFF);
      carry = v >> 8;
    }
  }
  // Drop redundant sign bytes.
  while (mag.size() > 1) {
    auto const top = mag.back();
    auto const next = mag[mag.size() - 2];
    if ((top == 0 && (next & 0x80) == 0) || (top == 0xFF && (next & 0x80) != 0)) {
      mag.pop_back();
    } else {
      break;
    }
  }
  out.assign(mag.rbegin(), mag.rend());
  return true;
}


}  // namespace

std::string AvroSchemaOfFields(nlohmann::json const& fields) {
  int records = 0;
  // Fields that are not an array give a record without members, matching the empty plans of the
  // constructor.
  auto schema = RecordSchema(fields.is_array() ? fields : Json::array(), records);
  // Nested records are called "r" and a number, so this name does not clash with theirs.
  schema["name"] = "Row";
  return schema.dump();
}

namespace {

// How a column's cells are encoded, resolved once from its field.
enum class Kind {
  kInt64, kFloat64, kBool, kBytes, kNumeric, kDate, kTime, kTimestamp,
  kRange, kRecord, kString
};
// These choices must mirror `RecordSchema`: a missing or unknown mode is nullable in both.
enum class Mode { kNullable, kRequired, kRepeated };

// What filling a value needs to know of a field, so that the field's JSON is not looked at again
// for each row. A plan that differs from the schema would set a value of the wrong Avro type.
struct Plan {
  Kind kind = Kind::kString;
  Mode mode = Mode::kNullable;
  std::int64_t scale = 0;
  std::vector<Plan> fields;  // of a RECORD; of a RANGE its element
};

Kind KindOf(std::string const& type) {
  if (type == "INT64") return Kind::kInt64;
  if (type == "FLOAT64") return Kind::kFloat64;
  if (type == "BOOL") return Kind::kBool;
  if (type == "BYTES") return Kind::kBytes;
  if (type == "NUMERIC" || type == "BIGNUMERIC") return Kind::kNumeric;
  if (type == "DATE") return Kind::kDate;
  if (type == "TIME") return Kind::kTime;
  if (type == "TIMESTAMP") return Kind::kTimestamp;
  if (type == "RANGE") return Kind::kRange;
  if (type == "RECORD") return Kind::kRecord;
  return Kind::kString;
}

Plan PlanOf(Json const& field) {
  Plan p;
  p.kind = KindOf(TypeOf(field));
  auto const mode = field.value("mode", std::string());
  p.mode = mode == "REPEATED"   ? Mode::kRepeated
           : mode == "REQUIRED" ? Mode::kRequired
                                : Mode::kNullable;
  // The bytes of a decimal depend on its scale alone; the precision appears in the schema but does
  // not limit the value.
  if (p.kind == Kind::kNumeric) p.scale = DecimalShape(field).second;
  if (p.kind == Kind::kRange) {
    Json element = {{"type", "DATE"}};
    auto it = field.find("rangeElementType");
    if (it != field.end() && it->is_object()) element = *it;
    // A RANGE always gets exactly one entry, which `SetScalarText` takes without checking.
    p.fields.push_back(PlanOf(element));
  }
  if (p.kind == Kind::kRecord) {
    auto it = field.find("fields");
    if (it != field.end() && it->is_array()) {
      for (auto const& f : *it) p.fields.push_back(PlanOf(f));
    }
  }
  return p;
}

}  // namespace

// The avro-c handles and the one row value that is filled again for each row. It also does the
// filling from JSON: `SetRecord`, `SetField`, `SetValue` and `SetScalar` call each other down
// through nested records.
struct AvroRowEncoder::Impl {
  std::vector<Plan> plans;
  avro_schema_t schema = nullptr;
  avro_value_iface_t* iface = nullptr;
  avro_value_t row{};
  // The row's members, looked up once: a record's members stay where they
  // are while the row lives.
  std::vector<avro_value_t> members;
  // Scratch for `TextOf`; a reference to it is good until the next call.
  std::string text;
  avro_writer_t writer = nullptr;  // of AppendBlock, aimed at its output
  // Bytes per row to reserve at the start of a block; `AppendBlock` adjusts it after each block
  // that has rows.
  std::size_t row_bytes_guess = 64;

  // Also runs when the encoder's constructor throws halfway, hence the null checks. The value goes
  // before its class, and the class before the schema.
  ~Impl() {
    if (writer != nullptr) avro_writer_free(writer);
    if (iface != nullptr) {
      avro_value_decref(&row);
      avro_value_iface_decref(iface);
    }
    if (schema != nullptr) avro_schema_decref(schema);
  }

  // The cell's text: a JSON string's own bytes (no copy), else its dump.
  std::string const& TextOf(Json const& v) {
    if (v.is_string()) return v.get_ref<std::string const&>();
    // NULL becomes empty text, which the parsers turn into a zero or empty value; this is how a
    // REQUIRED field without a value is filled.
    text = v.is_null() ? std::string() : v.dump();
    return text;
  }

  void SetScalar(Plan const& plan, Json const& v, avro_value_t& out) {
    // A nested record is an object whose "f" holds its cells. Any other value leaves `cells` null,
    // and the members are then filled as NULL.
    if (plan.kind == Kind::kRecord) {
      Json const* cells = nullptr;
      if (v.is_object()) {
        auto f = v.find("f");
        if (f != v.end() && f->is_array()) cells = &*f;
      }
      SetRecord(plan.fields, cells, out);
      return;
    }
    SetScalarText(plan, TextOf(v), out);
  }

  // A scalar of the plan's kind from a non-NULL cell: its number as it is
  // when the kind holds one, else its text.
  void SetCell(Plan const& plan, CellRows const& cells, std::size_t at, avro_value_t& out) {
    switch (cells.form(at)) {
      case CellRows::Form::kInteger: {
        auto const v = cells.integer(at);
        // An integer cell of a TIMESTAMP is taken as microseconds as it is, while a text cell is
        // read as seconds by `ParseEpochMicros`.
        if (plan.kind == Kind::kInt64 || plan.kind == Kind::kTimestamp) {
          avro_value_set_long(&out, v);
          return;
        }
        if (plan.kind == Kind::kBool) {
          avro_value_set_boolean(&out, v != 0);
          return;
        }
        // Other kinds go through text so that their own parsing applies: 5 in a NUMERIC of scale 9
        // must become 5000000000.
        SetScalarText(plan, std::to_string(v), out);
        return;
      }
      case CellRows::Form::kDouble:
        if (plan.kind == Kind::kFloat64) {
          avro_value_set_double(&out, cells.real(at));
        } else {
          SetScalarText(plan, std::to_string(cells.real(at)), out);
        }
        return;
      default:
        if (plan.kind == Kind::kString) {
          // The value wraps the cell's own bytes (with their terminating
          // NUL) instead of copying them: the cells outlive the row's
          // writing, and the next row wraps its own.
          auto const& t = cells.text(at);
          avro_wrapped_buffer_t wrapped;
          // The length that avro-c takes for a string includes the terminating NUL, hence the + 1;
          // it is not part of the encoded text.
          avro_wrapped_buffer_new(&wrapped, t.c_str(), t.size() + 1);
          avro_value_give_string_len(&out, &wrapped);
          return;
        }
        SetScalarText(plan, cells.text(at), out);
        return;
    }
  }

  // A scalar of the plan's kind from its cell text.
  void SetScalarText(Plan const& plan, std::string const& t, avro_value_t& out) {
    switch (plan.kind) {
      case Kind::kInt64:
        // Text without a leading number gives 0, and a number out of range gives the nearest
        // limit.
        avro_value_set_long(&out, std::strtoll(t.c_str(), nullptr, 10));
        return;
      case Kind::kFloat64: {
        double d = 0;
        if (t == "NaN") {
          d = std::numeric_limits<double>::quiet_NaN();
        } else if (t == "Infinity") {
          d = std::numeric_limits<double>::infinity();
        } else if (t == "-Infinity") {
          d = -std::numeric_limits<double>::infinity();
        } else {
          d = std::strtod(t.c_str(), nullptr);
        }
        avro_value_set_double(&out, d);
        return;
      }
      case Kind::kBool:
        avro_value_set_boolean(&out, t == "true" || t == "1");
        return;
      case Kind::kBytes: {
        std::string raw;
        // Text that is not base64 leaves `raw` empty, so the cell becomes empty bytes.
        absl::Base64Unescape(t, &raw);
        avro_value_set_bytes(&out, raw.data(), raw.size());
        return;
      }
      case Kind::kNumeric: {
        std::string raw;
        if (!PlainDecimalBytes(t, plan.scale, raw) && !DecimalBytes(t, plan.scale, raw)) {
          // One zero byte is the decimal 0.
          raw.assign(1, '\0');
        }
        avro_value_set_bytes(&out, raw.data(), raw.size());
        return;
      }
      case Kind::kDate: {
        // The zero stays when the text does not parse, giving 1970-01-01. The value has to be set
        // in that case too: the row is reused, and the previous row's date would otherwise remain.
        // TIME and TIMESTAMP work the same way.
        std::int64_t days = 0;
        ParseDate(t, days);
        avro_value_set_int(&out, static_cast<std::int32_t>(days));
        return;
      }
      case Kind::kTime: {
        std::int64_t micros = 0;
        ParseTime(t, micros);
        avro_value_set_long(&out, micros);
        return;
      }
      case Kind::kTimestamp: {
        std::int64_t micros = 0;
        ParseEpochMicros(t, micros);
        avro_value_set_long(&out, micros);
        return;
      }
      case Kind::kRange: {
        // "[start, end)" with "UNBOUNDED" or "NULL" for an open bound.
        std::string const range = t;
        std::string start, end;
        auto const open = range.find('[');
        auto const comma = range.find(',');
        auto const close = range.find(')');
        // Without both brackets and the comma, the two bounds stay empty and are written as NULL.
        if (open != std::string::npos && comma != std::string::npos &&
            close != std::string::npos) {
          start = range.substr(open + 1, comma - open - 1);
          end = range.substr(comma + 1, close - comma - 1);
        }
        auto trim = [](std::string b) {
          while (!b.empty() && b.front() == ' ') b.erase(0, 1);
          while (!b.empty() && b.back() == ' ') b.pop_back();
          return b;
        };
        std::string const bounds[2] = {trim(start), trim(end)};
        // Members 0 and 1 are "start" and "end" in the order of the schema. "[2024-01-01,
        // UNBOUNDED)" sets day 19723 in the first and NULL in the second.
        for (std::size_t i = 0; i != 2; ++i) {
          avro_value_t member, branch;
          avro_value_get_by_index(&out, i, &member, nullptr);
          if (bounds[i].empty() || bounds[i] == "UNBOUNDED" || bounds[i] == "NULL") {
            avro_value_set_branch(&member, 0, &branch);
            avro_value_set_null(&branch);
          } else {
            avro_value_set_branch(&member, 1, &branch);
            SetScalarText(plan.fields[0], bounds[i], branch);
          }
        }
        return;
      }
      case Kind::kRecord:
        // `SetScalar` and `FillCells` take records out before they get here; one reached through
        // text has no cells, so its members are filled as missing.
        SetRecord(plan.fields, nullptr, out);
        return;
      case Kind::kString:
        avro_value_set_string_len(&out, t.c_str(), t.size() + 1);
        return;
    }
  }

  // Unwraps a cell of the form {"v": value}. A missing cell or "v" counts as NULL.
  void SetField(Plan const& plan, Json const& cell, avro_value_t& out) {
    static Json const kNull;
    Json const* v = &kNull;
    if (cell.is_object()) {
      auto it = cell.find("v");
      if (it != cell.end()) v = &*it;
    }
    SetValue(plan, v, out);
  }

  // The field of a cell value ("v").
  void SetValue(Plan const& plan, Json const* v, avro_value_t& out) {
    static Json const kNull;
    if (v == nullptr) v = &kNull;
    switch (plan.mode) {
      case Mode::kRepeated:
        // The array still holds the elements of the previous row, and `avro_value_append` would
        // add to them.
        avro_value_reset(&out);
        if (!v->is_array()) return;
        for (auto const& element : *v) {
          avro_value_t item;
          avro_value_append(&out, &item, nullptr);
          Json const* ev = &kNull;
          if (element.is_object()) {
            auto it = element.find("v");
            if (it != element.end()) ev = &*it;
          }
          SetScalar(plan, *ev, item);
        }
        return;
      case Mode::kRequired:
        // A required field has no branch for NULL, so a null goes on as empty text and takes the
        // kind's zero or empty value.
        SetScalar(plan, *v, out);
        return;
      case Mode::kNullable: {
        avro_value_t branch;
        if (v->is_null()) {
          avro_value_set_branch(&out, 0, &branch);
          avro_value_set_null(&branch);
        } else {
          avro_value_set_branch(&out, 1, &branch);
          SetScalar(plan, *v, branch);
        }
        return;
      }
    }
  }

  void SetRecord(std::vector<Plan> const& plans_of, Json const* cells, avro_value_t& out) {
    static Json const kNull;
    for (std::size_t i = 0; i != plans_of.size(); ++i) {
      avro_value_t member;
      avro_value_get_by_index(&out, i, &member, nullptr);
      // A row with too few cells is filled up with NULL, and cells beyond the plans are ignored.
      Json const& cell = cells != nullptr && i < cells->size() ? (*cells)[i] : kNull;
      SetField(plans_of[i], cell, member);
    }
  }
};

AvroRowEncoder::AvroRowEncoder(nlohmann::json fields)
    : schema_(AvroSchemaOfFields(fields)), impl_(std::make_unique<Impl>()) {
  // Uses the original order of the fields, as `AvroSchemaOfFields` does, so that plan i, member i
  // and column i belong together.
  if (fields.is_array()) {
    for (auto const& f : fields) impl_->plans.push_back(PlanOf(f));
  }
  if (avro_schema_from_json_length(schema_.data(), schema_.size(), &impl_->schema) != 0) {
    // `impl_` is complete by now, so its destructor frees what has been made when this throws.
    throw std::runtime_error(std::string("Avro schema refused: ") + avro_strerror());
  }
  impl_->iface = avro_generic_class_from_schema(impl_->schema);
  if (impl_->iface == nullptr || avro_generic_value_new(impl_->iface, &impl_->row) != 0) {
    throw std::runtime_error(std::string("Avro value refused: ") + avro_strerror());
  }
  impl_->members.resize(impl_->plans.size());
  for (std::size_t i = 0; i != impl_->plans.size(); ++i) {
    avro_value_get_by_index(&impl_->row, i, &impl_->members[i], nullptr);
  }
}

AvroRowEncoder::~AvroRowEncoder() = default;

std::size_t AvroRowEncoder::columns() const { return impl_->plans.size(); }

// Sets the whole row value from columnar cells. String values may point into `cells`, so the row
// has to be measured and written before `cells` changes or goes away.
void AvroRowEncoder::FillCells(CellRows const& cells, std::size_t row) {
  auto& impl = *impl_;
  // Every member is set below (a union's branch chosen again, an array
  // emptied first), so the row is not reset: a reset would clear the
  // unions' branches, which then are made anew for every row.
  auto const first = row * cells.columns();
  for (std::size_t i = 0; i != impl.plans.size(); ++i) {
    auto const& plan = impl.plans[i];
    auto& member = impl.members[i];
    // A column the block does not have is treated like a NULL cell.
    bool const present = i < cells.columns() && !cells.null(first + i);
    if (plan.mode == Mode::kRepeated || plan.kind == Kind::kRecord) {
      // Nested cells keep their JSON form.
      Json const v = present ? Json::parse(cells.text(first + i), nullptr, false)
                             : Json();
      // Text that is not JSON parses to a discarded value and is handled as NULL: an empty array,
      // or a record according to its mode.
      impl.SetValue(plan, v.is_discarded() ? nullptr : &v, member);
      continue;
    }
    if (plan.mode == Mode::kRequired) {
      if (present) {
        impl.SetCell(plan, cells, first + i, member);
      } else {
        // Empty text gives the kind's zero or empty value, as for a NULL in a JSON row.
        impl.SetScalarText(plan, std::string(), member);
      }
      continue;
    }
    avro_value_t branch;
    if (!present) {
      avro_value_set_branch(&member, 0, &branch);
      avro_value_set_null(&branch);
    } else {
      avro_value_set_branch(&member, 1, &branch);
      impl.SetCell(plan, cells, first + i, branch);
    }
  }
}

void AvroRowEncoder::AppendCells(CellRows const& cells, std::size_t row,
                                 std::string& out) {
  FillCells(cells, row);
  auto& impl = *impl_;
  std::size_t size = 0;
  // A memory writer cannot grow its buffer, so the exact size is reserved before the row is
  // written.
  avro_value_sizeof(&impl.row, &size);
  auto const at = out.size();
  out.resize(at + size);
  avro_writer_t writer = avro_writer_memory(out.data() + at, static_cast<int64_t>(size));
  avro_value_write(writer, &impl.row);
  avro_writer_free(writer);
}

void AvroRowEncoder::AppendBlock(CellRows const& cells, std::string& out) {
  auto& impl = *impl_;
  // Kept between blocks; it gets its real destination before each row.
  if (impl.writer == nullptr) impl.writer = avro_writer_memory(nullptr, 0);
  // Rows are written straight into `out`. A write beyond the memory
  // writer's end fails and sets avro-c's process-wide error text (a race
  // between streams), so each row goes where it surely fits: `out` grows
  // by a bound of the row's size, or by its exact size where no bound is
  // known (nested cells).
  auto const start = out.size();
  std::size_t used = 0;  // bytes of whole rows written after `start`
  // The extra 4096 bytes spare small blocks an early resize: ten rows at the first guess of 64
  // reserve 4736.
  auto room = cells.rows() * impl.row_bytes_guess + 4096;
  out.resize(start + room);
  for (std::size_t row = 0; row != cells.rows(); ++row) {
    FillCells(cells, row);
    auto need = RowSizeBound(cells, row);
    // Zero means that no bound is known, so the filled row has to be walked to measure it.
    if (need == 0) avro_value_sizeof(&impl.row, &need);
    if (room - used < need) {
      // Growing by at least a quarter keeps resizes few over a long block, and the second term
      // makes one large row fit at once.
      room = std::max(room + room / 4, used + need);
      out.resize(start + room);
    }
    // Set again for each row, because a resize may have moved the buffer. This also starts the
    // writer's count at zero, so `avro_writer_tell` below gives the length of this row alone.
    avro_writer_memory_set_dest(impl.writer, out.data() + start + used,
                                static_cast<int64_t>(room - used));
    avro_value_write(impl.writer, &impl.row);
    used += static_cast<std::size_t>(avro_writer_tell(impl.writer));
  }
  // Cuts off the reserve, leaving the earlier content of `out` and whole rows.
  out.resize(start + used);
  // An empty block would divide by zero and says nothing about row size. 100 rows in 8000 bytes
  // give 80 + 10 + 1 = 91 for the next block.
  if (cells.rows() != 0) {
    // The next block's first guess: this one's rows, with some slack.
    impl.row_bytes_guess = used / cells.rows() + used / cells.rows() / 8 + 1;
  }
}

std::size_t AvroRowEncoder::RowSizeBound(CellRows const& cells, std::size_t row) const {
  // A union branch, a length or a number takes at most 10 bytes; a text
  // becomes at most itself (bytes, dates and times are shorter), a decimal
  // text at most its digits with an exponent of 400 and a scale of 38; a
  // number read as text has at most 400 characters.
  std::size_t bound = 0;
  auto const first = row * cells.columns();
  for (std::size_t i = 0; i != impl_->plans.size(); ++i) {
    auto const& plan = impl_->plans[i];
    // The size of nested cells does not follow from their text, so the caller is told to measure.
    if (plan.mode == Mode::kRepeated || plan.kind == Kind::kRecord) return 0;
    // Covers the branch, the length prefix and any integer cell, also one written as text, and is
    // enough for a NULL or missing cell.
    bound += 64;
    if (i >= cells.columns()) continue;
    switch (cells.form(first + i)) {
      case CellRows::Form::kText:
        // An exponent of 400 and a scale of 38 can add 438 digits to a decimal, about 182 bytes in
        // binary, which the 256 cover.
        bound += cells.text(first + i).size() + (plan.kind == Kind::kNumeric ? 256 : 0);
        break;
      case CellRows::Form::kDouble:
        // `std::to_string` writes a large double with all its digits, over 300 of them, and that
        // text may be what is encoded.
        bound += 512;
        break;
      default:
        break;
    }
  }
  return bound;
}

// Encodes one row in the service's JSON form, {"f": [{"v": ...}]}. A row of any other shape is
// written with its members filled as missing.
void AvroRowEncoder::AppendRow(nlohmann::json const& row, std::string& out) {
  Json const* cells = nullptr;
  if (row.is_object()) {
    auto f = row.find("f");
    if (f != row.end() && f->is_array()) cells = &*f;
  }
  avro_value_reset(&impl_->row);
  impl_->SetRecord(impl_->plans, cells, impl_->row);
  std::size_t size = 0;
  avro_value_sizeof(&impl_->row, &size);
  auto const at = out.size();
  out.resize(at + size);
  // Takes the pointer after the resize, which may have moved the bytes of `out`.
  avro_writer_t writer = avro_writer_memory(out.data() + at, static_cast<int64_t>(size));
  avro_value_write(writer, &impl_->row);
  avro_writer_free(writer);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
