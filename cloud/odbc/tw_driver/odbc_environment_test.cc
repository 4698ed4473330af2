/*
 * Exercises the environment attribute workers on environments built directly in each test. It
 * covers the defaults, accepted and refused values, failed reads and wrong handles. Besides the
 * return code, the tests look at the diagnostics left on the handle, since the state and message
 * of a refusal are recorded there.
 */
#include "cloud/odbc/tw_driver/odbc_environment.h"

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Packs an integer into the pointer argument as an application would. Going through intptr_t
// extends the sign, so -1 sets every bit of the pointer.
SQLPOINTER AsValue(std::int64_t value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(value));
}

// Starts from -99, a value no test expects, so a read that succeeds without writing is noticed.
SQLINTEGER Get(EnvironmentHandle& environment, SQLINTEGER attribute) {
  SQLINTEGER value = -99;
  EXPECT_EQ(SQLGetEnvAttrInternal(&environment, attribute, &value, 0, nullptr),
            SQL_SUCCESS);
  return value;
}

TEST(EnvironmentAttributes, DefaultsWithoutAnySet) {
  EnvironmentHandle environment;
  EXPECT_EQ(Get(environment, SQL_ATTR_ODBC_VERSION), SQL_OV_ODBC3);
  EXPECT_EQ(Get(environment, SQL_ATTR_CONNECTION_POOLING), SQL_CP_OFF);
  EXPECT_EQ(Get(environment, SQL_ATTR_CP_MATCH), SQL_CP_STRICT_MATCH);
  EXPECT_EQ(Get(environment, SQL_ATTR_OUTPUT_NTS), SQL_TRUE);
}

// A null `message` marks a case that must succeed: the value then reads back and no record is
// left. Otherwise exactly one "HY024" record is expected, and the attribute must keep its earlier
// value.
TEST(EnvironmentAttributes, SetAndRefuse) {
  struct Case {
    SQLINTEGER attribute;
    std::int64_t value;
    SQLRETURN expected;
    const char* message;  // of the refusal
  };
  // The match attribute's message prints the value as unsigned, so -1 appears as 4294967295, which
  // is 2^32 - 1.
  const Case cases[] = {
      {SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC2, SQL_SUCCESS, nullptr},
      {SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3, SQL_SUCCESS, nullptr},
      {SQL_ATTR_ODBC_VERSION, 380, SQL_ERROR,
       "Unsupported attribute value for EnvAttrOdbcVersion:380"},
      {SQL_ATTR_CONNECTION_POOLING, 0, SQL_SUCCESS, nullptr},
      {SQL_ATTR_CONNECTION_POOLING, 2, SQL_SUCCESS, nullptr},
      {SQL_ATTR_CONNECTION_POOLING, 3, SQL_ERROR,
       "Unsupported attribute value for EnvAttrConnectionPool:3"},
      {SQL_ATTR_CP_MATCH, 1, SQL_SUCCESS, nullptr},
      {SQL_ATTR_CP_MATCH, -1, SQL_ERROR,
       "Unsupported attribute value for EnvAttrConnectionPoolMatch:4294967295"},
      {SQL_ATTR_OUTPUT_NTS, SQL_TRUE, SQL_SUCCESS, nullptr},
      {SQL_ATTR_OUTPUT_NTS, SQL_FALSE, SQL_ERROR,
       "Unsupported attribute value for EnvAttrOutputNTS:0"},
      {-5, 1, SQL_ERROR,
       "Unsupported environment attribute passed to SetAttribute: -5"},
  };
  for (const auto& c : cases) {
    // A new environment for each case keeps the record counts exact and the attribute at its
    // default.
    EnvironmentHandle environment;
    // -5 is not an attribute that can be read. Calling Get on it would fail the test's own
    // expectation, so the read is skipped here and after the refusal.
    const SQLINTEGER before =
        c.attribute == -5 ? 0 : Get(environment, c.attribute);
    EXPECT_EQ(SQLSetEnvAttrInternal(&environment, c.attribute,
                                    AsValue(c.value), 0),
              c.expected)
        << c.attribute << "=" << c.value;
    if (c.message == nullptr) {
      EXPECT_EQ(Get(environment, c.attribute), c.value);
      EXPECT_TRUE(environment.diagnostics.records.empty());
      continue;
    }
    ASSERT_EQ(environment.diagnostics.records.size(), 1u);
    EXPECT_EQ(environment.diagnostics.records[0].sql_state, "HY024");
    EXPECT_EQ(environment.diagnostics.records[0].message, c.message);
    if (c.attribute != -5) {
      EXPECT_EQ(Get(environment, c.attribute), before);
    }
  }
}

TEST(EnvironmentAttributes, GetFailures) {
  EnvironmentHandle environment;
  // An arbitrary mark: finding 77 afterwards shows that the length argument was left untouched.
  SQLINTEGER length = 77;
  EXPECT_EQ(SQLGetEnvAttrInternal(&environment, SQL_ATTR_ODBC_VERSION, nullptr,
                                  4, &length),
            SQL_ERROR);
  ASSERT_EQ(environment.diagnostics.records.size(), 1u);
  EXPECT_EQ(environment.diagnostics.records[0].sql_state, "HY092");
  EXPECT_EQ(length, 77);

  SQLINTEGER value = 0;
  EXPECT_EQ(SQLGetEnvAttrInternal(&environment, 12345, &value, 4, &length),
            SQL_ERROR);
  // The same environment serves the whole test, so the newest record is looked up with back()
  // rather than by index.
  EXPECT_EQ(environment.diagnostics.records.back().message,
            "Unsupported environment attribute passed to GetAttribute: 12345");

  // Takes away the stored version to reach the case of a known attribute that has no value, which
  // is reported with a state of its own.
  environment.odbc_version.reset();
  EXPECT_EQ(SQLGetEnvAttrInternal(&environment, SQL_ATTR_ODBC_VERSION, &value,
                                  4, nullptr),
            SQL_ERROR);
  EXPECT_EQ(environment.diagnostics.records.back().sql_state, "HY001");
}

TEST(EnvironmentAttributes, InvalidHandles) {
  SQLINTEGER value = 0;
  EXPECT_EQ(SQLGetEnvAttrInternal(nullptr, SQL_ATTR_ODBC_VERSION, &value, 0,
                                  nullptr),
            SQL_INVALID_HANDLE);
  // A live handle of the wrong kind. It must be turned down by its type, and no record may be
  // added to it, since the call was not about a statement.
  StatementHandle statement(nullptr);
  EXPECT_EQ(SQLSetEnvAttrInternal(&statement, SQL_ATTR_ODBC_VERSION,
                                  AsValue(3), 0),
            SQL_INVALID_HANDLE);
  EXPECT_TRUE(statement.diagnostics.records.empty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
