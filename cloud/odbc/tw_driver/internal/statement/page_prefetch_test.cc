// Pages read ahead: never more than two ahead of the application, and
// freeing or closing the statement while a read is held stops the reading
// without touching the statement. These run again under ThreadSanitizer.
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_tw_driver_testing::MakeQueryResults;
using odbc_tw_driver_testing::MakeRows;
using odbc_tw_driver_testing::MakeSchema;
using testing::FakeTWCall;
using testing::StatementFixture;

// A gate the fake's handler waits at; the test sees when a call arrived.
class Gate {
 public:
  void Arrive() {
    std::unique_lock<std::mutex> lock(mu_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitForArrivals(int count) {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [&] { return arrived_ >= count; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

tw::GetQueryResults Page(int value, const std::string& next_token) {
  return MakeQueryResults<tw::GetQueryResults>(
      "a:INT64", {{std::to_string(value)}}, true, next_token);
}

class PagePrefetchTest : public StatementFixture {
 protected:
  // One cached row (0) and the token of page 1.
  void SetUp() override {
    StatementFixture::SetUp();
    const tw::TableSchema schema = MakeSchema("a:INT64");
    auto result = ProcessResultSetRows(schema.fields, MakeRows(schema, {{"0"}}));
    ASSERT_TRUE(result.ok());
    DescribeColumns("a:INT64");
    statement().result_set = *result;
    statement().page_token = "t1";
    statement().job_id = "job-1";
    SetState(STMT_CURSOR_OPEN);
    ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, &value_,
                                 0, nullptr),
              SQL_SUCCESS);
  }
  int ReadCount() const {
    int count = 0;
    for (const auto& call : fake().calls()) {
      count += call.operation == "QueryResults" ? 1 : 0;
    }
    return count;
  }
  SQLBIGINT value_ = -1;
};

TEST_F(PagePrefetchTest, NeverMoreThanTwoPagesAhead) {
  // Page n answers row n and the token of page n + 1; page 5 is the last.
  std::atomic<int> taken_bound{0};
  std::atomic<int> overruns{0};
  std::atomic<int> reads{0};
  fake().query_results().SetHandler([&](const FakeTWCall&) {
    const int page = ++reads;
    if (page > taken_bound.load() + static_cast<int>(kPagesAhead)) ++overruns;
    return StatusOr<tw::GetQueryResults>(
        Page(page, page < 5 ? "t" + std::to_string(page + 1) : ""));
  });
  ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
  EXPECT_EQ(value_, 0);
  for (int page = 1; page <= 5; ++page) {
    taken_bound = page;  // raised before the fetch that takes the page
    ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
    EXPECT_EQ(value_, page);
  }
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_NO_DATA);
  EXPECT_EQ(overruns.load(), 0);
  EXPECT_EQ(ReadCount(), 5);
}

// Freeing (or closing) while the first read ahead is held: the call waits
// for the read in progress, nothing is asked for once it has returned, and
// the reading thread never touches the statement (AddressSanitizer and
// ThreadSanitizer would see it).
class DropDuringReadTest : public PagePrefetchTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(DropDuringReadTest, FreeOrClose) {
  const bool free_it = GetParam();
  {
    Gate gate;
    fake().query_results().SetHandler([&gate](const FakeTWCall&) {
      gate.Arrive();
      return StatusOr<tw::GetQueryResults>(Page(1, "t2"));
    });
    SQLHSTMT handle = statement_handle();
    ASSERT_EQ(SQLFetchInternal(handle), SQL_SUCCESS);
    gate.WaitForArrivals(1);
    std::atomic<SQLRETURN> code{SQL_ERROR};
    std::thread dropper([&] {
      code = free_it ? SQLFreeHandleInternal(SQL_HANDLE_STMT, handle)
                     : SQLFreeStmtInternal(handle, SQL_CLOSE);
    });
    gate.Open();
    dropper.join();
    EXPECT_EQ(code.load(), SQL_SUCCESS);
    // The gate may open before the drop: the page after it may be asked
    // for too, but no more, and nothing once the drop has returned.
    const int reads = ReadCount();
    EXPECT_LE(reads, static_cast<int>(kPagesAhead));
    if (!free_it) {
      EXPECT_EQ(statement().page_prefetch, nullptr);
      EXPECT_TRUE(statement().result_set.rows.empty());
      EXPECT_EQ(SQLFetchInternal(handle), SQL_ERROR);
      EXPECT_EQ(StateOf(), "HY010");
    }
    EXPECT_EQ(ReadCount(), reads);
  }
}

INSTANTIATE_TEST_SUITE_P(Drop, DropDuringReadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Free" : "Close";
                         });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
