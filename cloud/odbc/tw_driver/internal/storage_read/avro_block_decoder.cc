#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"

#include <avro.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Whether `reader` has no byte left. avro-c answers that only by a read
// that fails, and a failed read writes avro-c's error text, one buffer
// shared by every thread of the process; every block ends with such a read,
// so the streams' readers take turns at it.
bool AtEndOfBlock(avro_reader_t reader) {
  static auto* const mu = new std::mutex;  // never destroyed
  std::lock_guard<std::mutex> lock(*mu);
  char extra = 0;
  return avro_read(reader, &extra, 1) != 0;
}

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;
using tarnwell_v2_minimal_internal::RowTable;
using Table = DSRowTable::Table;
using tarnwell_v2_minimal_internal::TableFieldSchema;

StatusRecord Malformed(const std::string& what) {
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      "[Tarnwell] The storage read service sent a row block that "
                      "cannot be read: " + what);
}

// The allocations avro-c makes while one row is read and still holds.
// avro-c leaves the buffer of a string or bytes value behind when the block
// ends inside the value; a failed read frees what it left this way.
struct RowAllocations {
  std::vector<void*> live;
  void Forget(void* ptr) {
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
      if (*it == ptr) {
        live.erase(std::next(it).base());
        return;
      }
    }
  }
};
thread_local RowAllocations* tracked_row = nullptr;

// avro-c allocates what a length in the data says before it reads the
// bytes: a length no block could hold is refused instead of allocated.
void* BoundedAllocator(void*, void* ptr, std::size_t, std::size_t nsize) {
  if (nsize == 0) {
    if (tracked_row != nullptr && ptr != nullptr) tracked_row->Forget(ptr);
    std::free(ptr);
    return nullptr;
  }
  if (nsize > kMaxAvroValueBytes) return nullptr;
  void* out = std::realloc(ptr, nsize);
  if (tracked_row != nullptr && out != nullptr) {
    if (ptr != nullptr) tracked_row->Forget(ptr);
    tracked_row->live.push_back(out);
  }
  return out;
}

void InstallBoundedAllocator() {
  static std::once_flag once;
  std::call_once(once, [] { avro_set_allocator(BoundedAllocator, nullptr); });
}

// The service type of a field, legacy names folded.
std::string TypeOf(const TableFieldSchema& field) {
  const std::string& t = field.type;
  if (t == "INTEGER") return "INT64";
  if (t == "FLOAT") return "FLOAT64";
  if (t == "BOOLEAN") return "BOOL";
  if (t == "STRUCT") return "RECORD";
  if (t == "DECIMAL") return "NUMERIC";
  if (t == "BIGDECIMAL") return "BIGNUMERIC";
  return t;
}

std::int64_t ScaleOf(const TableFieldSchema& field) {
  if (field.scale > 0) return field.scale;
  return TypeOf(field) == "BIGNUMERIC" ? 38 : 9;
}

// "YYYY-MM-DD" of a count of days since 1970-01-01.
std::string CivilDate(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  char out[32];
  std::snprintf(out, sizeof out, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return out;
}

// "HH:MM:SS[.ffffff]" of microseconds in a day.
std::string TimeOfDayText(std::int64_t micros) {
  if (micros < 0) micros = 0;
  const std::int64_t seconds = micros / 1000000;
  const std::int64_t fraction = micros % 1000000;
  char out[40];
  if (fraction == 0) {
    std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld.%06lld",
                  static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60),
                  static_cast<long long>(fraction));
  }
  return out;
}

// Epoch seconds in exponent form ("1.6094592E9"), microseconds kept: the
// form the JSON pages give a TIMESTAMP.
std::string EpochSeconds(std::int64_t micros) {
  std::string out;
  std::uint64_t magnitude = static_cast<std::uint64_t>(micros);
  if (micros < 0) {
    out += '-';
    magnitude = 0 - magnitude;
  }
  if (magnitude == 0) return out + "0.0E0";
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const auto count = static_cast<int>(end - digits);
  const int exponent = count - 1 - 6;
  auto last = end;
  while (last - digits > 1 && last[-1] == '0') --last;
  out += digits[0];
  out += '.';
  if (last - digits > 1) {
    out.append(digits + 1, last);
  } else {
    out += '0';
  }
  out += 'E';
  out += std::to_string(exponent);
  return out;
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" of epoch microseconds (a TIMESTAMP bound
// of a RANGE).
std::string TimestampText(std::int64_t micros) {
  std::int64_t days = micros / 86400000000LL;
  std::int64_t rest = micros % 86400000000LL;
  if (rest < 0) {
    rest += 86400000000LL;
    --days;
  }
  return CivilDate(days) + " " + TimeOfDayText(rest);
}

std::string DoubleText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char out[64];
  auto r = std::to_chars(out, out + sizeof out, v);
  return std::string(out, r.ptr);
}

// The plain decimal text of big-endian two's complement `bytes` at `scale`,
// trailing fraction zeros dropped.
std::string DecimalText(const std::uint8_t* bytes, std::size_t size,
                        std::int64_t scale) {
  std::vector<std::uint8_t> mag(bytes, bytes + size);
  const bool negative = !mag.empty() && (mag[0] & 0x80) != 0;
  if (negative) {
    // Two's complement negation: invert, add one.
    for (auto& b : mag) b = static_cast<std::uint8_t>(~b);
    for (auto it = mag.rbegin(); it != mag.rend(); ++it) {
      if (++*it != 0) break;
    }
  }
  std::string digits;
  std::size_t first = 0;
  while (first < mag.size()) {
    unsigned remainder = 0;
    for (std::size_t i = first; i < mag.size(); ++i) {
      const unsigned v = (remainder << 8) | mag[i];
      mag[i] = static_cast<std::uint8_t>(v / 10);
      remainder = v % 10;
    }
    digits += static_cast<char>('0' + remainder);
    while (first < mag.size() && mag[first] == 0) ++first;
  }
  if (digits.empty()) digits = "0";
  std::string integer_digits;
  std::string fraction;
  const auto count = static_cast<std::int64_t>(digits.size());
  // `digits` is reversed: the first `scale` are the fraction.
  for (std::int64_t i = count - 1; i >= 0; --i) {
    (i >= scale ? integer_digits : fraction) += digits[static_cast<std::size_t>(i)];
  }
  if (static_cast<std::int64_t>(fraction.size()) < scale) {
    fraction.insert(0, static_cast<std::size_t>(scale) - fraction.size(), '0');
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (integer_digits.empty()) integer_digits = "0";
  const bool zero = integer_digits == "0" && fraction.empty();
  std::string out = negative && !zero ? "-" : "";
  out += integer_digits;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// How a column's values are read and written, resolved once per session
// from its field.
enum class Kind {
  kInt64, kFloat64, kBool, kBytes, kNumeric, kDate, kTime, kTimestamp,
  kRange, kRecord, kString
};

struct Column {
  std::string name;
  Kind kind = Kind::kString;
  bool repeated = false;
  std::int64_t scale = 0;          // NUMERIC, BIGNUMERIC
  Kind range_element = Kind::kDate;  // RANGE
  std::vector<Column> fields;      // RECORD
};

Kind KindOf(const std::string& type) {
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

Column PlanOf(const TableFieldSchema& field) {
  Column c;
  c.name = field.name;
  c.kind = KindOf(TypeOf(field));
  c.repeated = field.mode == "REPEATED";
  c.scale = ScaleOf(field);
  TableFieldSchema element;
  element.type = field.range_element_type.type.empty() ? "DATE" : field.range_element_type.type;
  c.range_element = KindOf(TypeOf(element));
  for (const auto& f : field.fields) {
    if (f != nullptr) c.fields.push_back(PlanOf(*f));
  }
  return c;
}

avro_type_t AvroTypeOf(Kind kind) {
  switch (kind) {
    case Kind::kInt64:
    case Kind::kTime:
    case Kind::kTimestamp:
      return AVRO_INT64;
    case Kind::kFloat64:
      return AVRO_DOUBLE;
    case Kind::kBool:
      return AVRO_BOOLEAN;
    case Kind::kBytes:
    case Kind::kNumeric:
      return AVRO_BYTES;
    case Kind::kDate:
      return AVRO_INT32;
    case Kind::kRange:
    case Kind::kRecord:
      return AVRO_RECORD;
    case Kind::kString:
      return AVRO_STRING;
  }
  return AVRO_STRING;
}

void AppendInt(std::int64_t v, std::string& out) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}


// The one zero byte a NULL cell carries.
constexpr absl::string_view kNullCellBytes("\0", 1);

// Years 0001 to 9999, the dates and instants whose cells are written
// straight from their numbers; others take the text route (and its
// records).
constexpr std::int32_t kFirstDay = -719162;   // 0001-01-01
constexpr std::int32_t kLastDay = 2932896;    // 9999-12-31
constexpr std::int64_t kMicrosPerDay = 86400000000LL;
constexpr std::int64_t kFirstMicros = kFirstDay * kMicrosPerDay;
constexpr std::int64_t kLastMicros = (kLastDay + 1LL) * kMicrosPerDay - 1;

// Year, month and day of a count of days since 1970-01-01 (any year).
void CivilOf(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  year = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year += month <= 2;
}

SQL_DATE_STRUCT DateOf(std::int32_t days) {
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilOf(days, year, month, day);
  SQL_DATE_STRUCT out{};
  out.year = static_cast<SQLSMALLINT>(year);
  out.month = static_cast<SQLUSMALLINT>(month);
  out.day = static_cast<SQLUSMALLINT>(day);
  return out;
}

// A TIME cell of microseconds in [0, one day).
TimeOfDay TimeOfDayOf(std::int64_t micros) {
  const std::int64_t seconds = micros / 1000000;
  TimeOfDay out{};
  out.time.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
  out.time.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
  out.time.second = static_cast<SQLUSMALLINT>(seconds % 60);
  out.unused = 0;
  out.microseconds = static_cast<SQLUINTEGER>(micros % 1000000);
  return out;
}

// A TIMESTAMP cell of epoch microseconds in [kFirstMicros, kLastMicros].
SQL_TIMESTAMP_STRUCT TimestampOf(std::int64_t micros) {
  std::int64_t days = micros / kMicrosPerDay;
  std::int64_t rest = micros % kMicrosPerDay;
  if (rest < 0) {
    rest += kMicrosPerDay;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilOf(days, year, month, day);
  const TimeOfDay time = TimeOfDayOf(rest);
  SQL_TIMESTAMP_STRUCT out{};
  out.year = static_cast<SQLSMALLINT>(year);
  out.month = static_cast<SQLUSMALLINT>(month);
  out.day = static_cast<SQLUSMALLINT>(day);
  out.hour = time.time.hour;
  out.minute = time.time.minute;
  out.second = time.time.second;
  out.fraction = time.microseconds;
  return out;
}

template <typename T>
void AddObjectCell(Table& table, const T& value) {
  std::memcpy(table.AddCellOfSize(sizeof(T)), &value, sizeof(T));
}

// The decimal digits of an unsigned 128-bit magnitude, without leading
// zeros ("0" for zero); `out` holds at least 40 characters. Its length.
std::size_t Uint128Digits(unsigned __int128 v, char* out) {
  constexpr std::uint64_t kTen19 = 10000000000000000000ULL;
  if (v <= std::numeric_limits<std::uint64_t>::max()) {
    return static_cast<std::size_t>(
        std::to_chars(out, out + 40, static_cast<std::uint64_t>(v)).ptr - out);
  }
  // At most three chunks of 19 digits: the high ones without padding.
  const auto low = static_cast<std::uint64_t>(v % kTen19);
  v /= kTen19;
  std::size_t n = Uint128Digits(v, out);
  char chunk[20];
  const auto end = std::to_chars(chunk, chunk + sizeof chunk, low).ptr;
  const auto width = static_cast<std::size_t>(end - chunk);
  std::memset(out + n, '0', 19 - width);
  std::memcpy(out + n + 19 - width, chunk, width);
  return n + 19;
}

// Writes the plain decimal text of big-endian two's complement `bytes` at
// `scale` into `out` as DecimalText does, for values of at most 16 bytes
// and scales of at most 38. False for others.
bool SmallDecimalText(const std::uint8_t* bytes, std::size_t size,
                      std::int64_t scale, std::string& out) {
  if (size > 16 || scale < 0 || scale > 38) return false;
  unsigned __int128 raw = 0;
  const bool negative = size > 0 && (bytes[0] & 0x80) != 0;
  for (std::size_t i = 0; i != size; ++i) raw = (raw << 8) | bytes[i];
  if (negative && size < 16) {
    raw |= ~static_cast<unsigned __int128>(0) << (8 * size);  // sign extension
  }
  const unsigned __int128 magnitude = negative ? 0 - raw : raw;
  char digits[48];
  const std::size_t count = Uint128Digits(magnitude, digits);
  const auto s = static_cast<std::size_t>(scale);
  // The fraction's `s` digits (zero-filled on the left), trailing zeros
  // dropped.
  char fraction[48];
  if (count > s) {
    std::memcpy(fraction, digits + count - s, s);
  } else {
    std::memset(fraction, '0', s - count);
    std::memcpy(fraction + s - count, digits, count);
  }
  std::size_t fraction_size = s;
  while (fraction_size > 0 && fraction[fraction_size - 1] == '0') --fraction_size;
  out.clear();
  if (negative && magnitude != 0) out += '-';
  if (count > s) {
    out.append(digits, count - s);
  } else {
    out += '0';
  }
  if (fraction_size > 0) {
    out += '.';
    out.append(fraction, fraction_size);
  }
  return true;
}

// The bytes of a typed cell of `type` that have a fixed size; 0 for texts.
std::size_t FixedCellBytes(DSType type) {
  switch (type) {
    case DSType::kInt64:
    case DSType::kFloat64:
      return 8;
    case DSType::kDate:
      return sizeof(SQL_DATE_STRUCT);
    case DSType::kTime:
      return sizeof(TimeOfDay);
    case DSType::kDatetime:
    case DSType::kTimestamp:
      return sizeof(SQL_TIMESTAMP_STRUCT);
    default:
      return 0;
  }
}

}  // namespace

struct AvroBlockDecoder::Impl {
  std::vector<TableFieldSchema> fields;
  std::vector<Column> columns;
  avro_schema_t schema = nullptr;
  avro_value_iface_t* iface = nullptr;
  avro_value_t row{};
  bool has_row = false;
  // Why the last read failed.
  std::string error;
  // The text of the cell being written, reused cell after cell.
  std::string text;
  // The result's column list, and why it cannot be made (a type without a
  // cell form).
  std::vector<ColumnSchema> column_schemas;
  StatusRecord schema_failure;
  // The bytes of a row's fixed-size cells.
  std::size_t fixed_row_bytes = 0;

  ~Impl() {
    if (has_row) avro_value_decref(&row);
    if (iface != nullptr) avro_value_iface_decref(iface);
    if (schema != nullptr) avro_schema_decref(schema);
  }

  bool Fail(std::string why) {
    error = std::move(why);
    return false;
  }

  // The value of a nullable field: its branch, or none for NULL.
  bool Unwrap(avro_value_t& value, avro_value_t& out, bool& is_null) {
    is_null = false;
    if (avro_value_get_type(&value) != AVRO_UNION) {
      out = value;
      return true;
    }
    if (avro_value_get_current_branch(&value, &out) != 0) return Fail(avro_strerror());
    is_null = avro_value_get_type(&out) == AVRO_NULL;
    return true;
  }

  // Appends the JSON text of a nested value; a string in it that is not
  // valid UTF-8 (which no JSON page can carry) makes the block malformed.
  bool Dump(const nlohmann::json& value, const Column& c, std::string& out) {
    try {
      out += value.dump();
    } catch (const nlohmann::json::exception&) {
      return Fail("column " + c.name + " holds text that is not valid UTF-8");
    }
    return true;
  }

  bool Expect(const avro_value_t& value, Kind kind, const std::string& column) {
    if (avro_value_get_type(&value) == AvroTypeOf(kind)) return true;
    return Fail("column " + column + " does not have the Avro type of its column type");
  }

  // Appends the text form of a scalar (non-repeated) value of `c` to `out`.
  bool ScalarText(const Column& c, Kind kind, avro_value_t& v, std::string& out) {
    if (!Expect(v, kind, c.name)) return false;
    switch (kind) {
      case Kind::kInt64: {
        std::int64_t x = 0;
        avro_value_get_long(&v, &x);
        AppendInt(x, out);
        return true;
      }
      case Kind::kFloat64: {
        double x = 0;
        avro_value_get_double(&v, &x);
        out += DoubleText(x);
        return true;
      }
      case Kind::kBool: {
        int x = 0;
        avro_value_get_boolean(&v, &x);
        out += x != 0 ? "true" : "false";
        return true;
      }
      case Kind::kBytes:
      case Kind::kNumeric: {
        const void* data = nullptr;
        std::size_t size = 0;
        avro_value_get_bytes(&v, &data, &size);
        if (kind == Kind::kBytes) {
          out += absl::Base64Escape(absl::string_view(static_cast<const char*>(data), size));
        } else {
          std::string decimal;
          const auto* digits = static_cast<const std::uint8_t*>(data);
          if (!SmallDecimalText(digits, size, c.scale, decimal)) {
            decimal = DecimalText(digits, size, c.scale);
          }
          out += decimal;
        }
        return true;
      }
      case Kind::kDate: {
        std::int32_t x = 0;
        avro_value_get_int(&v, &x);
        out += CivilDate(x);
        return true;
      }
      case Kind::kTime:
      case Kind::kTimestamp: {
        std::int64_t x = 0;
        avro_value_get_long(&v, &x);
        out += kind == Kind::kTime ? TimeOfDayText(x) : EpochSeconds(x);
        return true;
      }
      case Kind::kRange: {
        std::size_t count = 0;
        avro_value_get_size(&v, &count);
        if (count != 2) return Fail("a RANGE value is not a record of two bounds");
        out += '[';
        for (std::size_t i = 0; i != 2; ++i) {
          if (i == 1) out += ", ";
          avro_value_t member, inner;
          avro_value_get_by_index(&v, i, &member, nullptr);
          bool is_null = false;
          if (!Unwrap(member, inner, is_null)) return false;
          if (is_null) {
            out += "UNBOUNDED";
          } else if (c.range_element == Kind::kTimestamp) {
            if (!Expect(inner, Kind::kTimestamp, c.name)) return false;
            std::int64_t x = 0;
            avro_value_get_long(&inner, &x);
            out += TimestampText(x);
          } else if (c.range_element == Kind::kRange || c.range_element == Kind::kRecord) {
            return Fail("a RANGE of " + c.name + " has bounds of no range type");
          } else if (!ScalarText(c, c.range_element, inner, out)) {
            return false;
          }
        }
        out += ')';
        return true;
      }
      case Kind::kRecord: {
        nlohmann::json record;
        if (!RecordJson(c, v, record)) return false;
        return Dump(record, c, out);
      }
      case Kind::kString: {
        const char* chars = nullptr;
        std::size_t size = 0;
        avro_value_get_string(&v, &chars, &size);
        out.append(chars, size > 0 ? size - 1 : 0);
        return true;
      }
    }
    return true;
  }

  // A value inside a record or an array as the JSON pages nest it: text,
  // null, [{"v":...}] or {"f":[...]}.
  bool NestedJson(const Column& c, bool repeated, avro_value_t& value,
                  nlohmann::json& out) {
    if (repeated) {
      if (avro_value_get_type(&value) != AVRO_ARRAY) {
        return Fail("column " + c.name + " is not an Avro array");
      }
      std::size_t count = 0;
      avro_value_get_size(&value, &count);
      out = nlohmann::json::array();
      for (std::size_t i = 0; i != count; ++i) {
        avro_value_t item;
        avro_value_get_by_index(&value, i, &item, nullptr);
        nlohmann::json v;
        if (!NestedJson(c, false, item, v)) return false;
        out.push_back({{"v", std::move(v)}});
      }
      return true;
    }
    avro_value_t inner;
    bool is_null = false;
    if (!Unwrap(value, inner, is_null)) return false;
    if (is_null) {
      out = nullptr;
      return true;
    }
    if (c.kind == Kind::kRecord) return RecordJson(c, inner, out);
    std::string scalar;
    if (!ScalarText(c, c.kind, inner, scalar)) return false;
    out = std::move(scalar);
    return true;
  }

  bool RecordJson(const Column& c, avro_value_t& value, nlohmann::json& out) {
    if (!Expect(value, Kind::kRecord, c.name)) return false;
    std::size_t count = 0;
    avro_value_get_size(&value, &count);
    if (count != c.fields.size()) {
      return Fail("record " + c.name + " does not have one member per field");
    }
    nlohmann::json cells = nlohmann::json::array();
    for (std::size_t i = 0; i != count; ++i) {
      avro_value_t member;
      avro_value_get_by_index(&value, i, &member, nullptr);
      nlohmann::json v;
      if (!NestedJson(c.fields[i], c.fields[i].repeated, member, v)) return false;
      cells.push_back({{"v", std::move(v)}});
    }
    out = {{"f", std::move(cells)}};
    return true;
  }

  // Why the cell being written was refused.
  StatusRecord failure;
  bool Refuse(StatusRecord record) {
    failure = std::move(record);
    return false;
  }
  bool Typed(StatusRecord record) {
    if (record.IsEmpty()) return true;
    return Refuse(std::move(record));
  }

  // Appends the cell of column `k` typed from the text written for it,
  // as the JSON path types a page's cell (an empty text is an empty cell).
  bool AddTextRouteCell(std::size_t k, Table& table) {
    if (text.empty()) {
      table.AddCell(absl::string_view());
      return true;
    }
    return Typed(AddTypedTextCell(text, column_schemas[k], fields[k], table));
  }

  // The text route of a DATE, TIME or TIMESTAMP of column `k` beyond the
  // range its direct form covers.
  bool AddNumberByText(std::size_t k, Kind kind, std::int64_t x, Table& table) {
    text.clear();
    if (kind == Kind::kDate) {
      text = CivilDate(x);
    } else if (kind == Kind::kTime) {
      text = TimeOfDayText(x);
    } else {
      text = EpochSeconds(x);
    }
    return AddTextRouteCell(k, table);
  }

  // The typed cells of the scalar columns, from the values avro-c read.
  // Both routes (consumer callbacks and generic values) write through these.
  bool AddLongCell(std::size_t k, std::int64_t x, Table& table) {
    switch (columns[k].kind) {
      case Kind::kTime:
        if (x < 0 || x >= kMicrosPerDay) return AddNumberByText(k, Kind::kTime, x, table);
        AddObjectCell(table, TimeOfDayOf(x));
        return true;
      case Kind::kTimestamp:
        if (x < kFirstMicros || x > kLastMicros) {
          return AddNumberByText(k, Kind::kTimestamp, x, table);
        }
        AddObjectCell(table, TimestampOf(x));
        return true;
      default:
        AddObjectCell(table, x);
        return true;
    }
  }

  void AddDoubleCell(double x, Table& table) {
    // Every NaN reads back from its text "NaN" as the one quiet NaN.
    if (std::isnan(x)) x = std::numeric_limits<double>::quiet_NaN();
    AddObjectCell(table, x);
  }

  static void AddBoolCell(int x, Table& table) {
    table.AddCell(x != 0 ? absl::string_view("true") : absl::string_view("false"));
  }

  bool AddDateCell(std::size_t k, std::int32_t x, Table& table) {
    if (x < kFirstDay || x > kLastDay) return AddNumberByText(k, Kind::kDate, x, table);
    AddObjectCell(table, DateOf(x));
    return true;
  }

  void AddBytesCell(std::size_t k, const void* data, std::size_t size, Table& table) {
    text.clear();
    if (columns[k].kind == Kind::kBytes) {
      absl::Base64Escape(absl::string_view(static_cast<const char*>(data), size), &text);
    } else {
      const auto* digits = static_cast<const std::uint8_t*>(data);
      if (!SmallDecimalText(digits, size, columns[k].scale, text)) {
        text = DecimalText(digits, size, columns[k].scale);
      }
    }
    table.AddCell(text);
  }

  bool AddStringCell(std::size_t k, absl::string_view value_text, Table& table) {
    if (value_text.empty()) {
      table.AddCell(absl::string_view());
      return true;
    }
    switch (column_schemas[k].ds_type) {
      case DSType::kString:
      case DSType::kJson:
      case DSType::kGeography:
      case DSType::kInterval:
        table.AddCell(value_text);
        return true;
      default:  // DATETIME, and types the text route refuses
        return Typed(AddTypedTextCell(value_text, column_schemas[k], fields[k], table));
    }
  }

  // The text route of a RANGE or RECORD value of column `k`.
  bool AddScalarByText(std::size_t k, avro_value_t& inner, Table& table) {
    text.clear();
    if (!ScalarText(columns[k], columns[k].kind, inner, text)) return Refuse(Malformed(error));
    return AddTextRouteCell(k, table);
  }

  // Appends the typed cell of top-level column `k` from its generic value;
  // false with `failure` set when the value does not read or type.
  bool AddCell(std::size_t k, avro_value_t& value, Table& table) {
    const Column& c = columns[k];
    if (c.repeated) {
      nlohmann::json array;
      if (!NestedJson(c, true, value, array)) return Refuse(Malformed(error));
      text.clear();
      if (!Dump(array, c, text)) return Refuse(Malformed(error));
      return AddTextRouteCell(k, table);
    }
    avro_value_t inner;
    bool is_null = false;
    if (!Unwrap(value, inner, is_null)) return Refuse(Malformed(error));
    if (is_null) {
      table.AddCell(kNullCellBytes, true);
      return true;
    }
    if (!Expect(inner, c.kind, c.name)) return Refuse(Malformed(error));
    switch (c.kind) {
      case Kind::kInt64:
      case Kind::kTime:
      case Kind::kTimestamp: {
        std::int64_t x = 0;
        avro_value_get_long(&inner, &x);
        return AddLongCell(k, x, table);
      }
      case Kind::kFloat64: {
        double x = 0;
        avro_value_get_double(&inner, &x);
        AddDoubleCell(x, table);
        return true;
      }
      case Kind::kBool: {
        int x = 0;
        avro_value_get_boolean(&inner, &x);
        AddBoolCell(x, table);
        return true;
      }
      case Kind::kBytes:
      case Kind::kNumeric: {
        const void* data = nullptr;
        std::size_t size = 0;
        avro_value_get_bytes(&inner, &data, &size);
        AddBytesCell(k, data, size, table);
        return true;
      }
      case Kind::kDate: {
        std::int32_t x = 0;
        avro_value_get_int(&inner, &x);
        return AddDateCell(k, x, table);
      }
      case Kind::kString: {
        const char* chars = nullptr;
        std::size_t size = 0;
        avro_value_get_string(&inner, &chars, &size);
        return AddStringCell(k, absl::string_view(chars, size > 0 ? size - 1 : 0), table);
      }
      case Kind::kRange:
      case Kind::kRecord:
        return AddScalarByText(k, inner, table);
    }
    return true;
  }

  // ---- The consumer route ----
  //
  // When every column is a scalar whose Avro schema is its type, or a union
  // of null and its type, rows are read with avro-c's consumer API: avro-c
  // reads each datum and hands it to the callbacks of the column it belongs
  // to, which write the typed cell at once (no generic value is filled and
  // read back). Other schemas (RANGE, records, arrays, unions of other
  // shapes) are read into the generic value.

  // The consumer of one column's values (or of its NULL branch); avro-c
  // hands back `base`, the first member.
  struct CellConsumer {
    avro_consumer_t base{};
    std::size_t column = 0;
    int null_branch = -1;   // of a union: the branches' discriminants
    int value_branch = -1;
    CellConsumer* null_consumer = nullptr;
    CellConsumer* value_consumer = nullptr;
  };

  // What the callbacks write into, for the block being read.
  struct ConsumeTarget {
    Impl* impl = nullptr;
    Table* table = nullptr;
    // Why a callback refused a value that avro-c read well (a union
    // branch the schema has not, or a cell that does not type).
    std::string malformed;
  };

  bool consumer_route = false;
  avro_consumer_t row_consumer{};
  // Per column: the consumer of its field (a union's or its value's), the
  // value's consumer and the NULL branch's consumer; never resized once made.
  std::vector<CellConsumer> field_consumers;
  std::vector<CellConsumer> value_consumers;
  std::vector<CellConsumer> null_consumers;

  static CellConsumer& Cell(avro_consumer_t* consumer) {
    return *reinterpret_cast<CellConsumer*>(consumer);
  }
  static ConsumeTarget& Target(void* user_data) {
    return *static_cast<ConsumeTarget*>(user_data);
  }
  // A callback's answer: 0 goes on, anything else stops the read.
  static int Went(bool ok) { return ok ? 0 : EINVAL; }

  static int OnRowStart(avro_consumer_t*, void* ud) {
    Target(ud).table->AddRow();
    return 0;
  }
  static int OnRowField(avro_consumer_t*, unsigned int index, avro_consumer_t** field,
                        void** field_ud, void* ud) {
    ConsumeTarget& t = Target(ud);
    if (index >= t.impl->field_consumers.size()) return EINVAL;
    *field = &t.impl->field_consumers[index].base;
    *field_ud = ud;
    return 0;
  }
  static int OnBranch(avro_consumer_t* consumer, unsigned int discriminant,
                      avro_consumer_t** branch, void** branch_ud, void* ud) {
    CellConsumer& c = Cell(consumer);
    if (static_cast<int>(discriminant) == c.null_branch) {
      *branch = &c.null_consumer->base;
    } else if (static_cast<int>(discriminant) == c.value_branch) {
      *branch = &c.value_consumer->base;
    } else {
      Target(ud).malformed = absl::StrCat("column ", Target(ud).impl->columns[c.column].name,
                                          " has a union branch ", discriminant,
                                          " that its schema does not have");
      return EINVAL;
    }
    *branch_ud = ud;
    return 0;
  }
  static int OnNull(avro_consumer_t*, void* ud) {
    Target(ud).table->AddCell(kNullCellBytes, true);
    return 0;
  }
  static int OnLong(avro_consumer_t* consumer, std::int64_t x, void* ud) {
    ConsumeTarget& t = Target(ud);
    return Went(t.impl->AddLongCell(Cell(consumer).column, x, *t.table));
  }
  static int OnInt(avro_consumer_t* consumer, std::int32_t x, void* ud) {
    ConsumeTarget& t = Target(ud);
    return Went(t.impl->AddDateCell(Cell(consumer).column, x, *t.table));
  }
  static int OnDouble(avro_consumer_t*, double x, void* ud) {
    ConsumeTarget& t = Target(ud);
    t.impl->AddDoubleCell(x, *t.table);
    return 0;
  }
  static int OnBool(avro_consumer_t*, int x, void* ud) {
    AddBoolCell(x, *Target(ud).table);
    return 0;
  }
  static int OnBytes(avro_consumer_t* consumer, const void* data, std::size_t size, void* ud) {
    ConsumeTarget& t = Target(ud);
    t.impl->AddBytesCell(Cell(consumer).column, data, size, *t.table);
    return 0;
  }
  // avro-c counts a string's terminating zero in its length.
  static int OnString(avro_consumer_t* consumer, const void* chars, std::size_t size,
                      void* ud) {
    ConsumeTarget& t = Target(ud);
    const absl::string_view value_text(static_cast<const char*>(chars),
                                       size > 0 ? size - 1 : 0);
    return Went(t.impl->AddStringCell(Cell(consumer).column, value_text, *t.table));
  }

  // Fills `consumer` to read values of column `k`'s scalar kind with
  // `schema`; false when the schema is not that kind's Avro type.
  bool MakeValueConsumer(std::size_t k, avro_schema_t value_schema, CellConsumer& consumer) {
    const Kind kind = columns[k].kind;
    if (avro_typeof(value_schema) != AvroTypeOf(kind)) return false;
    consumer.base.schema = value_schema;
    consumer.column = k;
    switch (kind) {
      case Kind::kInt64:
      case Kind::kTime:
      case Kind::kTimestamp:
        consumer.base.long_value = &OnLong;
        return true;
      case Kind::kFloat64:
        consumer.base.double_value = &OnDouble;
        return true;
      case Kind::kBool:
        consumer.base.boolean_value = &OnBool;
        return true;
      case Kind::kBytes:
      case Kind::kNumeric:
        consumer.base.bytes_value = &OnBytes;
        return true;
      case Kind::kDate:
        consumer.base.int_value = &OnInt;
        return true;
      case Kind::kString:
        consumer.base.string_value = &OnString;
        return true;
      case Kind::kRange:
      case Kind::kRecord:
        return false;
    }
    return false;
  }

  // Sets up the consumer route when every column fits it.
  void MakeConsumers() {
    const std::size_t n = columns.size();
    field_consumers.assign(n, CellConsumer{});
    value_consumers.assign(n, CellConsumer{});
    null_consumers.assign(n, CellConsumer{});
    for (std::size_t k = 0; k != n; ++k) {
      if (columns[k].repeated) return;
      avro_schema_t field_schema = avro_schema_record_field_get_by_index(schema, k);
      if (field_schema == nullptr) return;
      if (!is_avro_union(field_schema)) {
        if (!MakeValueConsumer(k, field_schema, field_consumers[k])) return;
        continue;
      }
      if (avro_schema_union_size(field_schema) != 2) return;
      CellConsumer& u = field_consumers[k];
      for (int b = 0; b != 2; ++b) {
        avro_schema_t branch = avro_schema_union_branch(field_schema, b);
        if (branch != nullptr && is_avro_null(branch)) {
          u.null_branch = b;
        } else if (branch != nullptr && MakeValueConsumer(k, branch, value_consumers[k])) {
          u.value_branch = b;
        }
      }
      if (u.null_branch < 0 || u.value_branch < 0) return;
      u.base.schema = field_schema;
      u.base.union_branch = &OnBranch;
      u.column = k;
      u.value_consumer = &value_consumers[k];
      u.null_consumer = &null_consumers[k];
      null_consumers[k].base.schema = avro_schema_union_branch(field_schema, u.null_branch);
      null_consumers[k].base.null_value = &OnNull;
      null_consumers[k].column = k;
    }
    row_consumer.schema = schema;
    row_consumer.record_start = &OnRowStart;
    row_consumer.record_field = &OnRowField;
    consumer_route = true;
  }

  // Reads `row_count` rows through the generic value.
  StatusRecord ReadRows(avro_reader_t reader, std::int64_t row_count, Table& table) {
    StatusRecord failure;
    RowAllocations allocations;
    for (std::int64_t n = 0; n < row_count && failure.IsEmpty(); ++n) {
      avro_value_reset(&row);
      allocations.live.clear();
      tracked_row = &allocations;
      const int read = avro_value_read(reader, &row);
      if (read != 0) {
        failure = Malformed(absl::StrCat("row ", n + 1, " of ", row_count, ": ", avro_strerror()));
        // The value frees what it owns; what is left was abandoned by the
        // failed read. A fresh value serves the next block.
        avro_value_decref(&row);
        for (void* leftover : allocations.live) std::free(leftover);
        tracked_row = nullptr;
        if (avro_generic_value_new(iface, &row) != 0) has_row = false;
        break;
      }
      tracked_row = nullptr;
      table.AddRow();
      for (std::size_t k = 0; k < columns.size(); ++k) {
        avro_value_t cell;
        avro_value_get_by_index(&row, k, &cell, nullptr);
        if (!AddCell(k, cell, table)) {
          failure = std::move(this->failure);
          this->failure = StatusRecord();
          break;
        }
      }
      // Typed forms may be longer than their bytes in the block: a block
      // whose cells outgrow a row table is refused as a page is.
      if (failure.IsEmpty() && table.byte_count() > Table::kMaxBytes) {
        failure = StatusRecord(odbc_internal::SqlStateHY000(), "Result page too large");
      }
    }
    return failure;
  }

  // Reads `row_count` rows through the consumers. The datum buffers avro-c
  // allocates for strings and bytes are its own to free; what a row leaves
  // allocated (a read that failed inside a value) is freed here.
  StatusRecord ConsumeRows(avro_reader_t reader, std::int64_t row_count, Table& table) {
    ConsumeTarget target;
    target.impl = this;
    target.table = &table;
    StatusRecord failure;
    RowAllocations allocations;
    for (std::int64_t n = 0; n < row_count; ++n) {
      allocations.live.clear();
      tracked_row = &allocations;
      const int read = avro_consume_binary(reader, &row_consumer, &target);
      tracked_row = nullptr;
      for (void* leftover : allocations.live) std::free(leftover);
      if (read != 0) {
        if (!this->failure.IsEmpty()) {
          failure = std::move(this->failure);
          this->failure = StatusRecord();
        } else if (!target.malformed.empty()) {
          failure = Malformed(absl::StrCat("row ", n + 1, " of ", row_count, ": ",
                                           target.malformed));
        } else {
          failure = Malformed(
              absl::StrCat("row ", n + 1, " of ", row_count, ": ", avro_strerror()));
        }
        break;
      }
      // Typed forms may be longer than their bytes in the block: a block
      // whose cells outgrow a row table is refused as a page is.
      if (table.byte_count() > Table::kMaxBytes) {
        failure = StatusRecord(odbc_internal::SqlStateHY000(), "Result page too large");
        break;
      }
    }
    return failure;
  }
};

AvroBlockDecoder::AvroBlockDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AvroBlockDecoder::~AvroBlockDecoder() = default;

StatusRecordOr<std::unique_ptr<AvroBlockDecoder>> AvroBlockDecoder::Make(
    const std::string& avro_schema, std::vector<TableFieldSchema> fields) {
  InstallBoundedAllocator();
  auto impl = std::make_unique<Impl>();
  impl->fields = std::move(fields);
  for (std::size_t i = 0; i != impl->fields.size(); ++i) {
    const TableFieldSchema& f = impl->fields[i];
    impl->columns.push_back(PlanOf(f));
    auto type = ConvertDSType(f.type);
    if (!type.ok()) {
      if (impl->schema_failure.IsEmpty()) impl->schema_failure = type.record_or_success();
      continue;
    }
    const bool repeated = f.mode == "REPEATED";
    impl->column_schemas.push_back(
        ColumnSchema{static_cast<std::int32_t>(i), *type, repeated});
    if (!repeated) impl->fixed_row_bytes += FixedCellBytes(*type);
  }
  if (avro_schema_from_json_length(avro_schema.data(), avro_schema.size(),
                                   &impl->schema) != 0) {
    return Malformed(std::string("its Avro schema does not parse: ") + avro_strerror());
  }
  if (!is_avro_record(impl->schema) ||
      avro_schema_record_size(impl->schema) != impl->fields.size()) {
    return Malformed("its Avro schema is not a record of one field per column");
  }
  impl->iface = avro_generic_class_from_schema(impl->schema);
  if (impl->iface == nullptr || avro_generic_value_new(impl->iface, &impl->row) != 0) {
    return Malformed(std::string("its Avro schema has no values: ") + avro_strerror());
  }
  impl->has_row = true;
  impl->MakeConsumers();
  return std::unique_ptr<AvroBlockDecoder>(new AvroBlockDecoder(std::move(impl)));
}

StatusRecordOr<ResultSet> AvroBlockDecoder::Decode(absl::string_view block,
                                                   std::int64_t row_count,
                                                   DSRowTable storage) {
  Impl& impl = *impl_;
  if (!impl.schema_failure.IsEmpty()) return impl.schema_failure;
  if (row_count < 0) return Malformed("a negative row count");
  if (!impl.has_row) return Malformed("no Avro value to read into");
  ResultSet result;
  result.schema = impl.column_schemas;
  result.rows = std::move(storage);
  result.rows.clear();
  Table& table = result.rows.table();
  // Every row takes at least a byte of the block: a count beyond it is
  // malformed and reserves no more than the block could hold.
  const auto rows = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(row_count), block.size()));
  table.Reserve(rows, rows * impl.columns.size(),
                std::min<std::uint64_t>(Table::kMaxBytes,
                                        rows * impl.fixed_row_bytes + block.size()));
  avro_reader_t reader =
      avro_reader_memory(block.data(), static_cast<std::int64_t>(block.size()));
  if (reader == nullptr) return Malformed("no reader");
  StatusRecord failure =
      impl.consumer_route ? impl.ConsumeRows(reader, row_count, table)
                          : impl.ReadRows(reader, row_count, table);
  // Bytes after the rows: one more byte reads.
  if (failure.IsEmpty() && !AtEndOfBlock(reader)) {
    failure = Malformed(absl::StrCat("bytes after its ", row_count, " rows"));
  }
  avro_reader_free(reader);
  if (!failure.IsEmpty()) return failure;
  return result;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
