// SQLGetData: argument and state checks, whole values, values in pieces
// (narrow, wide, binary), exact fits, SQL_NO_DATA once a value is
// delivered, and the reset when another column is read.
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_fields_io.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/guarded_buffer.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_tw_driver_testing::MakeRows;
using odbc_tw_driver_testing::MakeSchema;
using odbc_tw_driver_testing::RowTexts;
using testing::GuardedBuffer;
using testing::StatementFixture;

// The letters repeat with period 26, so a piece taken from a wrong offset nearly always shows
// different text: offset 0 starts at 'a', offset 39 at 'n' (39 % 26 = 13).
const std::string kHundred = [] {
  std::string text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}();

// Tests put a ready result straight into the statement, so no query runs, and then read cells
// through Get into a GuardedBuffer, which also receives the length the worker reports.
class GetDataTest : public StatementFixture {
 protected:
  // An open cursor over `rows`, positioned on the first row unless
  // `fetch` is false.
  void Install(const std::string& schema_text, const RowTexts& rows,
               bool fetch = true) {
    const tw::TableSchema schema = MakeSchema(schema_text);
    auto result = ProcessResultSetRows(schema.fields, MakeRows(schema, rows));
    ASSERT_TRUE(result.ok());
    DescribeColumns(schema_text);
    // The progress of a piecewise read lives in the result set, so replacing the whole object also
    // drops any value half read by an earlier call.
    statement().result_set = *result;
    // SQLGetDataInternal refuses a statement still in STMT_ALLOCATED with HY007, whatever rows it
    // holds.
    SetState(STMT_CURSOR_OPEN);
    if (fetch) {
      // This fetch also fills the columns bound at that moment, and a conversion warning there
      // turns its code into SQL_SUCCESS_WITH_INFO and fails the assertion. Tests that expect such
      // a warning, or that bind after installing, pass `fetch` as false and fetch themselves.
      ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
    }
  }
  SQLRETURN Get(SQLUSMALLINT column, SQLSMALLINT type, GuardedBuffer& out,
                SQLLEN buffer_length) {
    return SQLGetDataInternal(statement_handle(), column, type, out.data(),
                              buffer_length, out.length_indicator());
  }
  SQLRETURN Get(SQLUSMALLINT column, SQLSMALLINT type, GuardedBuffer& out) {
    return Get(column, type, out, static_cast<SQLLEN>(out.size()));
  }
  // A fresh cursor on one row holding `characters` letters.
  void SetUpStatement(std::size_t characters) {
    statement().result_set = ResultSet();
    // All letters are equal, so this helper suits checks of lengths and return codes, not of which
    // piece arrived.
    Install("a:STRING", {{std::string(characters, 'q')}});
  }
  // Reads up to the first zero byte, so it needs a terminated narrow value. It also leaves out
  // bytes of a longer earlier piece that remain behind the new terminator.
  static std::string Text(const GuardedBuffer& out) {
    return std::string(reinterpret_cast<const char*>(out.bytes()));
  }
};

TEST_F(GetDataTest, ArgumentAndStateChecks) {
  Install("a:STRING", {{"x"}});
  SQLCHAR text[8];
  SQLLEN length = 0;
  struct Case {
    SQLUSMALLINT column;
    SQLSMALLINT type;
    SQLPOINTER target;
    SQLLEN buffer_length;
    const char* state;
    const char* message;
  };
  // Each row has a single wrong argument, so the expected state doesn't depend on the order of the
  // worker's checks. Column 0 is refused because bookmarks are off; column 2 lies past the
  // one-column schema. SQL_C_DATE is the ODBC 2 code, which the type check rejects just like the
  // made-up 1234.
  const Case cases[] = {
      {0, SQL_C_CHAR, text, 8, "07009", "Invalid descriptor index"},
      {1, SQL_C_CHAR, nullptr, 8, "HY009", "Invalid use of null pointer"},
      {1, SQL_C_CHAR, text, -1, "HY090", "Invalid string or buffer length"},
      {1, 1234, text, 8, "HY003", "Program type out of range"},
      {1, SQL_C_DATE, text, 8, "HY003", "Program type out of range"},
      {2, SQL_C_CHAR, text, 8, "07009", "Invalid Column In Result Set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(SQLGetDataInternal(statement_handle(), c.column, c.type, c.target,
                                 c.buffer_length, &length),
              SQL_ERROR);
    EXPECT_EQ(StateOf(), c.state);
    EXPECT_EQ(MessageOf(), c.message);
  }
  // The result and its fetched row are still in place, so the state alone causes this refusal.
  SetState(STMT_ALLOCATED);
  EXPECT_EQ(SQLGetDataInternal(statement_handle(), 1, SQL_C_CHAR, text, 8,
                               &length),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY007");
}

TEST_F(GetDataTest, BeforeTheFirstFetchAndAfterTheLastRow) {
  // Without a fetch the cursor is still negative, which the worker reports as 24000 before it
  // looks at any cell.
  Install("a:STRING", {{"x"}}, /*fetch=*/false);
  GuardedBuffer out(8);
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_ERROR);
  EXPECT_EQ(StateOf(), "24000");
  EXPECT_EQ(MessageOf(),
            "Invalid cursor state - cursor is positioned before the start");
  EXPECT_TRUE(out.Untouched());
  // With one row, cursor 1 equals the row count. That is the end of the data and not an error, so
  // no diagnostic is added, and the 24000 record of the call before must be gone too.
  statement().result_set.cursor = 1;  // past the only row
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_NO_DATA);
  EXPECT_EQ(RecordCount(), 0u);
}

// 100 characters into 40 bytes: 39, 39 and 22, each truncated piece
// reporting what was left before it; then no data.
TEST_F(GetDataTest, NarrowPiecesThenNoData) {
  Install("a:STRING", {{kHundred}});
  GuardedBuffer out(40);
  // The attempt to convert straight into the buffer fails, since 100 + 1 bytes exceed 40. The
  // value is then converted whole into the result set's buffer, and this and the next two calls
  // copy from there.
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StateOf(), "01004");
  EXPECT_EQ(out.length(), 100);
  EXPECT_EQ(Text(out), kHundred.substr(0, 39));
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_SUCCESS_WITH_INFO);
  // 100 - 39 = 61 were left before this piece; 61 + 1 still exceeds 40, so it is truncated as
  // well.
  EXPECT_EQ(out.length(), 61);
  EXPECT_EQ(Text(out), kHundred.substr(39, 39));
  // The read offset is now 78, and the last 22 characters with their terminator fit, so the call
  // reports plain success and marks the value as delivered.
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_SUCCESS);
  EXPECT_EQ(out.length(), 22);
  EXPECT_EQ(Text(out), kHundred.substr(78));
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_NO_DATA);
  EXPECT_EQ(RecordCount(), 0u);
  EXPECT_TRUE(out.GuardsIntact());
}

TEST_F(GetDataTest, WidePiecesOfNineteenCharacters) {
  Install("a:STRING", {{kHundred}});
  GuardedBuffer out(40);
  std::u16string read;
  SQLRETURN code;
  int calls = 0;
  // A 40-byte buffer takes (40 / 2 - 1) * 2 = 38 bytes of text, 19 UTF-16 units, plus a two-byte
  // terminator. The loop ends on any other code, an error included, so the code is asserted after
  // it.
  while ((code = Get(1, SQL_C_WCHAR, out)) == SQL_SUCCESS_WITH_INFO) {
    EXPECT_EQ(out.length(), 2 * (100 - 19 * calls));  // bytes left
    EXPECT_EQ(out.WideText().size(), 19u);
    read += out.WideText();
    ++calls;
  }
  ASSERT_EQ(code, SQL_SUCCESS);
  // The value is 200 bytes long and five pieces of 38 take 190. Before the fifth piece 48 bytes
  // are left, which with the terminator still exceed 40.
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(out.length(), 10);  // the 5 characters left
  read += out.WideText();
  EXPECT_EQ(read, std::u16string(kHundred.begin(), kHundred.end()));
  EXPECT_TRUE(out.GuardsIntact());
}

TEST_F(GetDataTest, ExactFitsAndOneByteOver) {
  struct Case {
    std::size_t characters;
    SQLSMALLINT type;
    SQLLEN buffer;
    SQLRETURN first;
  };
  // The terminator decides the limit: 39 + 1 for narrow text, 19 * 2 + 2 for wide text and 40 + 0
  // for binary all come to exactly 40 bytes. One character more forces a second call.
  const Case cases[] = {
      {39, SQL_C_CHAR, 40, SQL_SUCCESS},
      {40, SQL_C_CHAR, 40, SQL_SUCCESS_WITH_INFO},
      {19, SQL_C_WCHAR, 40, SQL_SUCCESS},
      {20, SQL_C_WCHAR, 40, SQL_SUCCESS_WITH_INFO},
      {40, SQL_C_BINARY, 40, SQL_SUCCESS},
      {41, SQL_C_BINARY, 40, SQL_SUCCESS_WITH_INFO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    SetUpStatement(c.characters);
    GuardedBuffer out(static_cast<std::size_t>(c.buffer));
    EXPECT_EQ(Get(1, c.type, out), c.first);
    if (c.first == SQL_SUCCESS) {
      const SQLLEN unit = c.type == SQL_C_WCHAR ? 2 : 1;
      EXPECT_EQ(out.length(), static_cast<SQLLEN>(c.characters) * unit);
    } else {
      // The rest is a single character or byte: 40 narrow characters go out as 39 and 1, 20 wide
      // ones as 19 and 1, 41 bytes as 40 and 1.
      EXPECT_EQ(Get(1, c.type, out), SQL_SUCCESS);
    }
    // Text that fits is converted in place, while binary and split values pass through the result
    // set's buffer; both ways have to mark the value as delivered.
    EXPECT_EQ(Get(1, c.type, out), SQL_NO_DATA);
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST_F(GetDataTest, BinaryFormThatFitsComesWhole) {
  // 30 bytes: 40 characters of base64, more than the buffer.
  const std::string bytes(30, '\x7f');
  std::string base64;
  // Each group of four characters stands for three 0x7f bytes, so ten groups give the 30 bytes
  // expected below.
  for (int i = 0; i < 10; ++i) base64 += "f39/";
  Install("a:BYTES", {{base64}});
  GuardedBuffer out(32);
  // Whether the value fits is judged by its converted length, 30, and not by the 40 characters of
  // its text form.
  EXPECT_EQ(Get(1, SQL_C_BINARY, out), SQL_SUCCESS);
  EXPECT_EQ(out.length(), 30);
  EXPECT_EQ(out.Prefix(30), bytes);
  // Binary data gets no terminator, so even the byte right after the value must stay as it was.
  EXPECT_TRUE(out.UntouchedFrom(30));
}

TEST_F(GetDataTest, AnotherColumnResetsThePieces) {
  Install("a:STRING,b:STRING", {{kHundred, "second"}});
  GuardedBuffer out(11);
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Text(out), kHundred.substr(0, 10));
  // Reading column 2 discards the buffer and offset kept for column 1; only one column's progress
  // is held at a time.
  EXPECT_EQ(Get(2, SQL_C_CHAR, out), SQL_SUCCESS);
  EXPECT_EQ(Text(out), "second");
  // Back on column 1 the read starts over at the first character instead of going on at offset 10.
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Text(out), kHundred.substr(0, 10));
  // Ten narrow characters are already out, and the stored value is in narrow form, so asking for
  // the rest as wide text is refused.
  EXPECT_EQ(Get(1, SQL_C_WCHAR, out), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY000");
  EXPECT_EQ(MessageOf(),
            "Changing types between multipart SQLGetData() calls is not "
            "supported");
}

TEST_F(GetDataTest, NullCells) {
  Install("a:STRING,b:INT64",
          {{std::string(odbc_tw_driver_testing::kNullCell),
            std::string(odbc_tw_driver_testing::kNullCell)}});
  GuardedBuffer out(8);
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_SUCCESS);
  EXPECT_EQ(out.length(), SQL_NULL_DATA);
  // A NULL counts as delivered once its indicator has been written, so it isn't reported twice.
  EXPECT_EQ(Get(1, SQL_C_CHAR, out), SQL_NO_DATA);
  // NULL can only be reported through the indicator; without one the call fails with 22002.
  EXPECT_EQ(SQLGetDataInternal(statement_handle(), 2, SQL_C_SBIGINT, out.data(),
                               8, nullptr),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "22002");
  // Checked after the reads of both columns, so neither NULL wrote a data byte.
  EXPECT_TRUE(out.Untouched());
}

TEST_F(GetDataTest, DefaultAndArdTypes) {
  Install("a:INT64,b:INT64", {{"-5", "7"}});
  GuardedBuffer out(8);
  EXPECT_EQ(Get(1, SQL_C_DEFAULT, out), SQL_SUCCESS);
  EXPECT_EQ(out.As<SQLBIGINT>(), -5);
  EXPECT_EQ(out.length(), 8);
  EXPECT_EQ(Get(1, SQL_C_DEFAULT, out), SQL_NO_DATA);
  SQLINTEGER bound = 0;
  // The row was fetched before this binding, so `bound` isn't filled here. The binding only gives
  // the ARD record the type that SQL_ARD_TYPE looks up.
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 2, SQL_C_SLONG, &bound, 0,
                               nullptr),
            SQL_SUCCESS);
  // Four bytes, the size of SQLINTEGER: if the column were read as its default 8-byte integer, the
  // guards would show it.
  GuardedBuffer narrow(4);
  EXPECT_EQ(Get(2, SQL_ARD_TYPE, narrow), SQL_SUCCESS);
  EXPECT_EQ(narrow.As<SQLINTEGER>(), 7);
  EXPECT_TRUE(narrow.GuardsIntact());
}

// Values sent as text, read as SQL_C_BINARY: SQLGetData and a bound column
// of the same size give the same bytes, code and length, and the bytes are
// the value alone (nothing after them is touched): whole when they fit
// (exactly or with room to spare), else the whole buffer and the full
// length with "01004".
TEST_F(GetDataTest, BinaryReadsAgreeWithBoundColumns) {
  const std::string schema =
      "s:RECORD(name:STRING,tags:STRING:REPEATED),j:JSON,g:GEOGRAPHY,"
      "i:INTERVAL,r:RANGE,a:INT64:REPEATED,t:STRING";
  const RowTexts rows = {{"n;x|y", R"({"a":[1,2]})", "POINT(1 2)",
                          "1-2 3 4:5:6.5", "[2024-01-01, 2024-12-31)",
                          "1|2|3", "abc"}};
  for (SQLUSMALLINT column = 1; column <= 7; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    statement().result_set = ResultSet();
    Install(schema, rows);
    GuardedBuffer whole(200);
    ASSERT_EQ(Get(column, SQL_C_BINARY, whole), SQL_SUCCESS);
    const SQLLEN n = whole.length();
    // More than one byte is needed so that the `n - 1` buffer below isn't empty.
    ASSERT_GT(n, 1);
    const std::string value = whole.Prefix(static_cast<std::size_t>(n));
    // A STRUCT's text is wrapped and grows: its last byte is still there.
    if (column == 1) {
      EXPECT_EQ(value.substr(value.size() - 2), "}}");
    }
    for (const SQLLEN size : {n + 4, n, n - 1}) {
      SCOPED_TRACE("buffer of " + std::to_string(size));
      const bool fits = size >= n;
      statement().result_set = ResultSet();
      // The column has to be bound before the fetch, and with the short buffer that fetch returns
      // SQL_SUCCESS_WITH_INFO, which Install would reject.
      Install(schema, rows, /*fetch=*/false);
      GuardedBuffer bound(static_cast<std::size_t>(size));
      ASSERT_EQ(SQLBindColInternal(statement_handle(), column, SQL_C_BINARY,
                                   bound.data(), size,
                                   bound.length_indicator()),
                SQL_SUCCESS);
      EXPECT_EQ(SQLFetchInternal(statement_handle()),
                fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
      EXPECT_EQ(bound.length(), n);
      const std::size_t written = static_cast<std::size_t>(fits ? n : size);
      EXPECT_EQ(bound.Prefix(written), value.substr(0, written));
      EXPECT_TRUE(bound.UntouchedFrom(written));
      EXPECT_TRUE(bound.GuardsIntact());
      // A null target removes the binding. `bound` dies at the end of this iteration, and the
      // fetch for the next column would otherwise write into it.
      ASSERT_EQ(SQLBindColInternal(statement_handle(), column, SQL_C_BINARY,
                                   nullptr, 0, nullptr),
                SQL_SUCCESS);

      GuardedBuffer read(static_cast<std::size_t>(size));
      EXPECT_EQ(Get(column, SQL_C_BINARY, read),
                fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
      // The first piece reports what was left before it, which is the full length, the same as a
      // bound column reports.
      EXPECT_EQ(read.length(), n);
      EXPECT_EQ(read.Prefix(written), bound.Prefix(written));
      EXPECT_TRUE(read.UntouchedFrom(written));
      EXPECT_TRUE(read.GuardsIntact());
    }
  }
}

// SQL_ARD_TYPE reads SQL_C_NUMERIC in the ARD record's precision and scale,
// and so does SQL_C_NUMERIC named directly once they are set; without a
// record the value keeps its own.
TEST_F(GetDataTest, ArdTypeTakesTheRecordsPrecisionAndScale) {
  Install("x:FLOAT64,y:NUMERIC", {{"123.45", "2.675"}});
  DescriptorHandle* ard =
      statement().GetDescriptorHandle(kApplicationRowDescriptor);
  SQL_NUMERIC_STRUCT unused{};
  // The row is already fetched, so these records affect only the SQLGetData calls that follow;
  // nothing is written to `unused` yet.
  for (SQLSMALLINT column : {1, 2}) {
    ASSERT_EQ(SetDescRec(*ard, column, SQL_C_NUMERIC, 0, sizeof unused, 10, 2,
                         &unused, nullptr, nullptr),
              SQL_SUCCESS);
  }
  GuardedBuffer out(sizeof(SQL_NUMERIC_STRUCT));
  ASSERT_EQ(Get(1, SQL_ARD_TYPE, out), SQL_SUCCESS);
  auto numeric = out.As<SQL_NUMERIC_STRUCT>();
  EXPECT_EQ(numeric.precision, 10);
  EXPECT_EQ(numeric.scale, 2);
  // The magnitude is stored with its lowest byte first: 123.45 at scale 2 is 12345 = 57 + 256 *
  // 48.
  EXPECT_EQ(numeric.val[0] + 256 * numeric.val[1], 12345);

  // SQL_C_NUMERIC takes the record's shape too: 2.675 at scale 2.
  GuardedBuffer shaped(sizeof(SQL_NUMERIC_STRUCT));
  // Rounding 2.675 to two decimals gives 268 and loses a digit, hence the warning.
  ASSERT_EQ(Get(2, SQL_C_NUMERIC, shaped), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(shaped.As<SQL_NUMERIC_STRUCT>().scale, 2);
  EXPECT_EQ(shaped.As<SQL_NUMERIC_STRUCT>().val[0] +
                256 * shaped.As<SQL_NUMERIC_STRUCT>().val[1],
            268);
  // Without a record: its own shape.
  ard->UnbindAllDescriptorRecordsFrom(0);
  statement().result_set = ResultSet();
  Install("x:FLOAT64,y:NUMERIC", {{"123.45", "2.675"}});
  GuardedBuffer own(sizeof(SQL_NUMERIC_STRUCT));
  ASSERT_EQ(Get(2, SQL_C_NUMERIC, own), SQL_SUCCESS);
  EXPECT_EQ(own.As<SQL_NUMERIC_STRUCT>().scale, 3);

  // A scale of 1 rounds 2.675 to 2.7 and says so.
  ASSERT_EQ(SetDescRec(*ard, 2, SQL_C_NUMERIC, 0, sizeof unused, 10, 1,
                       &unused, nullptr, nullptr),
            SQL_SUCCESS);
  statement().result_set = ResultSet();
  Install("x:FLOAT64,y:NUMERIC", {{"123.45", "2.675"}}, /*fetch=*/false);
  // The bound copy of the row rounds as well.
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS_WITH_INFO);
  GuardedBuffer rounded(sizeof(SQL_NUMERIC_STRUCT));
  EXPECT_EQ(Get(2, SQL_ARD_TYPE, rounded), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(rounded.As<SQL_NUMERIC_STRUCT>().val[0], 27);
}

// A bound SQL_C_NUMERIC column takes the precision and scale the
// application set after binding; binding again resets them.
TEST_F(GetDataTest, BoundNumericTakesTheScaleSetAfterBinding) {
  SQL_NUMERIC_STRUCT numeric{};
  SQLLEN length = 0;
  DescriptorHandle* ard =
      statement().GetDescriptorHandle(kApplicationRowDescriptor);
  // `numeric` and `length` are declared outside the lambda because the binding keeps pointing at
  // them after it returns.
  const auto fetch = [&](bool set_scale) {
    statement().result_set = ResultSet();
    Install("x:FLOAT64", {{"123.45"}}, /*fetch=*/false);
    // Binding comes before the scale is set, since it resets the record: the second run gets scale
    // 0 although the first one left 2.
    EXPECT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_NUMERIC,
                                 &numeric, sizeof numeric, &length),
              SQL_SUCCESS);
    if (set_scale) {
      // For integer fields the descriptor call takes the number itself in the pointer argument,
      // not an address.
      EXPECT_TRUE(SetDescField(*ard, 1, SQL_DESC_PRECISION,
                               reinterpret_cast<SQLPOINTER>(10), 0)
                      .IsEmpty());
      EXPECT_TRUE(SetDescField(*ard, 1, SQL_DESC_SCALE,
                               reinterpret_cast<SQLPOINTER>(2), 0)
                      .IsEmpty());
    }
    return SQLFetchInternal(statement_handle());
  };
  ASSERT_EQ(fetch(true), SQL_SUCCESS);
  EXPECT_EQ(numeric.scale, 2);
  EXPECT_EQ(numeric.val[0] + 256 * numeric.val[1], 12345);
  // Scale 0 drops the fraction, and says so.
  ASSERT_EQ(fetch(false), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(numeric.scale, 0);
  EXPECT_EQ(numeric.val[0], 123);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
