// Pages read ahead: never more than two ahead of the application, and
// freeing or closing the statement while a read is held stops the reading
// without touching the statement. These run again under ThreadSanitizer.
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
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

// The tokens a prefetch's reader was asked for, in order; a test can wait
// until a given one has been asked for.
class ReadLog {
 public:
  void Add(const std::string& token) {
    std::lock_guard<std::mutex> lock(mu_);
    tokens_.push_back(token);
    changed_.notify_all();
  }
  // Waits (at most a generous minute) until `token` has been asked for.
  bool WaitFor(const std::string& token) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] {
      for (const auto& t : tokens_) {
        if (t == token) return true;
      }
      return false;
    });
  }
  std::vector<std::string> tokens() {
    std::lock_guard<std::mutex> lock(mu_);
    return tokens_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> tokens_;
};

// Page n (token "tn") holds row n and names page n + 1; page `last` ends.
odbc_internal::StatusRecordOr<tw::GetQueryResults> NumberedPage(
    const std::string& token, int last) {
  const int page = std::stoi(token.substr(1));
  return Page(page, page < last ? "t" + std::to_string(page + 1) : "");
}

// The token page `page` of `last` names.
std::string TokenAfter(int page, int last) {
  return page < last ? "t" + std::to_string(page + 1) : "";
}

// The request for the next page goes out while the page before it is still
// being built: the build of page 1 waits until page 2 has been asked for.
TEST(PagePipelineTest, NextRequestGoesOutWhileAPageIsBuilt) {
  ReadLog log;
  std::atomic<bool> overlapped{false};
  PagePrefetch prefetch(
      [&log](const std::string& token, const std::function<bool()>&,
          const PagePrefetch::TokenSeen&) {
        log.Add(token);
        return NumberedPage(token, 3);
      },
      "job", "t1", 1, 0, 0,
      [&](const tw::GetQueryResults& page) {
        if (page.page_token == "t2") overlapped = log.WaitFor("t2");
        return ProcessGetQueryResults(page);
      });
  for (int page = 1; page <= 3; ++page) {
    auto taken = prefetch.Take();
    ASSERT_TRUE(taken.has_value());
    ASSERT_TRUE(taken->failure.IsEmpty()) << taken->failure.message;
    EXPECT_EQ(taken->page.page_token, TokenAfter(page, 3));
    EXPECT_EQ(taken->result_set.rows.size(), 1u);
  }
  EXPECT_FALSE(prefetch.Take().has_value());
  EXPECT_TRUE(overlapped.load());
  EXPECT_EQ(log.tokens(), (std::vector<std::string>{"t1", "t2", "t3"}));
}

// Failures come out at the place of their page, after the pages before it,
// and end the reading; the row limit ends it too. No page is asked for
// twice.
struct PipelineCase {
  const char* name;
  int failed_read;   // the page whose read fails (0: none)
  int failed_build;  // the page whose rows cannot be read (0: none)
  SQLULEN max_rows;
  int pages_taken;   // good pages handed out before the end
  bool ends_with_failure;
  int last_read_at_most;  // the highest page asked for
};

class PagePipelineCaseTest : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(PagePipelineCaseTest, PagesInOrderThenTheEnd) {
  const PipelineCase& c = GetParam();
  ReadLog log;
  {
    PagePrefetch prefetch(
        [&](const std::string& token, const std::function<bool()>&,
          const PagePrefetch::TokenSeen&)
            -> odbc_internal::StatusRecordOr<tw::GetQueryResults> {
          log.Add(token);
          if (token == "t" + std::to_string(c.failed_read)) {
            return odbc_internal::StatusRecord("HY000", "read failed");
          }
          return NumberedPage(token, 6);
        },
        "job", "t1", 1, c.max_rows, 0,
        [&](const tw::GetQueryResults& page)
            -> odbc_internal::StatusRecordOr<ResultSet> {
          if (page.page_token == "t" + std::to_string(c.failed_build + 1)) {
            return odbc_internal::StatusRecord("HY000", "build failed");
          }
          return ProcessGetQueryResults(page);
        });
    for (int page = 1; page <= c.pages_taken; ++page) {
      auto taken = prefetch.Take();
      ASSERT_TRUE(taken.has_value());
      ASSERT_TRUE(taken->failure.IsEmpty()) << taken->failure.message;
      EXPECT_EQ(taken->page.page_token, TokenAfter(page, 6));
      EXPECT_EQ(taken->result_set.rows.size(), 1u);
    }
    if (c.ends_with_failure) {
      auto taken = prefetch.Take();
      ASSERT_TRUE(taken.has_value());
      EXPECT_EQ(taken->failure.message,
                c.failed_read != 0 ? "read failed" : "build failed");
    }
    EXPECT_FALSE(prefetch.Take().has_value());
    EXPECT_FALSE(prefetch.Take().has_value());
  }
  const auto tokens = log.tokens();
  ASSERT_FALSE(tokens.empty());
  ASSERT_LE(tokens.size(), static_cast<std::size_t>(c.last_read_at_most));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i], "t" + std::to_string(i + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePipelineCaseTest,
    ::testing::Values(
        PipelineCase{"AllPages", 0, 0, 0, 6, false, 6},
        PipelineCase{"ReadFailsAtPage3", 3, 0, 0, 2, true, 3},
        PipelineCase{"ReadFailsAtPage1", 1, 0, 0, 0, true, 1},
        // Page 4 may have been asked for while page 3 was built.
        PipelineCase{"BuildFailsAtPage3", 0, 3, 0, 2, true, 3 + kPagesAhead},
        // One row cached, one per page: pages 1 to 3 reach four rows.
        PipelineCase{"RowLimit", 0, 0, 4, 3, false, 3},
        PipelineCase{"RowLimitWithFailureAfterIt", 4, 0, 4, 3, false, 3}),
    [](const ::testing::TestParamInfo<PipelineCase>& info) {
      return std::string(info.param.name);
    });

// The token seen before a page is parsed sends the next request at once:
// the read of page n does not return until page n + 1 has been asked for.
TEST(PagePipelineTest, NextRequestGoesOutOnceTheTokenIsSeen) {
  ReadLog log;
  std::atomic<int> overlapped{0};
  {
    PagePrefetch prefetch(
        [&](const std::string& token, const std::function<bool()>&,
            const PagePrefetch::TokenSeen& token_seen) {
          log.Add(token);
          auto page = NumberedPage(token, 4);
          if (!page->page_token.empty()) {
            token_seen(page->page_token);
            if (log.WaitFor(page->page_token)) ++overlapped;
          }
          return page;
        },
        "job", "t1", 1, 0, 0);
    for (int page = 1; page <= 4; ++page) {
      auto taken = prefetch.Take();
      ASSERT_TRUE(taken.has_value());
      ASSERT_TRUE(taken->failure.IsEmpty()) << taken->failure.message;
      EXPECT_EQ(taken->page.page_token, TokenAfter(page, 4));
    }
    EXPECT_FALSE(prefetch.Take().has_value());
  }
  EXPECT_EQ(overlapped.load(), 3);
  EXPECT_EQ(log.tokens(), (std::vector<std::string>{"t1", "t2", "t3", "t4"}));
}

// The page read decides: a token seen early that the page does not name,
// a page that ends the result or fails after its token was seen. Every
// page comes out once, in order, and nothing after the end.
struct EarlyTokenCase {
  const char* name;
  int page;             // the page whose early token misleads
  const char* seen;     // the token it names early
  bool empty_rows;      // the page turns out to hold no rows
  bool fails;           // the page's read fails after the token was seen
  int pages_taken;      // good pages handed out
  bool ends_with_failure;
};

class EarlyTokenCaseTest : public ::testing::TestWithParam<EarlyTokenCase> {};

TEST_P(EarlyTokenCaseTest, ThePageReadDecides) {
  const EarlyTokenCase& c = GetParam();
  ReadLog log;
  PagePrefetch prefetch(
      [&](const std::string& token, const std::function<bool()>&,
          const PagePrefetch::TokenSeen& token_seen)
          -> odbc_internal::StatusRecordOr<tw::GetQueryResults> {
        log.Add(token);
        if (token.rfind("wrong", 0) == 0) return NumberedPage("t99", 100);
        const int page = std::stoi(token.substr(1));
        auto read = NumberedPage(token, 5);
        if (page != c.page) {
          if (!read->page_token.empty()) token_seen(read->page_token);
          return read;
        }
        token_seen(c.seen);
        // The early request has gone out before this page is read.
        EXPECT_TRUE(log.WaitFor(c.seen));
        if (c.fails) return odbc_internal::StatusRecord("HY000", "read failed");
        if (c.empty_rows) read->rows = tw::RowTable();
        return read;
      },
      "job", "t1", 1, 0, 0);
  for (int page = 1; page <= c.pages_taken; ++page) {
    auto taken = prefetch.Take();
    ASSERT_TRUE(taken.has_value());
    ASSERT_TRUE(taken->failure.IsEmpty()) << taken->failure.message;
    ASSERT_EQ(taken->result_set.rows.size(), 1u);
    EXPECT_EQ(taken->page.page_token, TokenAfter(page, 5));
  }
  if (c.empty_rows) {
    auto taken = prefetch.Take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->result_set.rows.empty());
  }
  if (c.ends_with_failure) {
    auto taken = prefetch.Take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->failure.message, "read failed");
  }
  EXPECT_FALSE(prefetch.Take().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyTokenCaseTest,
    ::testing::Values(
        EarlyTokenCase{"SeenTokenDiffers", 2, "wrong-3", false, false, 5,
                       false},
        EarlyTokenCase{"PageHoldsNoRows", 2, "t3", true, false, 1, false},
        EarlyTokenCase{"ReadFails", 3, "t4", false, true, 2, true}),
    [](const ::testing::TestParamInfo<EarlyTokenCase>& info) {
      return std::string(info.param.name);
    });

// Dropping the prefetch while a page is being built waits for that build
// and asks for nothing once it has returned.
TEST(PagePipelineTest, DropWhileBuilding) {
  ReadLog log;
  Gate build;
  {
    PagePrefetch prefetch(
        [&log](const std::string& token, const std::function<bool()>&,
          const PagePrefetch::TokenSeen&) {
          log.Add(token);
          return NumberedPage(token, 100);
        },
        "job", "t1", 1, 0, 0,
        [&build](const tw::GetQueryResults& page) {
          build.Arrive();
          return ProcessGetQueryResults(page);
        });
    build.WaitForArrivals(1);
    ASSERT_TRUE(log.WaitFor("t2"));
    build.Open();
  }
  const std::size_t reads = log.tokens().size();
  EXPECT_LE(reads, 1 + kPagesAhead);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
