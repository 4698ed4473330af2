/*
 * Pins how a descriptor record derives, accepts and refuses its fields. The table-driven tests
 * build a fresh record for each row, call the setters or fill the fields directly, and compare the
 * record with the row. The type setters also take a descriptor kind, because one type can give
 * different lengths and scales, or a refusal, on different kinds. `ConsistencyCheck` ties the
 * tests together: it must accept whatever the type setters produce, and `SetDataPointer` refuses a
 * record that fails it. A returned status is empty on success and otherwise carries the expected
 * SQLSTATE.
 */
#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_record.h"

#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Passed as the `kind` argument of the setters. The rows below accept SQL_C_DEFAULT for kExplicit,
// kArd and kApd and refuse it for kIpd and kIrd.
constexpr int kExplicit = 0, kIrd = 1, kIpd = 2, kArd = 3, kApd = 4;

TEST(DescriptorRecordTest, NewRecordDefaults) {
  DescriptorRecord r;
  EXPECT_EQ(r.concise_type, SQL_C_DEFAULT);
  EXPECT_EQ(r.type, SQL_C_DEFAULT);
  EXPECT_EQ(r.display_size, 16384);
  EXPECT_EQ(r.nullable, SQL_NULLABLE);
  EXPECT_EQ(r.searchable, SQL_PRED_SEARCHABLE);
  EXPECT_EQ(r.unsigned_, SQL_TRUE);
  EXPECT_EQ(r.case_sensitive, SQL_TRUE);
  EXPECT_EQ(r.parameter_type, SQL_PARAM_INPUT);
  EXPECT_EQ(r.datetime_interval_precision, 2);
  // A record nobody has filled in must already be consistent, or binding a data pointer to a new
  // record would be refused.
  EXPECT_TRUE(r.ConsistencyCheck().IsEmpty());
}

// The type fields a concise type (or SQL_DESC_TYPE) implies, per kind.
struct TypeCase {
  const char* name;
  SQLSMALLINT concise;
  int kind;
  SQLSMALLINT code_before;  // for SetType: the code already in the record
  bool set_type;            // SetType instead of SetConciseType
  const char* state;        // "" on success
  // Expected values after a successful call. Rows that expect a refusal stop at `state` and leave
  // these at zero, where they are not compared.
  SQLSMALLINT type = 0, concise_after = 0, code = 0, precision = 0, scale = 0;
  SQLULEN length = 0;
  SQLINTEGER interval_precision = 0;
};

// SetConciseType splits a concise type into type and code; SetType goes the other way and combines
// the type with the code already in the record. For example SQL_DATETIME with code 2 gives concise
// type 92 (SQL_C_TYPE_TIME), and SQL_INTERVAL with code 12 gives 112.
TEST(DescriptorRecordTest, ConciseTypeAndTypeSetEveryTypeField) {
  // Lengths of date and interval types count characters on the IRD and IPD: a timestamp has 19 up
  // to the seconds, a point and 6 digits, so 26; day to second has 2 + 1 + 8 + 7 = 18. The ARD and
  // APD rows of these types expect length 0.
  const TypeCase cases[] = {
      {"timestamp ARD", SQL_TYPE_TIMESTAMP, kArd, 0, false, "", SQL_DATETIME,
       SQL_C_TYPE_TIMESTAMP, SQL_CODE_TIMESTAMP, 6, 6, 0, 0},
      {"timestamp IRD", SQL_TYPE_TIMESTAMP, kIrd, 0, false, "", SQL_DATETIME,
       SQL_TYPE_TIMESTAMP, SQL_CODE_TIMESTAMP, 6, 6, 26, 0},
      {"timestamp IPD", SQL_TYPE_TIMESTAMP, kIpd, 0, false, "", SQL_DATETIME,
       SQL_TYPE_TIMESTAMP, SQL_CODE_TIMESTAMP, 6, 0, 26, 0},
      {"date IPD", SQL_TYPE_DATE, kIpd, 0, false, "", SQL_DATETIME,
       SQL_TYPE_DATE, SQL_CODE_DATE, 0, 0, 10, 0},
      {"day to second IRD", SQL_INTERVAL_DAY_TO_SECOND, kIrd, 0, false, "",
       SQL_INTERVAL, SQL_INTERVAL_DAY_TO_SECOND, SQL_CODE_DAY_TO_SECOND, 6, 6,
       18, 2},
      {"year APD", SQL_C_INTERVAL_YEAR, kApd, 0, false, "", SQL_INTERVAL,
       SQL_C_INTERVAL_YEAR, SQL_CODE_YEAR, 0, 0, 0, 2},
      {"numeric C", SQL_C_NUMERIC, kExplicit, 0, false, "", SQL_C_NUMERIC,
       SQL_C_NUMERIC, 0, 38, 0, 38, 0},
      {"double C", SQL_C_DOUBLE, kArd, 0, false, "", SQL_C_DOUBLE,
       SQL_C_DOUBLE, 0, 53, 0, 53, 0},
      {"bigint IPD", SQL_BIGINT, kIpd, 0, false, "", SQL_BIGINT, SQL_BIGINT, 0,
       0, 0, 19, 0},
      {"numeric SQL", SQL_NUMERIC, kIrd, 0, false, "", SQL_NUMERIC,
       SQL_NUMERIC, 0, 38, 0, 38, 0},
      {"bigint is no C type", SQL_BIGINT, kApd, 0, false, "HY021"},
      {"default on ARD", SQL_C_DEFAULT, kArd, 0, false, "", SQL_C_DEFAULT,
       SQL_C_DEFAULT, 0, 0, 0, 0, 0},
      {"default on explicit", SQL_C_DEFAULT, kExplicit, 0, false, "",
       SQL_C_DEFAULT, SQL_C_DEFAULT, 0, 0, 0, 0, 0},
      {"default on IPD", SQL_C_DEFAULT, kIpd, 0, false, "HY021"},
      {"default on IRD", SQL_C_DEFAULT, kIrd, 0, false, "HY021"},
      {"type datetime without code", SQL_DATETIME, kArd, 0, true, "HY021"},
      {"type datetime code 2", SQL_DATETIME, kArd, SQL_CODE_TIME, true, "",
       SQL_DATETIME, SQL_C_TYPE_TIME, SQL_CODE_TIME, 0, 0, 0, 0},
      {"type datetime code 4", SQL_DATETIME, kIpd, 4, true, "HY021"},
      {"type interval code 12", SQL_INTERVAL, kIpd, 12, true, "", SQL_INTERVAL,
       SQL_INTERVAL_HOUR_TO_SECOND, 12, 6, 6, 15, 2},
      {"type interval code 0", SQL_INTERVAL, kIrd, 0, true, "HY021"},
      {"type default on APD", SQL_C_DEFAULT, kApd, 0, true, "", SQL_C_DEFAULT,
       SQL_C_DEFAULT, 0, 0, 0, 0, 0},
      {"type char IRD", SQL_CHAR, kIrd, 0, true, "", SQL_CHAR, SQL_CHAR, 0, 0,
       0, 1, 0},
      {"type 0 IRD", 0, kIrd, 0, true, "HY021"},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DescriptorRecord r;
    // Must precede SetType, which reads this code; a new record's code of 0 selects no datetime or
    // interval type.
    r.datetime_interval_code = c.code_before;
    // Copied after the code is planted, so the comparison below sees only what the setter changed.
    const DescriptorRecord before = r;
    auto result = c.set_type ? r.SetType(c.concise, c.kind)
                             : r.SetConciseType(c.concise, c.kind);
    EXPECT_EQ(result.sql_state, c.state);
    // A refused type must leave the previous type, concise type and length in place, so the
    // application can go on using the record.
    if (*c.state != '\0') {
      EXPECT_EQ(r.type, before.type);
      EXPECT_EQ(r.concise_type, before.concise_type);
      EXPECT_EQ(r.length, before.length);
      continue;
    }
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.concise_type, c.concise_after);
    EXPECT_EQ(r.datetime_interval_code, c.code);
    EXPECT_EQ(r.precision, c.precision);
    EXPECT_EQ(r.scale, c.scale);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.datetime_interval_precision, c.interval_precision);
    // Holds for each accepted row, including the timestamps and intervals with seconds, whose
    // precision of 6 the check requires to be non-zero.
    EXPECT_TRUE(r.ConsistencyCheck().IsEmpty());
  }
}

// One record serves all the calls because refusals do not alter its type. The last two calls fail
// on the record's code of 0, not on the type itself, and so get messages about the code.
TEST(DescriptorRecordTest, RefusedConciseTypesNameTheType) {
  DescriptorRecord r;
  EXPECT_EQ(r.SetConciseType(SQL_C_DEFAULT, kIpd).message,
            "Illegal descriptor concise type: 99");
  EXPECT_EQ(r.SetConciseType(-100, kArd).message,
            "Illegal descriptor concise type: -100");
  EXPECT_EQ(r.SetType(-100, kArd).message, "Illegal descriptor type");
  EXPECT_EQ(r.SetType(SQL_DATETIME, kArd).message,
            "Datetime interval code invalid or not supported");
  EXPECT_EQ(r.SetType(SQL_INTERVAL, kArd).message,
            "Interval code invalid or not supported");
}

// Fields are written directly, since the setters would not produce the inconsistent combinations.
// A plain type must equal its concise type; a datetime or interval type needs the code that
// matches its concise type, and where seconds are involved a precision of 0 is refused.
TEST(DescriptorRecordTest, ConsistencyMatrix) {
  struct Case {
    SQLSMALLINT type, concise, code, precision;
    // The last row is refused although SQL_DATETIME has the value 9, the same as the ODBC 2 date
    // type: that reading needs code 1, and the row has 0.
    bool consistent;
  } const cases[] = {
      {SQL_C_DEFAULT, SQL_C_DEFAULT, 0, 0, true},
      {SQL_INTEGER, SQL_INTEGER, 0, 0, true},
      {SQL_C_SBIGINT, SQL_C_SBIGINT, 0, 0, true},
      {SQL_C_GUID, SQL_C_GUID, 0, 0, true},
      {SQL_INTEGER, SQL_SMALLINT, 0, 0, false},
      {SQL_C_DEFAULT, SQL_INTEGER, 0, 0, false},
      {SQL_DATETIME, SQL_TYPE_TIMESTAMP, SQL_CODE_TIMESTAMP, 6, true},
      {SQL_DATETIME, SQL_TYPE_TIMESTAMP, SQL_CODE_TIMESTAMP, 0, false},
      {SQL_DATETIME, SQL_TYPE_DATE, SQL_CODE_DATE, 0, true},
      {SQL_DATETIME, SQL_TYPE_DATE, SQL_CODE_TIME, 0, false},
      {SQL_DATETIME, 9, 1, 3, true},  // ODBC 2 date, time, timestamp
      {SQL_DATETIME, 10, 2, 0, true},
      {SQL_DATETIME, 11, 3, 1, true},
      {SQL_DATETIME, 11, 2, 0, false},
      {SQL_INTERVAL, SQL_INTERVAL_SECOND, SQL_CODE_SECOND, 6, true},
      {SQL_INTERVAL, SQL_INTERVAL_SECOND, SQL_CODE_SECOND, 0, false},
      {SQL_INTERVAL, SQL_INTERVAL_YEAR, SQL_CODE_YEAR, 0, true},
      {SQL_INTERVAL, SQL_INTERVAL_YEAR, SQL_CODE_MONTH, 0, false},
      {SQL_DATETIME, SQL_DATETIME, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The rows have no names, so the four values identify a failing one.
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.concise << "/"
                                    << c.code << "/" << c.precision);
    DescriptorRecord r;
    r.type = c.type;
    r.concise_type = c.concise;
    r.datetime_interval_code = c.code;
    r.precision = c.precision;
    const auto result = r.ConsistencyCheck();
    EXPECT_EQ(result.IsEmpty(), c.consistent);
    if (!c.consistent) {
      EXPECT_EQ(result.sql_state, "HY021");
      EXPECT_EQ(result.message, "Inconsistent descriptor information");
    }
  }
}

// On an ARD the pointer is stored. On an IPD the call succeeds but stores nothing, so success
// alone does not mean that the pointer was kept.
TEST(DescriptorRecordTest, DataPointerNeedsConsistencyAndSkipsIpd) {
  int target = 0;
  DescriptorRecord r;
  ASSERT_TRUE(r.SetDataPointer(&target, kArd).IsEmpty());
  EXPECT_EQ(r.data_ptr, &target);
  DescriptorRecord ipd;
  ASSERT_TRUE(ipd.SetDataPointer(&target, kIpd).IsEmpty());
  EXPECT_EQ(ipd.data_ptr, nullptr);
  DescriptorRecord bad;
  // Only `type` changes; the concise type is still SQL_C_DEFAULT, which makes the pair
  // inconsistent and the pointer refused.
  bad.type = SQL_INTEGER;
  EXPECT_EQ(bad.SetDataPointer(&target, kArd).sql_state, "HY021");
  EXPECT_EQ(bad.data_ptr, nullptr);
}

// Each refusal has its own SQLSTATE, and an accepted value follows on the same record to show that
// the refusal left it usable.
TEST(DescriptorRecordTest, ValueSetters) {
  DescriptorRecord r;
  EXPECT_EQ(r.SetNumPrecRadix(8).sql_state, "HY092");
  EXPECT_TRUE(r.SetNumPrecRadix(10).IsEmpty());
  EXPECT_EQ(r.num_prec_radix, 10);
  EXPECT_EQ(r.SetParameterType(3).sql_state, "HY105");
  EXPECT_TRUE(r.SetParameterType(SQL_PARAM_OUTPUT).IsEmpty());
  EXPECT_EQ(r.parameter_type, SQL_PARAM_OUTPUT);
  // Only SQL_UNNAMED can be set through this setter; a record becomes SQL_NAMED by being given a
  // name, as the AssignName test shows.
  EXPECT_EQ(r.SetUnnamed(SQL_NAMED).sql_state, "HY091");
  EXPECT_TRUE(r.SetUnnamed(SQL_UNNAMED).IsEmpty());
  // Type 0 has no known size, so neither the display size nor the octet length can be derived.
  EXPECT_EQ(r.SetDisplaySize(0, 1, 1).sql_state, "HY092");
  EXPECT_EQ(r.SetOctetLength(0, 1, 1).sql_state, "HY092");
}

// Display counts characters and octet counts bytes. NUMERIC with precision 38 displays in 38 + 2 =
// 40, for sign and decimal point; VARBINARY of 7 bytes shows two hex digits a byte, 14; WVARCHAR
// of 128 takes two bytes a character, 256.
TEST(DescriptorRecordTest, DisplaySizeAndOctetLength) {
  struct Case {
    SQLSMALLINT type;
    SQLULEN length;
    SQLSMALLINT precision;
    SQLLEN display, octet;
  } const cases[] = {
      {SQL_NUMERIC, 0, 38, 40, 40},  {SQL_INTEGER, 0, 0, 11, 20},
      {SQL_SMALLINT, 0, 0, 6, 20},   {SQL_DOUBLE, 0, 0, 24, 8},
      {SQL_REAL, 0, 0, 24, 4},       {SQL_BIGINT, 0, 0, 20, 20},
      {SQL_VARBINARY, 7, 0, 14, 7},  {SQL_WVARCHAR, 128, 128, 128, 256},
      {SQL_VARCHAR, 9, 5, 9, 20},    {SQL_TYPE_TIMESTAMP, 26, 6, 26, 16},
      {SQL_TYPE_DATE, 10, 0, 10, 6}, {SQL_GUID, 36, 0, 36, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DescriptorRecord r;
    // Type, length and precision come in as arguments; the record's own type fields stay at their
    // defaults and play no part.
    ASSERT_TRUE(r.SetDisplaySize(c.type, c.length, c.precision).IsEmpty());
    ASSERT_TRUE(r.SetOctetLength(c.type, c.length, c.precision).IsEmpty());
    EXPECT_EQ(r.display_size, c.display);
    EXPECT_EQ(r.octet_length, c.octet);
  }
}

// The length caps the text but the terminator still ends it: 3 of "abcdef" gives "abc", and 10 of
// "abc" also gives "abc". An empty result, from empty text or a length of 0, makes the record
// unnamed.
TEST(DescriptorRecordTest, AssignName) {
  struct Case {
    const char* text;
    SQLINTEGER length;
    const char* name;
    SQLSMALLINT unnamed;
  } const cases[] = {
      {"abcdef", 3, "abc", SQL_NAMED},     {"abc", 10, "abc", SQL_NAMED},
      {"abc", SQL_NTS, "abc", SQL_NAMED},  {"", SQL_NTS, "", SQL_UNNAMED},
      {"abc", 0, "", SQL_UNNAMED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DescriptorRecord r;
    // A leftover name shows that the empty cases clear the field instead of skipping it.
    r.name = "old";
    r.AssignName(c.text, c.length);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.unnamed, c.unnamed);
  }
}

// The column name alone selects the description. Sizes follow the rules tested above: TABLE_NAME
// of length 1024 displays in 1024 characters and takes 2048 bytes, while KEY_SEQ has 5 digits and
// displays in 6 with its sign.
TEST(DescriptorRecordTest, PopulateCatalogColumn) {
  struct Case {
    const char* column;
    SQLSMALLINT concise;
    const char* type_name;
    SQLULEN length;
    SQLLEN display, octet;
    SQLSMALLINT nullable;
  } const cases[] = {
      {"TABLE_NAME", SQL_WVARCHAR, "WVARCHAR", 1024, 1024, 2048, SQL_NO_NULLS},
      {"TABLE_CAT", SQL_WVARCHAR, "WVARCHAR", 128, 128, 256, SQL_NULLABLE},
      {"INDEX_QUALIFIER", SQL_WVARCHAR, "WVARCHAR", 255, 255, 510,
       SQL_NULLABLE},
      {"KEY_SEQ", SQL_SMALLINT, "SMALLINT", 5, 6, 20, SQL_NO_NULLS},
      {"ORDINAL_POSITION", SQL_INTEGER, "INTEGER", 10, 11, 20, SQL_NO_NULLS},
      {"ASC_OR_DESC", SQL_WCHAR, "WCHAR", 1, 1, 2, SQL_NULLABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    DescriptorRecord r;
    r.PopulateCatalogColumn(c.column);
    EXPECT_EQ(r.concise_type, c.concise);
    EXPECT_EQ(r.type, c.concise);
    EXPECT_EQ(r.type_name, c.type_name);
    EXPECT_EQ(r.local_type_name, c.type_name);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.display_size, c.display);
    EXPECT_EQ(r.octet_length, c.octet);
    EXPECT_EQ(r.nullable, c.nullable);
    // Differs from the default of SQL_PRED_SEARCHABLE, so the call must have overwritten it.
    EXPECT_EQ(r.searchable, 0);
  }
  // REMARKS gets no type from this call: the type fields keep the defaults of a new record and the
  // type name stays empty.
  DescriptorRecord remarks;
  remarks.PopulateCatalogColumn("REMARKS");
  EXPECT_EQ(remarks.concise_type, SQL_C_DEFAULT);
  EXPECT_TRUE(remarks.type_name.empty());
  EXPECT_EQ(remarks.nullable, SQL_NULLABLE);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
