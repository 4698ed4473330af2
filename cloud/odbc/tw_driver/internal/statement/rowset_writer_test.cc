// A bound row is written as the converters write each of its cells: every
// pair of cell type and C type the fetch writes directly, over values that
// fit and values that do not (cut text, numbers out of range, malformed
// cells, texts that are no number), gives the same bytes in the bound
// element, the same indicator and octet length (shared or apart) and the
// same diagnostic as the converter of the cell through its own buffer, at
// column-wise and row-wise addresses with a bind offset.
#include "cloud/odbc/tw_driver/internal/statement/rowset_writer.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Both paths start from buffers filled with this byte, so a byte that one path writes and the
// other leaves shows up when the whole buffers are compared.
constexpr unsigned char kUntouched = 0xA5;
// Differs from a real length, which is not negative, and from SQL_NULL_DATA (-1), so a length that
// was never written can be told from one that was.
constexpr SQLLEN kUntouchedLength = -777;
// Sizes the buffers; the tests may pass row indexes 0 to 2 and no higher.
constexpr SQLULEN kRows = 3;

// The type of `value` decides which C++ type the cell holds, so integer cells name it outright: a
// bare 42 would be stored as an int, not as the 8-byte integer of an INT64 column.
template <typename T>
DSValue Object(const T& value) {
  return DSValue::FromObject(value);
}
DSValue Text(absl::string_view text) { return DSValue::FromText(text); }

// One cell, the column type it is read as and the C type it is fetched into. The cell may hold
// something other than what `type` calls for; that is how the malformed cases are made.
struct Case {
  const char* name;
  DSType type;
  SQLSMALLINT c_type;
  DSValue cell;
  // The record's octet length (the element size of char targets).
  SQLLEN buffer_length = 0;
};

// Gives inputs only, with no expected output: what counts as right is whatever the converter does
// with the same cell. A new pair or edge case needs just one more entry here, and both the
// column-wise and the row-wise test pick it up.
std::vector<Case> Cases() {
  // Also serves as the malformed timestamp cell, being a date structure in a TIMESTAMP column.
  const SQL_DATE_STRUCT date{2024, 2, 29};
  const SQL_TIMESTAMP_STRUCT stamp{1999, 12, 31, 23, 59, 58, 999999};
  const SQL_TIMESTAMP_STRUCT whole{1970, 1, 1, 0, 0, 0, 0};
  // As a double this value is inexact, since 2^63 - 1 needs 63 significant bits and a double has
  // 53. The same holds for (1LL << 53) + 1 below: 9007199254740993 lies halfway between two
  // doubles.
  const std::int64_t int_max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t int_min = std::numeric_limits<std::int64_t>::min();
  // Fixed-size targets leave the length at 0. For char targets it is chosen around the text:
  // "hello" needs 6 bytes with its terminator, so 6 fits, 5 lacks just the terminator and 3 cuts
  // the text. In "h\xC3\xA9llo" with 3 bytes, two bytes of text would end between the two bytes of
  // one UTF-8 character. Texts with a zero byte pass their size explicitly, because a plain
  // literal would end at that byte.
  std::vector<Case> cases = {
      {"int64 sbigint", DSType::kInt64, SQL_C_SBIGINT, Object<std::int64_t>(42)},
      {"int64 sbigint max", DSType::kInt64, SQL_C_SBIGINT, Object(int_max)},
      {"int64 sbigint min", DSType::kInt64, SQL_C_SBIGINT, Object(int_min)},
      {"int64 sbigint short", DSType::kInt64, SQL_C_SBIGINT,
       Object<std::int32_t>(1)},
      {"int64 slong", DSType::kInt64, SQL_C_SLONG, Object<std::int64_t>(-5)},
      {"int64 long top", DSType::kInt64, SQL_C_LONG,
       Object<std::int64_t>(2147483647)},
      {"int64 long bottom", DSType::kInt64, SQL_C_LONG,
       Object<std::int64_t>(-2147483648LL)},
      {"int64 long above", DSType::kInt64, SQL_C_LONG,
       Object<std::int64_t>(2147483648LL)},
      {"int64 slong below", DSType::kInt64, SQL_C_SLONG,
       Object<std::int64_t>(-2147483649LL)},
      {"int64 double", DSType::kInt64, SQL_C_DOUBLE,
       Object<std::int64_t>((1LL << 53) + 1)},
      {"int64 double max", DSType::kInt64, SQL_C_DOUBLE, Object(int_max)},
      {"float64 double", DSType::kFloat64, SQL_C_DOUBLE, Object(0.1)},
      {"float64 double negative zero", DSType::kFloat64, SQL_C_DOUBLE,
       Object(-0.0)},
      {"float64 double infinity", DSType::kFloat64, SQL_C_DOUBLE,
       Object(std::numeric_limits<double>::infinity())},
      {"float64 double malformed", DSType::kFloat64, SQL_C_DOUBLE,
       Text("0.5")},
      {"string fits", DSType::kString, SQL_C_CHAR, Text("hello"), 6},
      {"string exactly without terminator", DSType::kString, SQL_C_CHAR,
       Text("hello"), 5},
      {"string cut", DSType::kString, SQL_C_CHAR, Text("hello"), 3},
      {"string cut before a character", DSType::kString, SQL_C_CHAR,
       Text("h\xC3\xA9llo"), 3},
      {"string empty", DSType::kString, SQL_C_CHAR, Text(""), 1},
      {"string empty no room", DSType::kString, SQL_C_CHAR, Text(""), 0},
      {"string negative length", DSType::kString, SQL_C_CHAR, Text("a"), -1},
      {"string zero byte", DSType::kString, SQL_C_CHAR,
       Text(absl::string_view("a\0b", 3)), 8},
      {"date", DSType::kDate, SQL_C_TYPE_DATE, Object(date)},
      {"date malformed", DSType::kDate, SQL_C_TYPE_DATE, Text("2024-02-29")},
      {"timestamp", DSType::kTimestamp, SQL_C_TYPE_TIMESTAMP, Object(stamp)},
      {"timestamp epoch", DSType::kTimestamp, SQL_C_TYPE_TIMESTAMP,
       Object(whole)},
      {"timestamp malformed", DSType::kTimestamp, SQL_C_TYPE_TIMESTAMP,
       Object(date)},
      {"datetime", DSType::kDatetime, SQL_C_TYPE_TIMESTAMP, Object(stamp)},
      {"bool true", DSType::kBool, SQL_C_BIT, Text("true")},
      {"bool false", DSType::kBool, SQL_C_BIT, Text("false")},
      {"bool zero", DSType::kBool, SQL_C_BIT, Text("0")},
      {"bool one", DSType::kBool, SQL_C_BIT, Text("1")},
      {"bool empty", DSType::kBool, SQL_C_BIT, Text("")},
      {"bool negative length", DSType::kBool, SQL_C_BIT, Text("true"), -1},
      {"numeric fits", DSType::kNumeric, SQL_C_CHAR, Text("123.45"), 32},
      {"numeric negative", DSType::kNumeric, SQL_C_CHAR, Text("-0.50"), 32},
      {"numeric integer", DSType::kNumeric, SQL_C_CHAR, Text("7"), 2},
      {"numeric widest", DSType::kNumeric, SQL_C_CHAR,
       Text("-9999999999999999999999999999.999999999"), 48},
      {"numeric cut in fraction", DSType::kNumeric, SQL_C_CHAR,
       Text("123.45"), 5},
      {"numeric whole part only", DSType::kNumeric, SQL_C_CHAR,
       Text("123.45"), 4},
      {"numeric too narrow", DSType::kNumeric, SQL_C_CHAR, Text("123.45"), 3},
      {"numeric exponent", DSType::kNumeric, SQL_C_CHAR, Text("1.5E3"), 32},
      {"numeric plus", DSType::kNumeric, SQL_C_CHAR, Text("+1.5"), 32},
      {"numeric blank", DSType::kNumeric, SQL_C_CHAR, Text(" 1.5"), 32},
      {"numeric bare point", DSType::kNumeric, SQL_C_CHAR, Text("1."), 32},
      {"numeric leading point", DSType::kNumeric, SQL_C_CHAR, Text(".5"), 32},
      {"numeric no number", DSType::kNumeric, SQL_C_CHAR, Text("abc"), 32},
      {"numeric empty", DSType::kNumeric, SQL_C_CHAR, Text(""), 32},
      {"numeric zero byte", DSType::kNumeric, SQL_C_CHAR,
       Text(absl::string_view("1.5\0", 4)), 32},
      {"numeric negative length", DSType::kNumeric, SQL_C_CHAR, Text("1"),
       -1},
      {"bignumeric", DSType::kBigNumeric, SQL_C_CHAR,
       Text("578960446186580977117854925043439539266.3499233282028201972"
            "7070"),
       80},
      {"bignumeric cut", DSType::kBigNumeric, SQL_C_CHAR,
       Text("5789604461865809771178549250434395392663.5"), 41},
      // Pairs without a direct writer keep their converters.
      {"int64 char", DSType::kInt64, SQL_C_CHAR, Object<std::int64_t>(-12),
       8},
      {"string wide", DSType::kString, SQL_C_WCHAR, Text("abc"), 16},
      {"date char", DSType::kDate, SQL_C_CHAR, Object(date), 11},
  };
  // Nulls go to a fixed-size, a char and a bit target. Under the length bindings without an
  // indicator there is nowhere to report the null, and the two paths have to agree on that too.
  DSValue null_cell = DSValue::Null();
  cases.push_back({"null int64", DSType::kInt64, SQL_C_SBIGINT, null_cell});
  cases.push_back({"null string", DSType::kString, SQL_C_CHAR, null_cell, 8});
  cases.push_back({"null bool", DSType::kBool, SQL_C_BIT, null_cell});
  return cases;
}

// How the lengths are bound.
enum class Lengths { kShared, kApart, kIndicatorOnly, kOctetOnly, kNone };

// Holds the whole buffers and not just the target element, so a write into a neighbouring row or
// past the end also makes two outcomes differ.
struct Outcome {
  std::vector<unsigned char> data;
  std::vector<SQLLEN> indicators;
  std::vector<SQLLEN> octet_lengths;
  std::string sql_state;
  std::string message;
};

// A one-column binding of a case with its own buffers: `kRows` elements
// column-wise, or `kRows` row structures of `row_size` bytes (data first,
// the two lengths after) row-wise, with `offset` bytes of bind offset.
class Binding {
 public:
  // The record is left pointing into this object's own vectors, so use a Binding where it was
  // built: a copy's record would still point at the buffers of the original. The vectors must not
  // be resized after this either.
  Binding(const Case& c, Lengths lengths, SQLULEN row_size, SQLLEN offset)
      : row_size_(row_size) {
    // Distance from one row's data to the next. Column-wise it is the size of one element, 8 bytes
    // for SQL_C_SBIGINT; row-wise it is the size of the caller's structure, whatever the C type.
    stride_ = row_size == SQL_BIND_BY_COLUMN
                  ? GetCTypeOctetLength(c.c_type, c.buffer_length)
                  : static_cast<SQLLEN>(row_size);
    // Room for the offset, three rows and 64 spare bytes that catch an overrun. Row-wise with
    // 104-byte rows and offset 8 this gives 8 + 3 * 104 + 64 = 384. A negative stride counts as 0,
    // since casting it to size_t would ask for a huge buffer.
    const std::size_t span =
        static_cast<std::size_t>(offset) +
        static_cast<std::size_t>(stride_ > 0 ? stride_ : 0) * kRows + 64;
    data_.assign(span, kUntouched);
    // Here `span` counts SQLLEN elements, not bytes, which is more than the rows need: row 2 with
    // an offset of 8 bytes lands on element 3.
    indicators_.assign(span, kUntouchedLength);
    octet_lengths_.assign(span, kUntouchedLength);
    record_.concise_type = c.c_type;
    record_.type = c.c_type;
    record_.octet_length = c.buffer_length;
    // The base address, without the bind offset. The row writer finds the offset through the
    // descriptor header, and the converter path adds it to the offsets it passes; adding it here
    // as well would count it twice.
    record_.data_ptr = data_.data();
    SQLLEN* indicators = indicators_.data();
    SQLLEN* octets = octet_lengths_.data();
    if (row_size != SQL_BIND_BY_COLUMN) {
      // Row-wise, the lengths lie in the same structure, beyond the data
      // span: address them in bytes from the data.
      indicators = reinterpret_cast<SQLLEN*>(data_.data() + 24);
      // With offset 8, the octet length of row 2 lies at byte 32 + 8 + 2 * 104 = 248 of the 384.
      // The offsets 24 and 32, the bind offset 8 and the row size 104 are multiples of 8, which
      // keeps each SQLLEN aligned.
      octets = reinterpret_cast<SQLLEN*>(data_.data() + 32);
    }
    // A pointer not assigned here keeps the record's default, which is how the partly bound and
    // unbound forms are made.
    switch (lengths) {
      case Lengths::kShared:
        // The form SQLBindCol gives, where one application variable serves as both indicator and
        // length.
        record_.indicator_ptr = record_.octet_length_ptr = indicators;
        break;
      case Lengths::kApart:
        record_.indicator_ptr = indicators;
        record_.octet_length_ptr = octets;
        break;
      case Lengths::kIndicatorOnly:
        record_.indicator_ptr = indicators;
        break;
      case Lengths::kOctetOnly:
        record_.octet_length_ptr = octets;
        break;
      case Lengths::kNone:
        break;
    }
  }

  const DescriptorRecord& record() const { return record_; }
  SQLLEN stride() const { return stride_; }
  // Lengths do not step like the data when bound column-wise: they form an SQLLEN array of their
  // own even if the elements are 3-byte strings. Row-wise they sit in the structure and step with
  // it.
  SQLLEN LengthStride() const {
    return row_size_ == SQL_BIND_BY_COLUMN ? static_cast<SQLLEN>(sizeof(SQLLEN))
                                           : static_cast<SQLLEN>(row_size_);
  }

  // Copies the buffers, so the outcome outlives the binding. Row-wise the two length vectors still
  // hold only their fill, and the lengths written are compared as part of `data`.
  Outcome Result(const StatusRecord& record) const {
    Outcome out;
    out.data = data_;
    out.indicators = indicators_;
    out.octet_lengths = octet_lengths_;
    out.sql_state = record.sql_state;
    out.message = record.message;
    return out;
  }

 private:
  SQLULEN row_size_;
  SQLLEN stride_ = 0;
  // Points into the vectors declared below it.
  DescriptorRecord record_;
  // Row-wise, the whole structures (lengths included) live in `data_`.
  std::vector<unsigned char> data_;
  std::vector<SQLLEN> indicators_;
  std::vector<SQLLEN> octet_lengths_;
};

// The cell through the fetch's row writer, as row `index` of the rowset.
Outcome ThroughRowWriter(const Case& c, Lengths lengths, SQLULEN row_size,
                         SQLLEN offset, SQLULEN index,
                         std::vector<StatusRecord>& warnings) {
  // A fresh binding for each path: both begin with the same fill, and neither sees what the other
  // wrote.
  Binding binding(c, lengths, row_size, offset);
  DescriptorHandle ard(kApplicationRowDescriptor, nullptr);
  DescriptorHandle ird(kImplementationRowDescriptor, nullptr);
  ard.header.bind_type = row_size;
  // The header keeps the address of this variable, so it has to live until WriteDSRow has
  // returned.
  SQLLEN bind_offset = offset;
  ard.header.bind_offset_ptr = &bind_offset;
  // Records count from 1 while schema positions count from 0, so record 1 is bound to the column
  // at position 0.
  ard.SetDescriptorRecord(1, binding.record());
  DSRowTable rows;
  rows.push_back(DSRow{c.cell});
  const std::vector<ColumnSchema> schema = {ColumnSchema{0, c.type, false}};
  StatusRecord record =
      WriteDSRow(rows[0], schema, ard, ird, index, warnings);
  // Diagnostics of the row writer carry the row and column; the
  // converter's do not.
  if (!record.IsEmpty()) {
    // Row numbers in diagnostics count from 1: rowset index 2 is reported as row 3.
    EXPECT_EQ(record.row_number, static_cast<std::int32_t>(index + 1));
    EXPECT_EQ(record.column_number, 1);
  }
  if (!warnings.empty()) {
    EXPECT_EQ(warnings[0].row_number, static_cast<std::int32_t>(index + 1));
    EXPECT_EQ(warnings[0].column_number, 1);
    // A cut value is reported through `warnings` and not through the returned record, while the
    // converter returns its record directly. Taking the first warning gives both paths one record
    // to compare. The caller must therefore pass an empty vector, or an older warning would be
    // taken for this cell's.
    record = warnings[0];
  }
  return binding.Result(record);
}

// The cell through its converter, at the same addresses.
Outcome ThroughConverter(const Case& c, Lengths lengths, SQLULEN row_size,
                         SQLLEN offset, SQLULEN index) {
  Binding binding(c, lengths, row_size, offset);
  const auto i = static_cast<SQLLEN>(index);
  // Works out by hand the addresses the row writer has to reach by itself. Column-wise for an
  // 8-byte integer, row 2 with offset 8, both data and length lie 2 * 8 + 8 = 24 bytes from their
  // bases; row-wise with 104-byte rows both lie 2 * 104 + 8 = 216 bytes on. The bind offset
  // applies to the lengths as well as to the data.
  const StatusRecord record = WriteToApplicationBuffer(
      c.cell, c.type, binding.record(), c.c_type, i * binding.stride() + offset,
      i * binding.LengthStride() + offset);
  return binding.Result(record);
}

// Checks agreement only, not which bytes are right; CellsThatFitLeaveNoWarning compares with
// literal values.
void ExpectSame(const Outcome& row_writer, const Outcome& converter) {
  EXPECT_EQ(row_writer.sql_state, converter.sql_state);
  EXPECT_EQ(row_writer.message, converter.message);
  EXPECT_EQ(row_writer.data, converter.data);
  EXPECT_EQ(row_writer.indicators, converter.indicators);
  EXPECT_EQ(row_writer.octet_lengths, converter.octet_lengths);
}

// Runs each case under the five length bindings, at the first and the last row, with and without a
// bind offset. Row 2 makes a wrong stride visible, which row 0 cannot do because it multiplies the
// stride by zero.
TEST(RowWriterTest, ColumnWiseCellsAsTheirConvertersWriteThem) {
  for (const Case& c : Cases()) {
    for (Lengths lengths : {Lengths::kShared, Lengths::kApart,
                            Lengths::kIndicatorOnly, Lengths::kOctetOnly,
                            Lengths::kNone}) {
      for (SQLULEN index : {SQLULEN{0}, SQLULEN{2}}) {
        // A negative element size leaves only the first element.
        if (index > 0 && c.buffer_length < 0) continue;
        for (SQLLEN offset : {SQLLEN{0}, SQLLEN{8}}) {
          SCOPED_TRACE(::testing::Message()
                       << c.name << ", lengths " << static_cast<int>(lengths)
                       << ", row " << index << ", offset " << offset);
          // New for each cell, as ThroughRowWriter reads the first entry as this cell's
          // diagnostic.
          std::vector<StatusRecord> warnings;
          ExpectSame(ThroughRowWriter(c, lengths, SQL_BIND_BY_COLUMN, offset,
                                      index, warnings),
                     ThroughConverter(c, lengths, SQL_BIND_BY_COLUMN, offset,
                                      index));
        }
      }
    }
  }
}

TEST(RowWriterTest, RowWiseCellsAsTheirConvertersWriteThem) {
  // Data at the start of a 104-byte structure, the indicator at byte 24 and
  // the octet length at byte 32: char elements up to 24 bytes.
  constexpr SQLULEN kRowSize = 104;
  for (const Case& c : Cases()) {
    // A longer element would run into the indicator at byte 24, so the cases with 32 bytes or more
    // are left to the column-wise test. Negative lengths are skipped here for every row.
    if (c.buffer_length > 24 || c.buffer_length < 0) continue;
    for (Lengths lengths : {Lengths::kShared, Lengths::kApart}) {
      for (SQLULEN index : {SQLULEN{0}, SQLULEN{1}, SQLULEN{2}}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", lengths "
                                          << static_cast<int>(lengths)
                                          << ", row " << index);
        std::vector<StatusRecord> warnings;
        ExpectSame(
            ThroughRowWriter(c, lengths, kRowSize, 8, index, warnings),
            ThroughConverter(c, lengths, kRowSize, 8, index));
      }
    }
  }
}

// Pins literal results, so that the comparison tests do not rest on the converter alone.
TEST(RowWriterTest, CellsThatFitLeaveNoWarning) {
  std::vector<StatusRecord> warnings;
  // Three characters and the terminator fill the 4 bytes exactly.
  const Case fits{"fits", DSType::kString, SQL_C_CHAR, Text("abc"), 4};
  const Outcome written = ThroughRowWriter(fits, Lengths::kShared,
                                           SQL_BIND_BY_COLUMN, 0, 1, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(written.sql_state, "");
  // Row 1 begins one 4-byte element into the buffer.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data.data()) + 4),
            "abc");
  // The length leaves out the terminator.
  EXPECT_EQ(written.indicators[1], 3);

  const Case cut{"cut", DSType::kString, SQL_C_CHAR, Text("abcd"), 4};
  // "abcd" needs 5 bytes and gets 4, so it is cut with state 01004. The indicator still gives the
  // full length, 4, from which an application can tell how much it needs. The warnings vector can
  // be used again because the first write left it empty.
  const Outcome truncated = ThroughRowWriter(
      cut, Lengths::kShared, SQL_BIND_BY_COLUMN, 0, 0, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(truncated.sql_state, "01004");
  EXPECT_EQ(truncated.indicators[0], 4);
}

// Two columns are bound but the row holds one cell. The write fails at the second column, after
// the first has been written, so a failed row may leave part of its values in the application's
// buffers.
TEST(RowWriterTest, AMissingCellStopsTheRow) {
  DescriptorHandle ard(kApplicationRowDescriptor, nullptr);
  DescriptorHandle ird(kImplementationRowDescriptor, nullptr);
  SQLBIGINT values[2] = {0, 0};
  SQLLEN lengths[2] = {0, 0};
  for (SQLSMALLINT n : {1, 2}) {
    DescriptorRecord& record = ard.GetOrCreateRecord(n);
    record.concise_type = SQL_C_SBIGINT;
    record.data_ptr = &values[n - 1];
    record.indicator_ptr = record.octet_length_ptr = &lengths[n - 1];
  }
  DSRowTable rows;
  rows.push_back(DSRow{DSValue::FromObject<std::int64_t>(9)});
  const std::vector<ColumnSchema> schema = {
      ColumnSchema{0, DSType::kInt64, false},
      ColumnSchema{1, DSType::kInt64, false}};
  std::vector<StatusRecord> warnings;
  const StatusRecord record = WriteDSRow(rows[0], schema, ard, ird, 0, warnings);
  EXPECT_EQ(record.sql_state, "HY000");
  EXPECT_EQ(record.message, "Row has fewer cells than the result has columns");
  EXPECT_EQ(values[0], 9);
  EXPECT_EQ(lengths[0], 8);
}

// Columns 2 and 4 of five bound (and a record beyond the result): each
// bound column gets its own cell whatever order the result lists its
// columns in, and the others are left alone.
TEST(RowWriterTest, EachBoundColumnGetsItsCellInAnyColumnOrder) {
  // Each list gives the schema's order as positions in the row; the cells themselves stay in
  // position order.
  const std::vector<std::vector<std::int32_t>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {3, 4, 0, 1, 2}};
  for (const auto& order : orders) {
    // The orders begin with different positions, so the first one is enough to identify a failing
    // order.
    SCOPED_TRACE(::testing::Message() << "first column " << order[0]);
    DescriptorHandle ard(kApplicationRowDescriptor, nullptr);
    DescriptorHandle ird(kImplementationRowDescriptor, nullptr);
    SQLBIGINT values[7] = {-1, -1, -1, -1, -1, -1, -1};
    SQLLEN lengths[7] = {0, 0, 0, 0, 0, 0, 0};
    // Record 7 lies beyond the five result columns and has to be passed over without an error or a
    // write.
    for (SQLSMALLINT n : {2, 4, 7}) {
      DescriptorRecord& record = ard.GetOrCreateRecord(n);
      record.concise_type = SQL_C_SBIGINT;
      record.data_ptr = &values[n - 1];
      record.indicator_ptr = record.octet_length_ptr = &lengths[n - 1];
    }
    DSRow row;
    for (std::int64_t v = 0; v < 5; ++v) {
      // The cell at position v holds 100 + v, so the value shows which cell was taken: column 2
      // must receive 101 and column 4 must receive 103, under each order.
      row.push_back(DSValue::FromObject<std::int64_t>(100 + v));
    }
    DSRowTable rows;
    rows.push_back(row);
    std::vector<ColumnSchema> schema;
    for (std::int32_t position : order) {
      schema.push_back(ColumnSchema{position, DSType::kInt64, false});
    }
    std::vector<StatusRecord> warnings;
    EXPECT_TRUE(WriteDSRow(rows[0], schema, ard, ird, 0, warnings).IsEmpty());
    EXPECT_THAT(values, ::testing::ElementsAre(-1, 101, -1, 103, -1, -1, -1));
    EXPECT_THAT(lengths, ::testing::ElementsAre(0, 8, 0, 8, 0, 0, 0));
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
