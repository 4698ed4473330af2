// What SQLGetInfo advertises runs, through the unixODBC Driver Manager
// against the local service fake, as a reporting tool would use it: every
// bit of the scalar function masks, the TIMESTAMPADD and TIMESTAMPDIFF
// intervals and the CONVERT target types is one {fn ...} call whose result
// is checked; procedure calls ({call ...}) run and a call for a return
// value ({?=call ...}) is refused, in SQLExecDirect, SQLPrepare and
// SQLNativeSql alike.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::ExecDirect;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;
using ::testing::HasSubstr;

// Checks a driver's advertised SQL escapes by asking for a capability mask and running one sample
// query per set bit. Mask reads a mask from the connection, the test finds the table row for that
// bit, and ExpectResult runs it through FirstCell and compares the returned text. A set bit with
// no row stops the test, so a newly advertised capability needs a new sample. The remaining tests
// cover what the masks cannot express: nesting, parameter order, procedure calls and the rewritten
// SQL text. The tests share one statement handle, so its cursor has to be closed before each new
// statement.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_scalar_functions_e2e_XXXXXX", "cat-alpha",
                        "demo,catalog"));

// How a sample's text result is checked.
enum class Expect { kText, kNumber, kPattern };

// One advertised bit with the SQL that exercises it. The pair of info_type and bit is the key: bit
// values repeat between masks, for example SQL_FN_NUM_ABS and SQL_FN_STR_CONCAT are both 1, so a
// lookup by bit alone could pick the wrong row.
struct Sample {
  SQLUSMALLINT info_type;
  SQLUINTEGER bit;
  // IntervalSamples stores only the interval keyword here, and the interval test builds the whole
  // call around it.
  const char* escape;  // the SELECT list, as a tool writes it
  Expect how;
  // Read according to `how`: the exact text, a number to parse, or a regular expression for the
  // whole cell.
  const char* expected;
};

// These patterns serve functions that return the current date or time, where only the shape of the
// value can be known in advance. The fraction of a second is optional, so both 10:20:30 and
// 10:20:30.123 match.
constexpr char kDateTime[] = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d+)?)";
constexpr char kDate[] = R"(\d{4}-\d\d-\d\d)";
constexpr char kTime[] = R"(\d\d:\d\d:\d\d(\.\d+)?)";

// One call per advertised function.
const std::vector<Sample>& FunctionSamples() {
  constexpr SQLUSMALLINT kCvt = SQL_CONVERT_FUNCTIONS;
  constexpr SQLUSMALLINT kNum = SQL_NUMERIC_FUNCTIONS;
  constexpr SQLUSMALLINT kStr = SQL_STRING_FUNCTIONS;
  constexpr SQLUSMALLINT kSys = SQL_SYSTEM_FUNCTIONS;
  constexpr SQLUSMALLINT kTd = SQL_TIMEDATE_FUNCTIONS;
  // Built on the first call and kept until the process ends, so the pointers the tests take to its
  // rows stay valid. Floating-point results use kNumber because their printed digits may differ.
  // Some rows pin down ODBC meanings: LENGTH('ab  ') is 2 because trailing blanks do not count,
  // 'h\xC3\xA9' is 2 characters but 3 octets, DAYOFWEEK counts from Sunday as 1 so a Wednesday is
  // 4, and adding one month to January 31 stops at February 29.
  static const auto* const samples = new std::vector<Sample>{
      {kCvt, SQL_FN_CVT_CONVERT, "{fn CONVERT(12, SQL_VARCHAR)}", Expect::kText, "12"},
      {kCvt, SQL_FN_CVT_CAST, "CAST(12 AS STRING)", Expect::kText, "12"},

      {kNum, SQL_FN_NUM_ABS, "{fn ABS(-2)}", Expect::kNumber, "2"},
      {kNum, SQL_FN_NUM_ACOS, "{fn ACOS(1)}", Expect::kNumber, "0"},
      {kNum, SQL_FN_NUM_ASIN, "{fn ASIN(1)}", Expect::kNumber, "1.5707963267948966"},
      {kNum, SQL_FN_NUM_ATAN, "{fn ATAN(1)}", Expect::kNumber, "0.7853981633974483"},
      {kNum, SQL_FN_NUM_ATAN2, "{fn ATAN2(1, 1)}", Expect::kNumber, "0.7853981633974483"},
      {kNum, SQL_FN_NUM_CEILING, "{fn CEILING(1.2)}", Expect::kNumber, "2"},
      {kNum, SQL_FN_NUM_COS, "{fn COS(0)}", Expect::kNumber, "1"},
      {kNum, SQL_FN_NUM_COT, "{fn COT(0.7853981633974483)}", Expect::kNumber, "1"},
      {kNum, SQL_FN_NUM_EXP, "{fn EXP(1)}", Expect::kNumber, "2.718281828459045"},
      {kNum, SQL_FN_NUM_FLOOR, "{fn FLOOR(-1.5)}", Expect::kNumber, "-2"},
      {kNum, SQL_FN_NUM_LOG, "{fn LOG(2.718281828459045)}", Expect::kNumber, "1"},
      {kNum, SQL_FN_NUM_MOD, "{fn MOD(7, 3)}", Expect::kText, "1"},
      {kNum, SQL_FN_NUM_SIGN, "{fn SIGN(-5)}", Expect::kNumber, "-1"},
      {kNum, SQL_FN_NUM_SIN, "{fn SIN(0)}", Expect::kNumber, "0"},
      {kNum, SQL_FN_NUM_SQRT, "{fn SQRT(16)}", Expect::kNumber, "4"},
      {kNum, SQL_FN_NUM_TAN, "{fn TAN(0)}", Expect::kNumber, "0"},
      {kNum, SQL_FN_NUM_LOG10, "{fn LOG10(1000)}", Expect::kNumber, "3"},
      {kNum, SQL_FN_NUM_POWER, "{fn POWER(2, 10)}", Expect::kNumber, "1024"},
      {kNum, SQL_FN_NUM_ROUND, "{fn ROUND(1.256, 2)}", Expect::kNumber, "1.26"},
      {kNum, SQL_FN_NUM_TRUNCATE, "{fn TRUNCATE(1.256, 2)}", Expect::kNumber, "1.25"},

      {kStr, SQL_FN_STR_CONCAT, "{fn CONCAT('ab', 'cd')}", Expect::kText, "abcd"},
      {kStr, SQL_FN_STR_LTRIM, "{fn LTRIM('  ab ')}", Expect::kText, "ab "},
      {kStr, SQL_FN_STR_LENGTH, "{fn LENGTH('ab  ')}", Expect::kText, "2"},
      {kStr, SQL_FN_STR_LOCATE, "{fn LOCATE('c', 'abcabc')}", Expect::kText, "3"},
      {kStr, SQL_FN_STR_REPEAT, "{fn REPEAT('ab', 3)}", Expect::kText, "ababab"},
      {kStr, SQL_FN_STR_REPLACE, "{fn REPLACE('abcb', 'b', 'x')}", Expect::kText, "axcx"},
      {kStr, SQL_FN_STR_RTRIM, "{fn RTRIM(' ab  ')}", Expect::kText, " ab"},
      {kStr, SQL_FN_STR_SUBSTRING, "{fn SUBSTRING('abcdef', 2, 3)}", Expect::kText, "bcd"},
      {kStr, SQL_FN_STR_ASCII, "{fn ASCII('A')}", Expect::kText, "65"},
      {kStr, SQL_FN_STR_CHAR, "{fn CHAR(65)}", Expect::kText, "A"},
      {kStr, SQL_FN_STR_LOCATE_2, "{fn LOCATE('c', 'abcabc', 4)}", Expect::kText, "6"},
      {kStr, SQL_FN_STR_CHAR_LENGTH, "{fn CHAR_LENGTH('h\xC3\xA9')}", Expect::kText, "2"},
      {kStr, SQL_FN_STR_CHARACTER_LENGTH, "{fn CHARACTER_LENGTH('h\xC3\xA9')}",
       Expect::kText, "2"},
      {kStr, SQL_FN_STR_OCTET_LENGTH, "{fn OCTET_LENGTH('h\xC3\xA9')}", Expect::kText,
       "3"},
      {kStr, SQL_FN_STR_POSITION, "{fn POSITION('c' IN 'abcabc')}", Expect::kText, "3"},

      {kSys, SQL_FN_SYS_IFNULL, "{fn IFNULL(NULL, 'x')}", Expect::kText, "x"},
      {kSys, SQL_FN_SYS_USERNAME, "{fn USER()}", Expect::kText,
       "fake-runner@demo-project.iam.tarnwell.test"},
      // The data source's project (its Catalog).
      {kSys, SQL_FN_SYS_DBNAME, "{fn DATABASE()}", Expect::kText, "cat-alpha"},

      {kTd, SQL_FN_TD_NOW, "{fn NOW()}", Expect::kPattern, kDateTime},
      {kTd, SQL_FN_TD_CURDATE, "{fn CURDATE()}", Expect::kPattern, kDate},
      {kTd, SQL_FN_TD_DAYOFMONTH, "{fn DAYOFMONTH({d '2024-01-31'})}", Expect::kText, "31"},
      {kTd, SQL_FN_TD_DAYOFWEEK, "{fn DAYOFWEEK({d '2024-01-31'})}", Expect::kText, "4"},
      {kTd, SQL_FN_TD_DAYOFYEAR, "{fn DAYOFYEAR({d '2024-03-01'})}", Expect::kText, "61"},
      {kTd, SQL_FN_TD_MONTH, "{fn MONTH({d '2024-01-31'})}", Expect::kText, "1"},
      {kTd, SQL_FN_TD_QUARTER, "{fn QUARTER({d '2024-08-01'})}", Expect::kText, "3"},
      {kTd, SQL_FN_TD_WEEK, "{fn WEEK({d '2024-01-31'})}", Expect::kText, "5"},
      {kTd, SQL_FN_TD_YEAR, "{fn YEAR({ts '2024-01-31 10:20:30'})}", Expect::kText, "2024"},
      {kTd, SQL_FN_TD_CURTIME, "{fn CURTIME()}", Expect::kPattern, kTime},
      {kTd, SQL_FN_TD_HOUR, "{fn HOUR({t '10:20:30'})}", Expect::kText, "10"},
      {kTd, SQL_FN_TD_MINUTE, "{fn MINUTE({ts '2024-01-31 10:20:30'})}", Expect::kText,
       "20"},
      {kTd, SQL_FN_TD_SECOND, "{fn SECOND({t '10:20:30'})}", Expect::kText, "30"},
      {kTd, SQL_FN_TD_TIMESTAMPADD,
       "{fn TIMESTAMPADD(SQL_TSI_MONTH, 1, {ts '2024-01-31 10:00:00'})}", Expect::kText,
       "2024-02-29 10:00:00"},
      {kTd, SQL_FN_TD_TIMESTAMPDIFF,
       "{fn TIMESTAMPDIFF(SQL_TSI_DAY, {d '2024-01-31'}, {d '2024-03-01'})}",
       Expect::kText, "30"},
      {kTd, SQL_FN_TD_DAYNAME, "{fn DAYNAME({d '2024-01-31'})}", Expect::kText,
       "Wednesday"},
      {kTd, SQL_FN_TD_MONTHNAME, "{fn MONTHNAME({ts '2024-01-31 10:00:00'})}",
       Expect::kText, "January"},
      {kTd, SQL_FN_TD_CURRENT_DATE, "{fn CURRENT_DATE()}", Expect::kPattern, kDate},
      {kTd, SQL_FN_TD_CURRENT_TIME, "{fn CURRENT_TIME(0)}", Expect::kPattern, kTime},
      {kTd, SQL_FN_TD_CURRENT_TIMESTAMP, "{fn CURRENT_TIMESTAMP}", Expect::kPattern,
       kDateTime},
      {kTd, SQL_FN_TD_EXTRACT, "{fn EXTRACT(MONTH FROM {d '2024-08-01'})}", Expect::kText,
       "8"},
  };
  return *samples;
}

// One TIMESTAMPADD and one TIMESTAMPDIFF per advertised interval.
const std::vector<Sample>& IntervalSamples() {
  constexpr SQLUSMALLINT kAdd = SQL_TIMEDATE_ADD_INTERVALS;
  constexpr SQLUSMALLINT kDiff = SQL_TIMEDATE_DIFF_INTERVALS;
  // The kAdd rows expect 30 units added to 2024-01-31 10:00:00, for example 30 quarters are 90
  // months, giving 2031-07-31. The kDiff rows expect the distance from that moment to 2024-04-03
  // 23:00:00: 63 days and 13 hours are 1525 hours, 91500 minutes or 5490000 seconds. Months count
  // calendar boundaries crossed, not full months elapsed: January to April is 3, although only two
  // full months have passed. Changing a timestamp or the 30 in the interval test means recomputing
  // these values.
  static const auto* const samples = new std::vector<Sample>{
      {kAdd, SQL_FN_TSI_SECOND, "SQL_TSI_SECOND", Expect::kText, "2024-01-31 10:00:30"},
      {kAdd, SQL_FN_TSI_MINUTE, "SQL_TSI_MINUTE", Expect::kText, "2024-01-31 10:30:00"},
      {kAdd, SQL_FN_TSI_HOUR, "SQL_TSI_HOUR", Expect::kText, "2024-02-01 16:00:00"},
      {kAdd, SQL_FN_TSI_DAY, "SQL_TSI_DAY", Expect::kText, "2024-03-01 10:00:00"},
      {kAdd, SQL_FN_TSI_WEEK, "SQL_TSI_WEEK", Expect::kText, "2024-08-28 10:00:00"},
      {kAdd, SQL_FN_TSI_MONTH, "SQL_TSI_MONTH", Expect::kText, "2026-07-31 10:00:00"},
      {kAdd, SQL_FN_TSI_QUARTER, "SQL_TSI_QUARTER", Expect::kText, "2031-07-31 10:00:00"},
      {kAdd, SQL_FN_TSI_YEAR, "SQL_TSI_YEAR", Expect::kText, "2054-01-31 10:00:00"},
      {kDiff, SQL_FN_TSI_SECOND, "SQL_TSI_SECOND", Expect::kText, "5490000"},
      {kDiff, SQL_FN_TSI_MINUTE, "SQL_TSI_MINUTE", Expect::kText, "91500"},
      {kDiff, SQL_FN_TSI_HOUR, "SQL_TSI_HOUR", Expect::kText, "1525"},
      {kDiff, SQL_FN_TSI_DAY, "SQL_TSI_DAY", Expect::kText, "63"},
      {kDiff, SQL_FN_TSI_MONTH, "SQL_TSI_MONTH", Expect::kText, "3"},
      {kDiff, SQL_FN_TSI_QUARTER, "SQL_TSI_QUARTER", Expect::kText, "1"},
      {kDiff, SQL_FN_TSI_YEAR, "SQL_TSI_YEAR", Expect::kText, "0"},
  };
  return *samples;
}

// One CONVERT per target type any SQL_CONVERT_* mask advertises (BIT and
// VARBINARY converted back, so that the check does not depend on how the
// driver shows them as text).
struct ConvertSample {
  // No info type is needed beside the bit, because an SQL_CVT_* bit names the same target type in
  // each of the SQL_CONVERT_* masks.
  SQLUINTEGER bit;
  const char* call;
  const char* expected;
};

const std::vector<ConvertSample>& ConvertSamples() {
  // Where the source is a string or a timestamp, the result shows that a conversion took place:
  // the SQL_DATE row has to lose its time part, leaving 2024-01-31.
  static const auto* const samples = new std::vector<ConvertSample>{
      {SQL_CVT_BIGINT, "{fn CONVERT('12', SQL_BIGINT)}", "12"},
      {SQL_CVT_BIT, "{fn CONVERT({fn CONVERT(1, SQL_BIT)}, SQL_BIGINT)}", "1"},
      {SQL_CVT_VARCHAR, "{fn CONVERT(12, SQL_VARCHAR)}", "12"},
      {SQL_CVT_DOUBLE, "{fn CONVERT('1.5', SQL_DOUBLE)}", "1.5"},
      {SQL_CVT_TIMESTAMP, "{fn CONVERT('2024-01-31 10:00:00', SQL_TIMESTAMP)}",
       "2024-01-31 10:00:00"},
      {SQL_CVT_DATE, "{fn CONVERT({ts '2024-01-31 10:00:00'}, SQL_DATE)}", "2024-01-31"},
      {SQL_CVT_TIME, "{fn CONVERT('10:20:30', SQL_TIME)}", "10:20:30"},
      {SQL_CVT_VARBINARY, "{fn CONVERT({fn CONVERT('ab', SQL_VARBINARY)}, SQL_VARCHAR)}",
       "ab"},
  };
  return *samples;
}

// Holds the steps the tests share: reading a mask, running a one-cell query and comparing its
// text. The handles dbc_ and statement_ come from the base fixture.
class ScalarFunctionsE2eTest : public ConnectedStatementTest<> {
 protected:
  // Starts from 0 and reports a failed SQLGetInfo without stopping the test, so the caller then
  // normally sees a mask with no bits set.
  SQLUINTEGER Mask(SQLUSMALLINT info_type) {
    SQLUINTEGER mask = 0;
    EXPECT_EQ(SQLGetInfo(dbc_, info_type, &mask, sizeof mask, nullptr), SQL_SUCCESS);
    return mask;
  }

  // The first cell of "SELECT <list>" as text; the diagnostic when it fails.
  std::string FirstCell(const std::string& list, bool wide = false) {
    // Closes the cursor left open by an earlier query. Executing on a statement whose cursor is
    // still open is an error in ODBC, and FirstCell fetches one row without reading on to the end.
    SQLFreeStmt(statement_, SQL_CLOSE);
    const std::string sql = "SELECT " + list;
    SQLRETURN rc = ExecDirect(statement_, sql, wide);
    if (!SQL_SUCCEEDED(rc)) {
      // Failures come back as text, so a comparison in the caller fails with the driver's message
      // in its output. The interval test relies on the "failed" prefix to recognise a refusal.
      return "failed: " + FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
    }
    if (!SQL_SUCCEEDED(SQLFetch(statement_))) return "no row";
    char cell[256] = {};
    SQLLEN indicator = 0;
    // The buffer holds 255 characters and the terminator. A longer value is cut and still counts
    // as success, since SQL_SUCCESS_WITH_INFO passes SQL_SUCCEEDED, so samples should give short
    // results.
    rc = SQLGetData(statement_, 1, SQL_C_CHAR, cell, sizeof cell, &indicator);
    if (!SQL_SUCCEEDED(rc)) {
      return "failed: " + FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
    }
    // A null value is reported through the indicator, not the buffer, so it has to be tested
    // before the cell is used. The word returned for it looks the same as a text value 'NULL'.
    return indicator == SQL_NULL_DATA ? "NULL" : cell;
  }

  // Runs the list through FirstCell and compares the cell in the way the sample asks for. The
  // trace adds the SQL to each failure message, which is needed because many samples pass through
  // these same few assertions.
  void ExpectResult(const std::string& list, Expect how, const std::string& expected) {
    SCOPED_TRACE(list);
    const std::string cell = FirstCell(list);
    switch (how) {
      case Expect::kText:
        EXPECT_EQ(cell, expected);
        break;
      // The whole cell must parse as a number. Without the test on `end`, text such as "failed:
      // ..." would parse as 0 and agree with samples that expect 0, such as SIN(0). The tolerance
      // of 1e-9 allows for differences in the last digits.
      case Expect::kNumber: {
        char* end = nullptr;
        const double value = std::strtod(cell.c_str(), &end);
        EXPECT_TRUE(end != cell.c_str() && *end == '\0') << cell;
        EXPECT_NEAR(value, std::strtod(expected.c_str(), nullptr), 1e-9) << cell;
        break;
      }
      case Expect::kPattern:
        // regex_match has to cover the whole cell, so a date followed by a time does not pass as
        // kDate.
        EXPECT_TRUE(std::regex_match(cell, std::regex(expected))) << cell;
        break;
    }
  }
};

// Checks both directions: each set bit must have a sample that gives the expected result, and each
// sample must belong to a set bit. Removing a function from a mask therefore means removing its
// row as well.
TEST_F(ScalarFunctionsE2eTest, EveryAdvertisedFunctionRuns) {
  for (SQLUSMALLINT info_type :
       {SQL_CONVERT_FUNCTIONS, SQL_NUMERIC_FUNCTIONS, SQL_STRING_FUNCTIONS,
        SQL_SYSTEM_FUNCTIONS, SQL_TIMEDATE_FUNCTIONS}) {
    const SQLUINTEGER mask = Mask(info_type);
    // An empty mask would leave the loop below with nothing to run, and the test would pass
    // without having checked anything.
    EXPECT_NE(mask, 0u) << info_type;
    for (int b = 0; b < 32; ++b) {
      // The unsigned 1u keeps the shift well defined for the top bit, b = 31.
      const SQLUINTEGER bit = 1u << b;
      if ((mask & bit) == 0) continue;
      const Sample* found = nullptr;
      for (const Sample& sample : FunctionSamples()) {
        if (sample.info_type == info_type && sample.bit == bit) found = &sample;
      }
      // A fatal assertion, because `found` is dereferenced just below.
      ASSERT_NE(found, nullptr) << "info type " << info_type << " advertises bit 0x"
                                << std::hex << bit << " without a sample";
      ExpectResult(found->escape, found->how, found->expected);
    }
  }
  // No sample tests a function the masks do not advertise.
  for (const Sample& sample : FunctionSamples()) {
    // Asks the driver for the mask again for each sample, so this pass does not depend on the loop
    // above.
    EXPECT_NE(Mask(sample.info_type) & sample.bit, 0u) << sample.escape;
  }
}

TEST_F(ScalarFunctionsE2eTest, EveryAdvertisedIntervalRuns) {
  for (SQLUSMALLINT info_type : {SQL_TIMEDATE_ADD_INTERVALS, SQL_TIMEDATE_DIFF_INTERVALS}) {
    const SQLUINTEGER mask = Mask(info_type);
    for (int b = 0; b < 32; ++b) {
      const SQLUINTEGER bit = 1u << b;
      if ((mask & bit) == 0) continue;
      const Sample* found = nullptr;
      for (const Sample& sample : IntervalSamples()) {
        if (sample.info_type == info_type && sample.bit == bit) found = &sample;
      }
      ASSERT_NE(found, nullptr) << "info type " << info_type << " advertises interval 0x"
                                << std::hex << bit << " without a sample";
      // Both calls start from 2024-01-31 10:00:00, and only the interval keyword changes from row
      // to row. With SQL_TSI_HOUR the first form adds 30 hours and gives 2024-02-01 16:00:00,
      // while the second gives 1525.
      const std::string interval = found->escape;
      const std::string call =
          info_type == SQL_TIMEDATE_ADD_INTERVALS
              ? "{fn TIMESTAMPADD(" + interval + ", 30, {ts '2024-01-31 10:00:00'})}"
              : "{fn TIMESTAMPDIFF(" + interval +
                    ", {ts '2024-01-31 10:00:00'}, {ts '2024-04-03 23:00:00'})}";
      ExpectResult(call, found->how, found->expected);
    }
  }
  // An interval without a faithful form is not advertised and not rewritten.
  EXPECT_EQ(Mask(SQL_TIMEDATE_DIFF_INTERVALS) & SQL_FN_TSI_WEEK, 0u);
  // Even written by hand, the unadvertised interval must end in an error and not in a number.
  // FirstCell turns that error into text beginning with "failed".
  EXPECT_THAT(FirstCell("{fn TIMESTAMPDIFF(SQL_TSI_WEEK, {d '2024-01-01'}, "
                        "{d '2024-02-01'})}"),
              HasSubstr("failed"));
}

TEST_F(ScalarFunctionsE2eTest, EveryAdvertisedConvertTargetRuns) {
  // Collects the targets of all eight source types. A target offered by several sources is run
  // once, with the source type its sample uses, so this covers target types and not each pair of
  // source and target.
  SQLUINTEGER targets = 0;
  for (SQLUSMALLINT info_type :
       {SQL_CONVERT_BIGINT, SQL_CONVERT_BIT, SQL_CONVERT_DATE, SQL_CONVERT_DOUBLE,
        SQL_CONVERT_TIME, SQL_CONVERT_TIMESTAMP, SQL_CONVERT_VARBINARY,
        SQL_CONVERT_VARCHAR}) {
    targets |= Mask(info_type);
  }
  for (int b = 0; b < 32; ++b) {
    const SQLUINTEGER bit = 1u << b;
    if ((targets & bit) == 0) continue;
    const ConvertSample* found = nullptr;
    for (const ConvertSample& sample : ConvertSamples()) {
      if (sample.bit == bit) found = &sample;
    }
    ASSERT_NE(found, nullptr) << "CONVERT to 0x" << std::hex << bit << " without a sample";
    ExpectResult(found->call, Expect::kText, found->expected);
  }
}

TEST_F(ScalarFunctionsE2eTest, NestedCallsAndLiteralsKeepTheirText) {
  // The inner CONCAT yields "a,{fn x}", so the comma is at position 2. The quoted comma must not
  // split the argument list, and the quoted {fn x} must not be taken for an escape.
  EXPECT_EQ(FirstCell("{fn LOCATE(',', {fn CONCAT('a,', '{fn x}')})}"), "2");
  // A complete escape inside quotes is data and stays as written, while the real CHAR(33) beside
  // it is evaluated to "!". This one goes through the wide-character call.
  EXPECT_EQ(FirstCell("{fn CONCAT('{fn NOW()}', {fn CHAR(33)})}", /*wide=*/true),
            "{fn NOW()}!");
  // Three levels of nesting whose result does not depend on the day of the run: the year one year
  // from today, less this year, is 1.
  EXPECT_EQ(FirstCell("{fn YEAR({fn TIMESTAMPADD(SQL_TSI_YEAR, 1, {fn CURDATE()})})} - "
                      "{fn YEAR({fn CURDATE()})}"),
            "1");
}

// Markers are matched to values by position alone, so rewriting the functions must leave each
// marker with the value bound for it. Each of the three columns depends on different markers, so a
// mix-up shows in the results.
TEST_F(ScalarFunctionsE2eTest, ParameterMarkersInsideFunctionsKeepTheirOrder) {
  SQLFreeStmt(statement_, SQL_CLOSE);
  std::string sql =
      "SELECT {fn LOCATE('c', {fn SUBSTRING(?, 2, 10)})}, "
      "{fn TIMESTAMPADD(SQL_TSI_DAY, ?, {d '2024-01-31'})}, "
      "{fn TIMESTAMPDIFF(SQL_TSI_DAY, ?, ?)}";
  ASSERT_EQ(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&sql[0]), SQL_NTS),
            SQL_SUCCESS)
      << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
  // Bound buffers are read when SQLExecute runs, not when they are bound, so these arrays and
  // `nts` have to stay alive and unchanged until then.
  char haystack[] = "xabc";
  char days[] = "2";
  char from[] = "2024-01-31";
  char to[] = "2024-03-01";
  SQLLEN nts = SQL_NTS;
  char* values[] = {haystack, days, from, to};
  for (SQLUSMALLINT i = 1; i <= 4; ++i) {
    // All four values are sent as text of up to 10 characters, the length of a date, including the
    // number of days. The shared SQL_NTS length makes the driver stop at each string's terminator.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(statement_, i, SQL_PARAM_INPUT,
                                               SQL_C_CHAR, SQL_VARCHAR, 10, 0,
                                               values[i - 1], 0, &nts)));
  }
  ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement_)))
      << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
  ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS);
  // SUBSTRING('xabc', 2, 10) is "abc", where 'c' is at position 3. Two days after January 31 is
  // February 2, returned with a time of midnight. From January 31 to March 1, 2024 is 30 days;
  // with the last two values exchanged it would be -30.
  const char* const expected[] = {"3", "2024-02-02 00:00:00", "30"};
  for (SQLUSMALLINT column = 1; column <= 3; ++column) {
    char cell[64] = {};
    SQLLEN indicator = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetData(statement_, column, SQL_C_CHAR, cell, sizeof cell, &indicator)));
    EXPECT_STREQ(cell, expected[column - 1]) << column;
  }
  // Markers whose values the service form would swap are refused.
  SQLFreeStmt(statement_, SQL_CLOSE);
  // The query above has a marker in only one argument of LOCATE, so reversing the arguments cannot
  // mix up values. With markers in both, the first value would land in the second argument's
  // place, so the driver must refuse already at SQLPrepare instead of returning a wrong position.
  std::string swapped = "SELECT {fn LOCATE(?, ?)}";
  EXPECT_EQ(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&swapped[0]), SQL_NTS),
            SQL_ERROR);
  const auto diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
  EXPECT_EQ(diagnostic.state, "HYC00");
  EXPECT_THAT(diagnostic.message, HasSubstr("parameter markers may stand in only one"));
}

TEST_F(ScalarFunctionsE2eTest, ProcedureCallsRunAndReturnValuesAreRefused) {
  struct Case {
    const char* sql;
    bool succeeds;
    // Compared only when not empty; a case can leave it out and check the message alone.
    const char* state;
    const char* message;
  };
  // The accepted forms differ in missing or empty parentheses, the case of CALL and a quoted
  // project name. The message for sales.nope names cat-alpha although the call does not, so the
  // name is completed from the project given to kEnvironment, and the two must change together.
  const Case cases[] = {
      {"{call sales.ping}", true, "", ""},
      {"{call sales.ping()}", true, "", ""},
      {"{CALL `cat-alpha`.sales.abc('x')}", true, "", ""},
      {"{call sales.nope}", false, "", "Not found: Procedure cat-alpha:sales.nope"},
      {"{?=call sales.ping}", false, "HYC00", "Procedure return values are not supported"},
      {"{ ? = call sales.abc('x') }", false, "HYC00",
       "Procedure return values are not supported"},
  };
  for (const Case& c : cases) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(std::string(c.sql) + (wide ? " (wide)" : ""));
      SQLFreeStmt(statement_, SQL_CLOSE);
      const SQLRETURN rc = ExecDirect(statement_, c.sql, wide);
      // Read before any other call on this statement, because the next ODBC call on a handle
      // replaces its diagnostics.
      const auto diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
      EXPECT_EQ(SQL_SUCCEEDED(rc), c.succeeds) << diagnostic.message;
      if (c.succeeds) {
        // Starts at -1 so that 0 can only come from the driver. A procedure call that succeeds
        // here has no result columns.
        SQLSMALLINT columns = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(statement_, &columns)));
        EXPECT_EQ(columns, 0);
        continue;
      }
      if (*c.state != '\0') {
        EXPECT_EQ(diagnostic.state, c.state);
      }
      EXPECT_THAT(diagnostic.message, HasSubstr(c.message));
    }
  }
  // A prepared return-value call is refused at SQLPrepare.
  std::string sql = "{?=call sales.ping}";
  // Preparing must already fail, so a client learns of the refusal before it binds parameters or
  // executes.
  EXPECT_EQ(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&sql[0]), SQL_NTS),
            SQL_ERROR);
  EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, statement_).state, "HYC00");
}

// Compares the text after rewriting, without running it, so the table and columns named in the
// samples need not exist. It uses the connection handle alone.
TEST_F(ScalarFunctionsE2eTest, NativeSqlShowsTheServiceText) {
  struct Case {
    const char* written;
    // Expected from both the narrow and the wide call.
    SQLRETURN code;
    const char* native;
  };
  // A call without parentheses gains an empty pair, and a parameter marker passes through
  // unchanged. The native text of the refused case is not compared.
  const Case cases[] = {
      {"SELECT {fn CURDATE()}, {fn YEAR(d)} FROM t", SQL_SUCCESS,
       "SELECT CURRENT_DATE(), EXTRACT(YEAR FROM d) FROM t"},
      {"SELECT {fn CONVERT(x, SQL_VARCHAR)}", SQL_SUCCESS, "SELECT CAST(x AS STRING)"},
      {"{call sales.ping}", SQL_SUCCESS, "CALL sales.ping()"},
      {"{call sales.abc(?)}", SQL_SUCCESS, "CALL sales.abc(?)"},
      {"{?=call sales.ping}", SQL_ERROR, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::string in = c.written;
    SQLCHAR out[256] = {};
    SQLINTEGER length = 0;
    // The narrow call takes its buffer size in bytes, while the wide call below counts characters.
    // Passing sizeof wide_out there would claim more room than the array has.
    EXPECT_EQ(SQLNativeSql(dbc_, reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS, out,
                           sizeof out, &length),
              c.code);
    std::u16string wide_in = ToUtf16(c.written);
    SQLWCHAR wide_out[256] = {};
    EXPECT_EQ(SQLNativeSqlW(dbc_, reinterpret_cast<SQLWCHAR*>(&wide_in[0]), SQL_NTS,
                            wide_out, 256, &length),
              c.code);
    if (c.code == SQL_SUCCESS) {
      EXPECT_STREQ(reinterpret_cast<char*>(out), c.native);
      EXPECT_EQ(ToUtf8(wide_out, 256), c.native);
    } else {
      // This diagnostic belongs to the wide call, the last one made on dbc_. For the narrow call
      // only the return code is checked.
      const auto diagnostic = FirstDiagnostic(SQL_HANDLE_DBC, dbc_);
      EXPECT_EQ(diagnostic.state, "HYC00");
      EXPECT_THAT(diagnostic.message, HasSubstr("Procedure return values are not supported"));
    }
  }
}

}  // namespace
