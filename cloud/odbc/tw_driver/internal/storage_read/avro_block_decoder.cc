#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"

#include <avro.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"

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
std::string TimeOfDay(std::int64_t micros) {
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
  return CivilDate(days) + " " + TimeOfDay(rest);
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
          out += DecimalText(static_cast<const std::uint8_t*>(data), size, c.scale);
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
        out += kind == Kind::kTime ? TimeOfDay(x) : EpochSeconds(x);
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

  // Appends the cell of a top-level column.
  bool AddCell(const Column& c, avro_value_t& value, RowTable& rows) {
    if (c.repeated) {
      nlohmann::json array;
      if (!NestedJson(c, true, value, array)) return false;
      text.clear();
      if (!Dump(array, c, text)) return false;
      rows.AddCell(text);
      return true;
    }
    avro_value_t inner;
    bool is_null = false;
    if (!Unwrap(value, inner, is_null)) return false;
    if (is_null) {
      rows.AddNullCell();
      return true;
    }
    text.clear();
    if (!ScalarText(c, c.kind, inner, text)) return false;
    rows.AddCell(text);
    return true;
  }
};

AvroBlockDecoder::AvroBlockDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AvroBlockDecoder::~AvroBlockDecoder() = default;

StatusRecordOr<std::unique_ptr<AvroBlockDecoder>> AvroBlockDecoder::Make(
    const std::string& avro_schema, std::vector<TableFieldSchema> fields) {
  InstallBoundedAllocator();
  auto impl = std::make_unique<Impl>();
  impl->fields = std::move(fields);
  for (const auto& f : impl->fields) impl->columns.push_back(PlanOf(f));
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
  return std::unique_ptr<AvroBlockDecoder>(new AvroBlockDecoder(std::move(impl)));
}

StatusRecord AvroBlockDecoder::DecodeTexts(absl::string_view block,
                                           std::int64_t row_count, RowTable& rows) {
  if (row_count < 0) return Malformed("a negative row count");
  if (!impl_->has_row) return Malformed("no Avro value to read into");
  avro_reader_t reader =
      avro_reader_memory(block.data(), static_cast<std::int64_t>(block.size()));
  if (reader == nullptr) return Malformed("no reader");
  StatusRecord result;
  RowAllocations allocations;
  for (std::int64_t n = 0; n < row_count && result.IsEmpty(); ++n) {
    avro_value_reset(&impl_->row);
    allocations.live.clear();
    tracked_row = &allocations;
    const int read = avro_value_read(reader, &impl_->row);
    if (read != 0) {
      result = Malformed(absl::StrCat("row ", n + 1, " of ", row_count, ": ", avro_strerror()));
      // The value frees what it owns; what is left was abandoned by the
      // failed read. A fresh value serves the next block.
      avro_value_decref(&impl_->row);
      for (void* leftover : allocations.live) std::free(leftover);
      tracked_row = nullptr;
      if (avro_generic_value_new(impl_->iface, &impl_->row) != 0) impl_->has_row = false;
      break;
    }
    tracked_row = nullptr;
    rows.AddRow();
    for (std::size_t k = 0; k < impl_->columns.size(); ++k) {
      avro_value_t cell;
      avro_value_get_by_index(&impl_->row, k, &cell, nullptr);
      if (!impl_->AddCell(impl_->columns[k], cell, rows)) {
        result = Malformed(impl_->error);
        break;
      }
    }
  }
  // Bytes after the rows: one more byte reads.
  if (result.IsEmpty() && !AtEndOfBlock(reader)) {
    result = Malformed(absl::StrCat("bytes after its ", row_count, " rows"));
  }
  avro_reader_free(reader);
  return result;
}

StatusRecordOr<ResultSet> AvroBlockDecoder::Decode(absl::string_view block,
                                                   std::int64_t row_count) {
  RowTable texts;
  StatusRecord record = DecodeTexts(block, row_count, texts);
  if (!record.IsEmpty()) return record;
  return ProcessResultSetRows(impl_->fields, texts);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
