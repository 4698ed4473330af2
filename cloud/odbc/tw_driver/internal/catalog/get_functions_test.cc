/*
 * Checks the three shapes of answer SQLGetFunctionsInternal gives: the ODBC 3 bitmap, the ODBC 2
 * array and the answer for a single identifier. The tests of successful calls fill the output with
 * a marker first, so a slot the call should write and a slot it should leave alone can be told
 * apart. Failing calls are judged by return code, by the diagnostics left on the connection and by
 * an unchanged output. The connection is only a handle with its flag set; no data source is
 * opened.
 */
#include "cloud/odbc/tw_driver/internal/catalog/get_functions.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Neither SQL_TRUE (1) nor SQL_FALSE (0), so a slot that still holds this value was not written.
constexpr SQLUSMALLINT kUntouched = 0xFFFF;

// Gathers the states in record order, so a test compares the whole list and notices an extra
// record as well as a wrong one.
std::vector<std::string> States(const ConnectionHandle& connection) {
  std::vector<std::string> states;
  for (const auto& record : connection.diagnostics.records) {
    states.push_back(record.sql_state);
  }
  return states;
}

class GetFunctionsTest : public ::testing::Test {
 protected:
  // The connection is given the address of environment_, so environment_ must stay declared first:
  // it is then built before connection_ and destroyed after it.
  GetFunctionsTest() : connection_(&environment_) {
    connection_.connected = true;
  }

  EnvironmentHandle environment_;
  ConnectionHandle connection_;
};

TEST_F(GetFunctionsTest, Odbc3BitmapClearsEveryWordButTheSupportedBits) {
  std::array<SQLUSMALLINT, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE> bitmap;
  bitmap.fill(kUntouched);
  ASSERT_EQ(SQLGetFunctionsInternal(&connection_, SQL_API_ODBC3_ALL_FUNCTIONS,
                                    bitmap.data()),
            SQL_SUCCESS);
  // Function id sits in word id / 16 at bit id % 16. For 1001 that is word 62 (62 * 16 = 992) and
  // bit 9, so 1001 to 1007 set bits 9 to 15, which is 0xFE00. A newly supported function needs its
  // bit added here.
  const std::map<int, SQLUSMALLINT> expected = {
      {0, 0x3BF0},   // 4 to 9, 11 to 13
      {1, 0x003F},   // 16 to 21
      {2, 0xBB00},   // 40, 41, 43 to 45, 47
      {3, 0xF7F3},   // 48, 49, 52 to 58, 60 to 63
      {4, 0x01CE},   // 65 to 67, 70 to 72 (not 68)
      {62, 0xFE00},  // 1001 to 1007
      {63, 0x3F5F},  // 1008 to 1012, 1014, 1016 to 1021
  };
  for (int word = 0; word < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; ++word) {
    auto it = expected.find(word);
    // A word missing from the map must be 0, not the marker, so the call has to clear the whole
    // bitmap and not just set bits in it.
    EXPECT_EQ(bitmap[word], it == expected.end() ? 0 : it->second)
        << "word " << word;
  }
  EXPECT_THAT(States(connection_), IsEmpty());
}

TEST_F(GetFunctionsTest, Odbc2ArrayFillsOnlyItsNumberedRange) {
  std::array<SQLUSMALLINT, 100> array;
  array.fill(kUntouched);
  ASSERT_EQ(SQLGetFunctionsInternal(&connection_, SQL_API_ALL_FUNCTIONS,
                                    array.data()),
            SQL_SUCCESS);
  // The array is indexed by the function id itself. Slot 0 and the slots from 73 up lie outside
  // the range 1 to 72 and must keep the marker.
  EXPECT_EQ(array[0], kUntouched);
  for (int id = 73; id < 100; ++id) EXPECT_EQ(array[id], kUntouched) << id;
  const std::map<int, SQLUSMALLINT> ones = {
      {SQL_API_SQLFREESTMT, 1}, {SQL_API_SQLBINDPARAMETER, 1},
      {SQL_API_SQLBINDCOL, 1},  {SQL_API_SQLGETTYPEINFO, 1},
  };
  for (const auto& [id, value] : ones) EXPECT_EQ(array[id], value) << id;
  // Unsupported functions inside the range must be written as 0, not skipped.
  for (int id : {SQL_API_SQLALLOCCONNECT, SQL_API_SQLTRANSACT,
                 SQL_API_SQLSETPOS, SQL_API_SQLBULKOPERATIONS,
                 SQL_API_SQLEXTENDEDFETCH}) {
    EXPECT_EQ(array[id], 0) << id;
  }
  EXPECT_EQ(array[SQL_API_SQLCOLUMNPRIVILEGES], 1);
  EXPECT_EQ(array[SQL_API_SQLTABLEPRIVILEGES], 1);
  // Covers the ids not named above too: the marker is neither 0 nor 1, so a slot that was passed
  // over fails here.
  for (int id = 1; id <= 72; ++id) {
    EXPECT_TRUE(array[id] == 0 || array[id] == 1) << id;
  }
}

TEST_F(GetFunctionsTest, SingleIdentifiers) {
  // An id that names no function, such as 500, is a valid question: the call still succeeds and
  // the answer is SQL_FALSE.
  struct Case {
    SQLUSMALLINT id;
    SQLUSMALLINT expected;
  } const cases[] = {
      {SQL_API_SQLFREESTMT, SQL_TRUE},          // 16, ODBC 2 map
      {SQL_API_SQLBINDPARAMETER, SQL_TRUE},     // 72, ODBC 2 map
      {SQL_API_SQLALLOCCONNECT, SQL_FALSE},     // 1, ODBC 2 map
      {SQL_API_SQLTRANSACT, SQL_FALSE},         // 23, ODBC 2 map
      {SQL_API_SQLSETPOS, SQL_FALSE},           // 68, ODBC 3 map
      {SQL_API_SQLBULKOPERATIONS, SQL_FALSE},   // 24, ODBC 3 map
      {SQL_API_SQLGETTYPEINFO, SQL_TRUE},       // 47, ODBC 3 map
      {SQL_API_SQLFETCHSCROLL, SQL_TRUE},       // 1021
      {SQL_API_SQLCOLUMNPRIVILEGES, SQL_TRUE},  // an empty result
      {SQL_API_SQLTABLEPRIVILEGES, SQL_TRUE},   // an empty result
      {SQL_API_SQLEXTENDEDFETCH, SQL_FALSE},    // 59, in neither map
      {500, SQL_FALSE},                         // no function
  };
  for (const Case& c : cases) {
    // Starts from the marker in each round, so an answer left by the previous case cannot pass for
    // this one.
    SQLUSMALLINT answer = kUntouched;
    EXPECT_EQ(SQLGetFunctionsInternal(&connection_, c.id, &answer),
              SQL_SUCCESS)
        << c.id;
    EXPECT_EQ(answer, c.expected) << c.id;
  }
}

TEST_F(GetFunctionsTest, Failures) {
  struct Case {
    const char* name;
    bool connected;
    SQLUSMALLINT id;
    bool null_output;
    const char* state;
    const char* message;
  } const cases[] = {
      {"null output", true, SQL_API_SQLFETCH, true, "HY024",
       "Argument supported_fn cannot be null"},
      {"null bitmap", true, SQL_API_ODBC3_ALL_FUNCTIONS, true, "HY024",
       "Argument supported_fn cannot be null"},
      {"unconnected single id", false, SQL_API_SQLFETCH, false, "08003",
       "Connection handle not connected to data source"},
      {"unconnected array", false, SQL_API_ALL_FUNCTIONS, false, "08003",
       "Connection handle not connected to data source"},
      {"unconnected bitmap", false, SQL_API_ODBC3_ALL_FUNCTIONS, false,
       "08003", "Connection handle not connected to data source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One connection serves all the cases. Expecting exactly one state after each failure also
    // requires that a call drops the records of the call before it.
    connection_.connected = c.connected;
    // Sized for the bitmap, the largest of the answers, so the same buffer can be offered for a
    // single id and for the array.
    std::array<SQLUSMALLINT, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE> out;
    out.fill(kUntouched);
    EXPECT_EQ(SQLGetFunctionsInternal(&connection_, c.id,
                                      c.null_output ? nullptr : out.data()),
              SQL_ERROR);
    ASSERT_THAT(States(connection_), ElementsAre(c.state));
    EXPECT_EQ(connection_.diagnostics.records[0].message, c.message);
    EXPECT_EQ(out[0], kUntouched);
  }
  SQLUSMALLINT answer = 0;
  // Without a handle there is nowhere to put a diagnostic record, so the return code alone is
  // checked.
  EXPECT_EQ(SQLGetFunctionsInternal(nullptr, SQL_API_SQLFETCH, &answer),
            SQL_INVALID_HANDLE);
}

TEST(PopulateSupportedFunctionsTest, NullPointersAreRefused) {
  // The braced list compiles only while both functions have the same signature. They return their
  // record directly, so no connection is needed here.
  for (auto* fill :
       {&PopulateSupportedODBC2Functions, &PopulateSupportedODBC3Functions}) {
    const odbc_internal::StatusRecord record = fill(nullptr);
    EXPECT_EQ(record.sql_state, "HY024");
    EXPECT_EQ(record.message, "Argument supportedFunction cannot be null");
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
