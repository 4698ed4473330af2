// A stalled storage read stream, through the unixODBC Driver Manager from
// the local service fake, with no query time-out set: a stream that hangs
// once is ended by its stall time-out and resumed at its offset, so every
// row arrives exactly once; one that hangs at every opening ends the fetch,
// once the retries are spent, with 08S01 naming the storage read service.
// The process runs with the driver's test-only shortenings of the stall
// time-out (2 minutes) and of the retry time (10 minutes), set before the
// driver is loaded; the test waits on the fetch's outcome, never on time.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::testing::HasSubstr;

constexpr std::int64_t kRows = 30000;

const bool kShortenedBounds = [] {
  setenv("KORVEL_CLOUD_CPP_TARNWELL_READ_TEST_STALL_TIMEOUT_MS", "1000", 1);
  setenv("KORVEL_CLOUD_CPP_TARNWELL_READ_TEST_RETRY_TIME_MS", "4000", 1);
  return true;
}();

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_storage_stall_e2e_XXXXXX", "demo-project",
                        "demo,bench:30000"));

const auto& Fake() { return FakeEnvironment::setup_; }

class StorageStallE2eTest : public ConnectedTest<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kShortenedBounds);
    ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/reset", "{}"));
    ConnectedTest<>::SetUp();
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &storage_), SQL_SUCCESS);
    std::string text =
        "DSN=TarnwellFake;AllowHtapiForLargeResults=1;LargeResultsMinRows=1;"
        "PrivateEndpointLinkUris=TARNWELL=" +
        Fake().endpoints.https + ",READ_API=" + Fake().endpoints.grpcs + ";";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(
        storage_, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS,
        nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, storage_, &stored_), SQL_SUCCESS);
  }
  void TearDown() override {
    SQLFreeHandle(SQL_HANDLE_STMT, stored_);
    SQLDisconnect(storage_);
    SQLFreeHandle(SQL_HANDLE_DBC, storage_);
    ConnectedTest<>::TearDown();
  }

  // One stream (ORDER BY) of every id; no query time-out is set.
  void ExecOrdered() {
    std::string sql = "SELECT id FROM `demo-project.bench.rows` ORDER BY id";
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLExecDirect(stored_, reinterpret_cast<SQLCHAR*>(&sql[0]), SQL_NTS)));
    SQLULEN timeout = 1;
    SQLGetStmtAttr(stored_, SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr);
    ASSERT_EQ(timeout, 0u);
  }

  // The offsets of the storage reads since the last reset.
  static std::vector<std::int64_t> ReadOffsets() {
    std::vector<std::int64_t> offsets;
    const nlohmann::json record = RequestRecord(Fake().endpoints.http);
    for (const auto& r : record["requests"]) {
      if (r.value("endpoint", std::string()) == "storage.ReadRows") {
        offsets.push_back(r["offset"]);
      }
    }
    return offsets;
  }

  SQLHDBC storage_ = SQL_NULL_HDBC;
  SQLHSTMT stored_ = SQL_NULL_HSTMT;
};

TEST_F(StorageStallE2eTest, AStreamThatHangsOnceResumesAtItsOffset) {
  ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/knobs",
                       R"({"read_stream": {"hang_after_rows": 5000}})"));
  ExecOrdered();
  SQLBIGINT id = 0;
  SQLLEN length = 0;
  SQLBindCol(stored_, 1, SQL_C_SBIGINT, &id, 0, &length);
  std::int64_t expected = 1;
  SQLRETURN rc;
  while (SQL_SUCCEEDED(rc = SQLFetch(stored_))) {
    ASSERT_EQ(id, expected);
    ++expected;
  }
  EXPECT_EQ(rc, SQL_NO_DATA);
  EXPECT_EQ(expected, kRows + 1);
  const auto offsets = ReadOffsets();
  ASSERT_GE(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 5000);
}

TEST_F(StorageStallE2eTest, AStreamThatHangsAtEveryOpeningEndsWith08S01) {
  ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/knobs",
                       R"({"read_stream": {"hang_after_rows": 0, "count": -1}})"));
  ExecOrdered();
  EXPECT_EQ(SQLFetch(stored_), SQL_ERROR);
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT message_length = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stored_, 1, state,
                                          &native, message, sizeof message,
                                          &message_length)));
  EXPECT_STREQ(reinterpret_cast<char*>(state), "08S01");
  EXPECT_THAT(reinterpret_cast<char*>(message), HasSubstr("storage read service"));
  EXPECT_THAT(reinterpret_cast<char*>(message), HasSubstr("sent nothing"));
  // Every opening was at the start: none delivered a row.
  const auto offsets = ReadOffsets();
  EXPECT_GE(offsets.size(), 2u);
  for (auto offset : offsets) EXPECT_EQ(offset, 0);
}

}  // namespace
