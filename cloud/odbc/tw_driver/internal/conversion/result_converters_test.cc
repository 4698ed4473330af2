// The table from value type to converter, and the C types each accepts.
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "gtest/gtest.h"
#include "testing/driver/guarded_buffer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::GuardedBuffer;

// Names each type by its enumerator, while the table under test relies on position alone. A
// reordered enumeration or a swapped table entry shows up here, except between NUMERIC and
// BIGNUMERIC, which share a converter.
TEST(ResultConvertersTest, EveryTypeReachesItsConverter) {
  const struct {
    DSType type;
    ResultConverter converter;
  } table[] = {
      {DSType::kArray, &ConvertFromArrayDSValue},
      {DSType::kBigNumeric, &ConvertFromNumericDSValue},
      {DSType::kNumeric, &ConvertFromNumericDSValue},
      {DSType::kBytes, &ConvertFromBytesDSValue},
      {DSType::kInt64, &ConvertFromInt64DSValue},
      {DSType::kDate, &ConvertFromDateDSValue},
      {DSType::kFloat64, &ConvertFromFloat64DSValue},
      {DSType::kInterval, &ConvertFromIntervalDSValue},
      {DSType::kGeography, &ConvertFromGeographyDSValue},
      {DSType::kDatetime, &ConvertFromDatetimeDSValue},
      {DSType::kTime, &ConvertFromTimeDSValue},
      {DSType::kBool, &ConvertFromBooleanDSValue},
      {DSType::kString, &ConvertFromStringDSValue},
      {DSType::kRange, &ConvertFromRangeDSValue},
      {DSType::kStruct, &ConvertFromStructDSValue},
      {DSType::kJson, &ConvertFromJsonDSValue},
      {DSType::kTimestamp, &ConvertFromTimestampDSValue},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ResultConverterFor(row.type), row.converter)
        << static_cast<int>(row.type);
  }
  EXPECT_EQ(ResultConverterFor(DSType::kNull), nullptr);
  // Covers the lower end of the range check, which a cast straight to an unsigned index would
  // miss.
  EXPECT_EQ(ResultConverterFor(static_cast<DSType>(-1)), nullptr);
}

TEST(ResultConvertersTest, NullCellsAndUnknownTypes) {
  GuardedBuffer out(8);
  ApplicationBuffer buffer = out.Application(SQL_C_CHAR);
  EXPECT_TRUE(ConvertFromDSValue(DSType::kString, DSValue::Null(), buffer)
                  .IsEmpty());
  EXPECT_EQ(out.length(), SQL_NULL_DATA);
  EXPECT_TRUE(out.Untouched());

  // Stays null for the rest of the test. The last call is unaffected, because its cell is not NULL
  // and the missing converter is reported before any length is stored.
  buffer.length_indicator = nullptr;
  const auto no_indicator =
      ConvertFromDSValue(DSType::kInt64, DSValue::Null(), buffer);
  EXPECT_EQ(no_indicator.sql_state, "22002");
  EXPECT_EQ(no_indicator.message, "Indicator variable required but not supplied");

  const auto unknown =
      ConvertFromDSValue(DSType::kNull, DSValue::FromText("x"), buffer);
  EXPECT_EQ(unknown.sql_state, "HYC00");
  EXPECT_EQ(unknown.message, "Data type not supported");
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(ResultConvertersTest, AStringOfOneZeroByteIsNotNull) {
  GuardedBuffer out(4);
  // Built by count, because a "\0" literal passed as a C string would give an empty text.
  const DSValue zero = DSValue::FromText(std::string(1, '\0'));
  EXPECT_TRUE(
      ConvertFromDSValue(DSType::kString, zero, out.Application(SQL_C_CHAR))
          .IsEmpty());
  EXPECT_EQ(out.length(), 1);
  // Two zero bytes: the value itself and the terminator, which the length of 1 does not count.
  EXPECT_EQ(out.Prefix(2), std::string(2, '\0'));
  EXPECT_TRUE(out.UntouchedFrom(2));
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(ResultConvertersTest, TheStoredLengthStaysWhereAConverterWritesNone) {
  GuardedBuffer out(60);
  // "1e20" has the form of a number, so it reaches the epoch parser and is refused there. The
  // range converter then returns before any writer could set a length.
  const DSValue range = DSValue::FromText("[1e20, 0)");
  const auto record =
      ConvertFromDSValue(DSType::kRange, range, out.Application(SQL_C_CHAR));
  EXPECT_EQ(record.sql_state, "22007");
  // The 9 bytes of "[1e20, 0)", stored by `ConvertFromDSValue` before the converter ran.
  EXPECT_EQ(out.length(), static_cast<SQLLEN>(range.size()));
  EXPECT_TRUE(out.Untouched());
  EXPECT_TRUE(out.GuardsIntact());
}

// Every converter answers exactly the C types it does not accept with its
// unsupported-type record, and nothing else with it.
TEST(ResultConvertersTest, AcceptedCTypesMatchTheConverters) {
  const SQL_TIMESTAMP_STRUCT ts{2024, 3, 5, 7, 8, 9, 0};
  // The cells have to be readable by their converters. The range converter, for one, parses "[0,
  // 1)" as epochs before it looks at the C type, so a refused bound would hide the
  // unsupported-type record.
  const struct {
    DSType type;
    DSValue cell;
  } samples[] = {
      {DSType::kArray, DSValue::FromText("[1]")},
      {DSType::kBigNumeric, DSValue::FromText("1")},
      {DSType::kNumeric, DSValue::FromText("1")},
      {DSType::kBytes, DSValue::FromText("AQID")},
      {DSType::kInt64, DSValue::FromObject(std::int64_t{1})},
      {DSType::kDate, DSValue::FromObject(SQL_DATE_STRUCT{2024, 3, 5})},
      {DSType::kFloat64, DSValue::FromObject(1.0)},
      {DSType::kInterval, DSValue::FromText("0-0 1 0:0:0")},
      {DSType::kGeography, DSValue::FromText("POINT(1 2)")},
      {DSType::kDatetime, DSValue::FromObject(ts)},
      {DSType::kTime, DSValue::FromObject(TimeOfDay{{7, 8, 9}, 0, 0})},
      {DSType::kBool, DSValue::FromText("true")},
      {DSType::kString, DSValue::FromText("1")},
      {DSType::kRange, DSValue::FromText("[0, 1)")},
      {DSType::kStruct, DSValue::FromText("{}")},
      {DSType::kJson, DSValue::FromText("{}")},
      {DSType::kTimestamp, DSValue::FromObject(ts)},
  };
  std::vector<SQLSMALLINT> c_types = {
      SQL_C_CHAR,     SQL_C_WCHAR,    SQL_C_BINARY,   SQL_C_NUMERIC,
      SQL_C_BIT,      SQL_C_FLOAT,    SQL_C_DOUBLE,   SQL_C_STINYINT,
      SQL_C_UTINYINT, SQL_C_TINYINT,  SQL_C_SSHORT,   SQL_C_USHORT,
      SQL_C_SHORT,    SQL_C_SLONG,    SQL_C_ULONG,    SQL_C_LONG,
      SQL_C_SBIGINT,  SQL_C_UBIGINT,  SQL_C_TYPE_DATE, SQL_C_TYPE_TIME,
      SQL_C_TYPE_TIMESTAMP, SQL_C_DATE, SQL_C_TIME, SQL_C_TIMESTAMP,
      SQL_C_GUID,     SQL_C_DEFAULT};
  // The interval C types have consecutive codes, so the loop adds all thirteen, from year to
  // minute-to-second.
  for (SQLSMALLINT c = SQL_C_INTERVAL_YEAR; c <= SQL_C_INTERVAL_MINUTE_TO_SECOND;
       ++c) {
    c_types.push_back(c);
  }
  for (const auto& sample : samples) {
    for (SQLSMALLINT c_type : c_types) {
      // A new buffer for each pair, so that bytes written for one C type cannot upset the
      // untouched check of the next.
      GuardedBuffer out(64);
      // Calls the converter directly, without the NULL check, the stored length or the shaped
      // numeric route of `ConvertFromDSValue`, so the record is the converter's own.
      const auto record =
          ResultConverterFor(sample.type)(sample.cell, out.Application(c_type));
      // The state alone would not do, since "HY000" is a general error. The message has to match
      // as well, in either of its two wordings.
      const bool unsupported =
          record.sql_state == "HY000" &&
          (record.message == "Conversion is unsupported" ||
           record.message == "Unsupported conversion type");
      // Fails in both directions: when a converter refuses a C type that `IsAcceptedCType` allows,
      // and when it takes one that the function rules out. Any other error on an accepted type
      // passes.
      EXPECT_EQ(unsupported, !IsAcceptedCType(sample.type, c_type))
          << "type " << static_cast<int>(sample.type) << " C type " << c_type
          << ": " << record.sql_state << " " << record.message;
      if (unsupported) {
        EXPECT_TRUE(out.Untouched());
      }
      EXPECT_TRUE(out.GuardsIntact());
    }
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
