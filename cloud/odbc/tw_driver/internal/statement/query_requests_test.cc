/*
 * Builds requests against a test connection and statement and compares the fields that would be
 * sent. The first group changes connection settings and rebuilds, so each request shows the
 * settings as they stand at that call. The second binds application buffers, hands over parameters
 * carrying a dry run's type and fills them for one parameter set; binding has to come before
 * filling, since the fill reads both parameter descriptors. The last test needs no fixture,
 * because named-parameter requests take all their input as arguments.
 */
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using testing::StatementFixture;

class PostQueryRequestTest : public StatementFixture {
 protected:
  DsnConfiguration& settings() { return connection().dsn_configuration; }
};

// The product is capped at the 64-bit maximum, 9223372036854775807. 9223372036854775 s × 1000 =
// 9223372036854775000 still lies under it; one second more would be 9223372036854776000, so the
// cap is sent instead. The last two cases pin that edge from both sides.
TEST_F(PostQueryRequestTest, TimeoutIsWholeSecondsTimesAThousandSaturating) {
  struct Case {
    SQLULEN seconds;
    std::int64_t milliseconds;
  };
  const Case cases[] = {
      {0, 0},
      {30, 30000},
      // Above 32 bits the seconds are not cut to their low word.
      {(SQLULEN{1} << 32) + 30, ((std::int64_t{1} << 32) + 30) * 1000},
      {std::numeric_limits<SQLULEN>::max(),
       std::numeric_limits<std::int64_t>::max()},
      {SQLULEN{9223372036854775ULL}, 9223372036854775000LL},
      {SQLULEN{9223372036854776ULL}, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    auto post =
        ConstructPostQueryRequest(connection(), "SELECT 1", c.seconds, "EU");
    EXPECT_EQ(post.query_request.timeout.count(), c.milliseconds);
  }
}

TEST_F(PostQueryRequestTest, SettingsShapeTheRequest) {
  settings().Catalog = "proj";
  settings().UseLegacySql = true;
  settings().UseQueryCache = false;
  settings().MaximumBytesBilled = 0;
  settings().QueryProperties = {{"time_zone", "UTC"}};
  auto plain = ConstructPostQueryRequest(connection(), "SELECT 1", 5, "EU");
  EXPECT_EQ(plain.project_id, "proj");
  EXPECT_EQ(plain.query_request.query, "SELECT 1");
  EXPECT_EQ(plain.query_request.location, "EU");
  EXPECT_TRUE(plain.query_request.use_legacy_sql);
  EXPECT_FALSE(plain.query_request.use_query_cache);
  EXPECT_FALSE(plain.query_request.dry_run);
  EXPECT_EQ(plain.query_request.maximum_bytes_billed, 0);
  EXPECT_TRUE(plain.query_request.job_creation_mode.value.empty());
  EXPECT_TRUE(plain.query_request.default_dataset.dataset_id.empty());
  EXPECT_TRUE(plain.query_request.request_id.empty());
  EXPECT_TRUE(plain.query_request.parameter_mode.empty());
  ASSERT_EQ(plain.query_request.connection_properties.size(), 1U);
  EXPECT_FALSE(plain.query_request.create_session);

  settings().MaximumBytesBilled = 1000;
  settings().JobCreationMode = true;
  settings().DefaultDataset = "shop";
  auto full = ConstructPostQueryRequest(connection(), "SELECT 1", 5, "EU");
  EXPECT_EQ(full.query_request.maximum_bytes_billed, 1000);
  EXPECT_EQ(full.query_request.job_creation_mode.value,
            "JOB_CREATION_REQUIRED");
  EXPECT_EQ(full.query_request.default_dataset.project_id, "proj");
  EXPECT_EQ(full.query_request.default_dataset.dataset_id, "shop");
  // A negative limit counts as no limit: -5 goes out as 0, the same value as the limit of 0 above.
  settings().MaximumBytesBilled = -5;
  EXPECT_EQ(ConstructPostQueryRequest(connection(), "q", 0, "")
                .query_request.maximum_bytes_billed,
            0);
}

TEST_F(PostQueryRequestTest, SessionsAndPrivateEndpoints) {
  settings().PrivateEndpointLinkUris =
      "TARNWELL=https://mine-tarnwell.korvel.cloud";
  settings().QueryProperties = {{"a", "1"}};
  auto endpoint = ConstructPostQueryRequest(connection(), "q", 0, "EU");
  // Kept for comparison with the open-session build below, which must give the same location; the
  // test does not fix what location the endpoint yields for "EU".
  const std::string found = endpoint.query_request.location;

  // Sessions enabled, none open: a new session in the session location,
  // whatever the endpoint gave.
  settings().EnableSession = true;
  settings().SessionLocation = "asia-east1";
  auto create = ConstructPostQueryRequest(connection(), "q", 0, "EU");
  EXPECT_TRUE(create.query_request.create_session);
  EXPECT_EQ(create.query_request.location, "asia-east1");
  // Still just the configured property: asking for a new session adds no "session_id", as there is
  // no id yet.
  ASSERT_EQ(create.query_request.connection_properties.size(), 1U);

  // An open session: its id after the properties, no new session.
  connection().session.Clear();
  // Adopting an id is what switches the builder from create to reuse. EnableSession stays true,
  // and the location goes back from "asia-east1" to the endpoint's.
  connection().session.Adopt("s-1");
  auto reuse = ConstructPostQueryRequest(connection(), "q", 0, "EU");
  EXPECT_FALSE(reuse.query_request.create_session);
  EXPECT_EQ(reuse.query_request.location, found);
  ASSERT_EQ(reuse.query_request.connection_properties.size(), 2U);
  EXPECT_EQ(reuse.query_request.connection_properties[0].key, "a");
  EXPECT_EQ(reuse.query_request.connection_properties[1].key, "session_id");
  EXPECT_EQ(reuse.query_request.connection_properties[1].value, "s-1");
}

// Tests bind through the statement, then fill a vector of typed parameters from its descriptors.
// The vector's size, not the number of bound records, decides how many parameters are filled.
class PositionalParametersTest : public StatementFixture {
 protected:
  DescriptorHandle& apd() {
    return *statement().GetDescriptorHandle(kApplicationParamDescriptor);
  }
  DescriptorHandle& ipd() {
    return *statement().GetDescriptorHandle(kImplementationParamDescriptor);
  }
  // Column size and decimal digits are passed as 0, so a test whose result depends on the declared
  // precision or scale has to call SQLBindParameterInternal itself. A failed assertion ends just
  // this helper, not the calling test.
  void Bind(SQLUSMALLINT number, SQLSMALLINT c_type, SQLSMALLINT sql_type,
            void* value, SQLLEN buffer_length, SQLLEN* indicator) {
    ASSERT_EQ(SQLBindParameterInternal(statement_handle(), number,
                                       SQL_PARAM_INPUT, c_type, sql_type, 0, 0,
                                       value, buffer_length, indicator),
              SQL_SUCCESS);
  }
  // An empty text stands for a parameter whose type the dry run did not report. Position in the
  // vector gives the parameter number: element 0 belongs to record 1.
  static std::vector<tw::QueryParameter> Typed(std::vector<std::string> types) {
    std::vector<tw::QueryParameter> parameters;
    for (auto& t : types) {
      tw::QueryParameter p;
      p.parameter_type.type = t;
      parameters.push_back(p);
    }
    return parameters;
  }
  // Passes no CollectedValues, so with `from_param_data` the bytes come from put_data_buffer of
  // the APD record. The same vector may be filled again for another set.
  odbc_internal::StatusRecord Fill(std::vector<tw::QueryParameter>& parameters,
                                   SQLULEN set, bool from_param_data = false) {
    return ConstructPositionalQueryParams(apd(), ipd(), parameters,
                                          from_param_data, set);
  }
};

// Each case binds one parameter with a declared SQL type, gives it the
// dry run's type, and reads the type and value that go into the request.
TEST_F(PositionalParametersTest, DeclaredTypeStandsWhereTheDryRunSaysString) {
  struct Case {
    const char* dry_run;  // "" for a parameter the dry run reported no type for
    SQLSMALLINT c_type;
    SQLSMALLINT sql_type;
    SQLULEN column_size;
    SQLSMALLINT digits;
    std::string value;  // the bound bytes
    const char* sent_type;
    const char* sent_value;  // or the SQLSTATE of a refused value
  };
  const SQL_DATE_STRUCT date{2024, 1, 31};
  const SQL_TIMESTAMP_STRUCT stamp{2024, 1, 31, 10, 20, 30, 0};
  const std::string date_bytes(reinterpret_cast<const char*>(&date),
                               sizeof date);
  const std::string stamp_bytes(reinterpret_cast<const char*>(&stamp),
                                sizeof stamp);
  const SQLINTEGER one = 1;
  const std::string one_bytes(reinterpret_cast<const char*>(&one), sizeof one);
  const double half = 0.5;
  const std::string half_bytes(reinterpret_cast<const char*>(&half),
                               sizeof half);
  // NUMERIC takes at most 38 digits, 9 of them after the point: (38, 9) fits, (39, 2) has too many
  // digits and (20, 10) too many decimals, so those two become BIGNUMERIC. "QUJD" is the base64
  // form of the bytes "ABC", sent for BYTES; the same bytes sent as STRING stay "ABC". The bytes
  // FF FE are not valid UTF-8 and are refused with 22018.
  const Case cases[] = {
      // The dry run inferred a type: it is sent, the value converted to it.
      {"DATETIME", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
       stamp_bytes, "DATETIME", "2024-01-31 10:20:30"},
      {"INT64", SQL_C_CHAR, SQL_VARCHAR, 10, 0, "7", "INT64", "7"},
      {"DATE", SQL_C_CHAR, SQL_CHAR, 10, 0, "2024-01-31", "DATE",
       "2024-01-31"},
      {"BYTES", SQL_C_BINARY, SQL_VARCHAR, 3, 0, "ABC", "BYTES", "QUJD"},
      // STRING or nothing reported: the declared type's own.
      {"STRING", SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, date_bytes, "DATE",
       "2024-01-31"},
      {"", SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, date_bytes, "DATE",
       "2024-01-31"},
      {"STRING", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, stamp_bytes,
       "TIMESTAMP", "2024-01-31 10:20:30"},
      {"STRING", SQL_C_CHAR, SQL_TYPE_TIME, 8, 0, "10:20:30", "TIME",
       "10:20:30"},
      {"STRING", SQL_C_LONG, SQL_INTEGER, 0, 0, one_bytes, "INT64", "1"},
      {"STRING", SQL_C_CHAR, SQL_BIGINT, 0, 0, "42", "INT64", "42"},
      {"STRING", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, half_bytes, "FLOAT64", "0.5"},
      {"STRING", SQL_C_DOUBLE, SQL_REAL, 0, 0, half_bytes, "FLOAT64", "0.5"},
      {"STRING", SQL_C_CHAR, SQL_NUMERIC, 38, 9, "12.5", "NUMERIC", "12.5"},
      {"STRING", SQL_C_CHAR, SQL_DECIMAL, 39, 2, "12.5", "BIGNUMERIC", "12.5"},
      {"STRING", SQL_C_CHAR, SQL_NUMERIC, 20, 10, "12.5", "BIGNUMERIC",
       "12.5"},
      {"STRING", SQL_C_BIT, SQL_BIT, 1, 0, std::string(1, '\1'), "BOOL",
       "true"},
      {"STRING", SQL_C_BINARY, SQL_VARBINARY, 3, 0, "ABC", "BYTES", "QUJD"},
      {"STRING", SQL_C_CHAR, SQL_INTERVAL_DAY, 2, 0, "5", "INTERVAL",
       "0-0 5 0:0:0"},
      // Character types: STRING; binary data is its own text.
      {"STRING", SQL_C_CHAR, SQL_VARCHAR, 5, 0, "hello", "STRING", "hello"},
      {"", SQL_C_CHAR, SQL_WLONGVARCHAR, 5, 0, "hello", "STRING", "hello"},
      {"STRING", SQL_C_BINARY, SQL_VARCHAR, 3, 0, "ABC", "STRING", "ABC"},
      {"STRING", SQL_C_BINARY, SQL_WVARCHAR, 2, 0, "\xFF\xFE", "STRING",
       "22018"},
      // Text declared as another type is checked as that type.
      {"STRING", SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, "not-a-date", "DATE",
       "22007"},
      {"STRING", SQL_C_CHAR, SQL_INTEGER, 10, 0, "12abc", "INT64", "22018"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dry_run) + " / " + std::to_string(c.sql_type) +
                 " / " + c.sent_type);
    apd().UnbindAllDescriptorRecordsFrom(0);
    ipd().UnbindAllDescriptorRecordsFrom(0);
    // The bind call needs a writable address and the table is const. The copy must outlive the
    // fill, since the descriptor keeps the pointer and not the bytes.
    std::string buffer = c.value;
    SQLLEN length = static_cast<SQLLEN>(buffer.size());
    ASSERT_EQ(SQLBindParameterInternal(
                  statement_handle(), 1, SQL_PARAM_INPUT, c.c_type, c.sql_type,
                  c.column_size, c.digits, buffer.data(),
                  static_cast<SQLLEN>(buffer.size()), &length),
              SQL_SUCCESS);
    auto parameters = Typed({c.dry_run});
    const odbc_internal::StatusRecord filled = Fill(parameters, 0);
    // The type is chosen even when the value is refused, so it is checked for both outcomes:
    // "12abc" declared SQL_INTEGER gives 22018 with the type already INT64.
    EXPECT_EQ(parameters[0].parameter_type.type, c.sent_type);
    // Tells an SQLSTATE from a value by its form: five characters, the first two of them digits.
    // "22018" matches; "hello" starts with a letter and "12.5" has four characters. A new row
    // expecting a value such as "12345" would be taken for a refusal.
    if (std::strlen(c.sent_value) == 5 && std::isdigit(c.sent_value[0]) &&
        std::isdigit(c.sent_value[1])) {
      EXPECT_EQ(filled.sql_state, c.sent_value);
    } else {
      EXPECT_TRUE(filled.IsEmpty()) << filled.message;
      EXPECT_EQ(parameters[0].parameter_value.value, c.sent_value);
    }
  }
}

// The declared SQL_TYPE_DATE gives way to the inferred ARRAY, and the element type under it must
// survive, since ARRAY alone does not say what it holds.
TEST_F(PositionalParametersTest, AnInferredArrayTypeStaysWhole) {
  char text[] = "x";
  auto parameters = Typed({"ARRAY"});
  parameters[0].parameter_type.array_type =
      std::make_shared<tw::QueryParameterType>();
  parameters[0].parameter_type.array_type->type = "INT64";
  SQLLEN null_data = SQL_NULL_DATA;
  Bind(1, SQL_C_CHAR, SQL_TYPE_DATE, text, sizeof text, &null_data);
  ASSERT_TRUE(Fill(parameters, 0).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_type.type, "ARRAY");
  ASSERT_NE(parameters[0].parameter_type.array_type, nullptr);
  EXPECT_EQ(parameters[0].parameter_type.array_type->type, "INT64");
}

TEST_F(PositionalParametersTest, ANullValueCarriesTheDeclaredType) {
  SQL_DATE_STRUCT date{};
  SQLLEN null_data = SQL_NULL_DATA;
  Bind(1, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &date, sizeof date, &null_data);
  auto parameters = Typed({"STRING"});
  ASSERT_TRUE(Fill(parameters, 0).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_type.type, "DATE");
  EXPECT_TRUE(parameters[0].parameter_value.is_null);
}

// Column-wise, an address is base + offset + set × element size, with separate sizes for data and
// indicators: set 2 reads its value at 32 + 2 × 4 = 40 and its indicator at 32 + 2 × 8 = 48.
TEST_F(PositionalParametersTest, ColumnWiseSetTwoWithAnOffset) {
  // Set 2 of an SQL_C_LONG array: data at +8, indicator at +16, both moved
  // by the bind offset (here 32 bytes).
  alignas(8) unsigned char data[64] = {};
  alignas(8) unsigned char indicators[64] = {};
  const SQLLEN offset_bytes = 32;
  SQLLEN offset = offset_bytes;
  const SQLINTEGER value = 4242;
  const SQLLEN indicator = 0;
  std::memcpy(data + offset_bytes + 8, &value, sizeof value);
  std::memcpy(indicators + offset_bytes + 16, &indicator, sizeof indicator);
  // Everything else reads as NULL, so a wrong address shows.
  for (int i = 0; i < 3; ++i) {
    if (i == 2) continue;
    const SQLLEN null_data = SQL_NULL_DATA;
    // Marks sets 0 and 1, at bytes 32 and 40. Stepping the indicator by the data's 4 bytes would
    // land on 40 and give NULL instead of 4242.
    std::memcpy(indicators + offset_bytes + 8 * i, &null_data,
                sizeof null_data);
  }
  Bind(1, SQL_C_LONG, SQL_INTEGER, data, 0,
       reinterpret_cast<SQLLEN*>(indicators));
  apd().header.bind_offset_ptr = &offset;
  auto parameters = Typed({"INT64"});
  ASSERT_TRUE(Fill(parameters, 2).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "4242");
  ASSERT_TRUE(Fill(parameters, 1).IsEmpty());
  EXPECT_TRUE(parameters[0].parameter_value.is_null);
}

TEST_F(PositionalParametersTest, RowWiseSetsWithAnOffset) {
  struct Row {
    SQLINTEGER number;
    SQLLEN number_indicator;
    char text[8];
    SQLLEN text_length;
  };
  Row rows[4] = {};
  for (int i = 0; i < 4; ++i) {
    rows[i].number = 100 + i;
    rows[i].number_indicator = 0;
    std::snprintf(rows[i].text, sizeof rows[i].text, "r%d", i);
    rows[i].text_length = SQL_NTS;
  }
  rows[2].text_length = SQL_NULL_DATA;
  Bind(1, SQL_C_LONG, SQL_INTEGER, &rows[0].number, 0,
       &rows[0].number_indicator);
  Bind(2, SQL_C_CHAR, SQL_VARCHAR, rows[0].text, sizeof rows[0].text,
       &rows[0].text_length);
  // A bind type other than column-wise is the stride in bytes, used for data and indicators alike.
  // With the offset of one row, set n reads row n + 1: set 0 gives 101, set 1 gives 102 and a NULL
  // text, set 2 gives 103.
  apd().header.bind_type = sizeof(Row);
  SQLLEN offset = static_cast<SQLLEN>(sizeof(Row));  // starts at row 1
  apd().header.bind_offset_ptr = &offset;
  auto parameters = Typed({"INT64", "STRING"});
  ASSERT_TRUE(Fill(parameters, 0).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "101");
  EXPECT_EQ(parameters[1].parameter_value.value, "r1");
  ASSERT_TRUE(Fill(parameters, 1).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "102");
  EXPECT_TRUE(parameters[1].parameter_value.is_null);
  ASSERT_TRUE(Fill(parameters, 2).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "103");
  EXPECT_EQ(parameters[1].parameter_value.value, "r3");
  // The same element was NULL after set 1, so a fill has to clear the mark as well as set the
  // value.
  EXPECT_FALSE(parameters[1].parameter_value.is_null);
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
// would change it. Fractions are cut towards zero: "12.7" gives 12 and "-0.5" gives 0 without a
// sign. "1e20" lies above the 64-bit maximum of about 9.22e18 and fails rather than being capped.
TEST_F(PositionalParametersTest, Int64TextsAreExactIntegers) {
  struct Case {
    const char* text;
    const char* sent;  // null: the set fails with HY000
  };
  const Case cases[] = {
      {"9007199254740993", "9007199254740993"},
      {"1e3", "1000"},
      {"12.7", "12"},
      {"-0.5", "0"},
      {"12.0", "12"},
      {"1e20", nullptr},
      {"x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.text);
    SQLLEN length = SQL_NTS;
    Bind(1, SQL_C_CHAR, SQL_VARCHAR, text, sizeof text, &length);
    auto parameters = Typed({"INT64"});
    auto record = Fill(parameters, 0);
    if (c.sent == nullptr) {
      EXPECT_EQ(record.sql_state, "HY000");
      EXPECT_EQ(record.message,
                "Internal error: Not a valid floating point value");
    } else {
      ASSERT_TRUE(record.IsEmpty()) << record.message;
      EXPECT_EQ(parameters[0].parameter_value.value, c.sent);
    }
  }
  // A 64-bit integer buffer goes through exactly too.
  SQLBIGINT big = 9007199254740993LL;
  SQLLEN size = 0;
  Bind(1, SQL_C_SBIGINT, SQL_BIGINT, &big, 0, &size);
  auto parameters = Typed({"INT64"});
  ASSERT_TRUE(Fill(parameters, 0).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "9007199254740993");
}

TEST_F(PositionalParametersTest, DataAtExecutionAndFailures) {
  SQLINTEGER token = 0;
  // SQL_LEN_DATA_AT_EXEC(0) and the plain SQL_DATA_AT_EXEC used further down are different
  // indicator values; both mark a value that is sent later.
  SQLLEN at_exec = SQL_LEN_DATA_AT_EXEC(0);
  Bind(1, SQL_C_CHAR, SQL_VARCHAR, &token, 0, &at_exec);
  auto parameters = Typed({"STRING"});
  auto need = Fill(parameters, 0);
  // A signal rather than a failure: the fill stops because the value has yet to be put, and is
  // repeated with `from_param_data` once it has.
  EXPECT_EQ(need.sql_state, "SQL_NEED_DATA");
  EXPECT_EQ(need.message,
            "The bound param is set for SQL_DATA_AT_EXEC/SQL_LEN_DATA_AT_EXEC");

  // From SQLParamData: the collected bytes, never the token.
  DescriptorRecord& record = apd().GetOrCreateRecord(1);
  record.put_data_buffer = {'a', 'b', 'c'};
  ASSERT_TRUE(Fill(parameters, 0, true).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "abc");
  // No bytes and NULL are different things: an empty buffer gives an empty text, and
  // put_data_is_null is what gives NULL.
  record.put_data_buffer.clear();
  ASSERT_TRUE(Fill(parameters, 0, true).IsEmpty());
  EXPECT_EQ(parameters[0].parameter_value.value, "");
  EXPECT_FALSE(parameters[0].parameter_value.is_null);
  record.put_data_is_null = true;
  ASSERT_TRUE(Fill(parameters, 0, true).IsEmpty());
  EXPECT_TRUE(parameters[0].parameter_value.is_null);

  // A fixed-size value put short is refused rather than read past.
  SQLLEN long_at_exec = SQL_DATA_AT_EXEC;
  Bind(1, SQL_C_LONG, SQL_INTEGER, &token, 0, &long_at_exec);
  // The NULL mark set above must be gone before the next fill: with it in place the value would be
  // NULL without any conversion, and the two bytes put for a four-byte integer would not be
  // noticed.
  statement().ResetDataAtExecution();
  apd().GetOrCreateRecord(1).put_data_buffer = {1, 2};
  auto typed = Typed({"INT64"});
  EXPECT_EQ(Fill(typed, 0, true).sql_state, "HY000");

  // A null buffer, then missing records.
  SQLLEN plain = 0;
  Bind(1, SQL_C_LONG, SQL_INTEGER, nullptr, 0, &plain);
  auto null_buffer = Fill(typed, 0);
  EXPECT_EQ(null_buffer.sql_state, "HY009");
  EXPECT_EQ(null_buffer.message, "The bound param buffer was null");
  // Two parameters against one bound record: the first is filled from `token`, which is 0, and the
  // second finds no record.
  auto two = Typed({"INT64", "INT64"});
  Bind(1, SQL_C_LONG, SQL_INTEGER, &token, 0, &plain);
  auto missing = Fill(two, 0);
  EXPECT_EQ(missing.sql_state, "07002");
  EXPECT_EQ(missing.message,
            "Expected descriptor record does not exist during query "
            "execution.");
  // The parameters before the failing one are filled.
  EXPECT_EQ(two[0].parameter_value.value, "0");
  // Removing just the IPD record is enough for 07002, though the APD still has its binding: a fill
  // needs both.
  ipd().records.erase(1);
  EXPECT_EQ(Fill(typed, 0).sql_state, "07002");
  std::vector<tw::QueryParameter> none;
  EXPECT_TRUE(Fill(none, 0).IsEmpty());
}

// The first call leaves all three texts empty and gets the catalog's message, which fixes the
// order of the checks; the next two leave one text empty at a time.
TEST(NamedParameterRequestTest, ChecksInOrderAndBuildsAStandardQuery) {
  auto no_catalog = ConstructNamedParametersPostQueryRequest("", "", "", {});
  ASSERT_FALSE(no_catalog.ok());
  EXPECT_EQ(no_catalog.record()->sql_state, "HY090");
  EXPECT_EQ(no_catalog.record()->message,
            "Cannot construct named parameter query request: catalog name "
            "is required");
  EXPECT_EQ(ConstructNamedParametersPostQueryRequest("c", "", "q", {})
                .record()
                ->message,
            "Cannot construct named parameter query request: dataset name "
            "is required");
  EXPECT_EQ(ConstructNamedParametersPostQueryRequest("c", "d", "", {})
                .record()
                ->message,
            "Cannot construct named parameter query request: parameterized "
            "query is required");

  // The map sorts by name, so "a" comes first although "z" is listed first, and index 1 holds the
  // value "1" of "z".
  auto parameters = ConstructStringQueryParameters({{"z", "1"}, {"a", "2"}});
  ASSERT_TRUE(parameters.ok());
  ASSERT_EQ(parameters->size(), 2U);
  EXPECT_EQ((*parameters)[0].name, "a");
  EXPECT_EQ((*parameters)[0].parameter_type.type, "STRING");
  EXPECT_EQ((*parameters)[1].parameter_value.value, "1");
  auto post = ConstructNamedParametersPostQueryRequest("c", "d", "SELECT @a",
                                                       *parameters);
  ASSERT_TRUE(post.ok());
  EXPECT_EQ(post->project_id, "c");
  EXPECT_EQ(post->query_request.parameter_mode, "NAMED");
  EXPECT_FALSE(post->query_request.use_legacy_sql);
  EXPECT_EQ(post->query_request.default_dataset.dataset_id, "d");
  EXPECT_EQ(post->query_request.query_parameters.size(), 2U);

  auto empty_name = ConstructStringQueryParameters({{"", "x"}});
  ASSERT_FALSE(empty_name.ok());
  EXPECT_EQ(empty_name.record()->message, "Invalid parameter name");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
