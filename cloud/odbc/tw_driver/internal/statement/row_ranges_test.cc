// Row ranges read on several threads: every row handed out once and in
// order whatever order the answers come back in and however the service
// bounds them; what is ahead stays within the bound; a failed range ends
// the rows after the rows before it; destroying the reader stops reads
// that wait. These run again under ThreadSanitizer.
#include "cloud/odbc/tw_driver/internal/statement/row_ranges.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_tw_driver_testing::MakeQueryResults;
using odbc_tw_driver_testing::RowTexts;

// Rows `start` .. `start + count - 1`, each holding its own number.
tw::GetQueryResults Rows(std::uint64_t start, std::uint64_t count) {
  RowTexts rows;
  for (std::uint64_t i = 0; i < count; ++i) {
    rows.push_back({std::to_string(start + i)});
  }
  return MakeQueryResults<tw::GetQueryResults>("a:STRING", rows);
}

// Takes every page; the numbers in order, and the failure that ended them.
struct Taken {
  std::vector<std::int64_t> rows;
  std::string failure;
};
Taken TakeAll(RowRangeReader& reader) {
  Taken taken;
  while (auto page = reader.Take()) {
    if (!page->failure.IsEmpty()) {
      taken.failure = page->failure.sql_state + " " + page->failure.message;
      EXPECT_FALSE(reader.Take().has_value()) << "a page after a failure";
      break;
    }
    for (const auto& row : page->result_set.rows) {
      taken.rows.push_back(std::stoll(std::string(row[0].text())));
    }
  }
  return taken;
}

std::vector<std::int64_t> Numbers(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> out;
  for (auto i = from; i < to; ++i) out.push_back(i);
  return out;
}

// The rows answered: whether a row was answered twice.
class Asks {
 public:
  void Add(std::uint64_t start, std::uint64_t count) {
    std::lock_guard<std::mutex> lock(mu_);
    for (std::uint64_t r = start; r < start + count; ++r) {
      if (!rows_.insert(r).second) ++repeated_;
    }
  }
  int repeated() {
    std::lock_guard<std::mutex> lock(mu_);
    return repeated_;
  }

 private:
  std::mutex mu_;
  std::set<std::uint64_t> rows_;
  int repeated_ = 0;
};

struct OrderCase {
  const char* name;
  std::uint64_t first;
  std::uint64_t end;
  // The most rows the service puts in one answer.
  std::uint64_t answer_cap;
  std::size_t threads;
  // Answers to hold until a later one is in (out of order).
  bool reversed;
};

class RowRangeOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RowRangeOrderTest, EveryRowOnceInOrder) {
  const OrderCase& c = GetParam();
  Asks asks;
  // Reversed: of the reads in flight, only the one of the latest range
  // answers; the others wait until it has.
  std::mutex mu;
  std::condition_variable changed;
  std::set<std::uint64_t> in_flight;
  auto reader = [&](std::uint64_t start, std::uint64_t count,
                    const std::function<bool()>&, const RowRangeReader::ParseGate&) {
    const std::uint64_t answered = std::min(count, c.answer_cap);
    asks.Add(start, answered);
    if (c.reversed) {
      std::unique_lock<std::mutex> lock(mu);
      in_flight.insert(start);
      changed.wait(lock, [&] { return *in_flight.rbegin() == start; });
      in_flight.erase(start);
      changed.notify_all();
    }
    return odbc_internal::StatusRecordOr<tw::GetQueryResults>(
        Rows(start, answered));
  };
  RowRangeReader::Plan plan;
  plan.first_row = c.first;
  plan.end_row = c.end;
  plan.row_bytes = 1000;
  plan.threads = c.threads;
  // Ranges of 50 rows at first.
  plan.bytes_ahead = 4 * c.threads * 50 * 1000;
  RowRangeReader ranges(reader, "job", 0, plan);
  const Taken taken = TakeAll(ranges);
  EXPECT_EQ(taken.failure, "");
  EXPECT_EQ(taken.rows, Numbers(c.first, c.end));
  EXPECT_EQ(asks.repeated(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowRangeOrderTest,
    ::testing::Values(
        OrderCase{"OneThreadWholeAnswers", 10, 1000, 1000, 1, false},
        OrderCase{"FourThreadsWholeAnswers", 10, 1000, 1000, 4, false},
        OrderCase{"ShortAnswers", 3, 1001, 17, 4, false},
        OrderCase{"ShortAnswersOutOfOrder", 3, 1001, 17, 4, true},
        OrderCase{"OutOfOrder", 0, 777, 1000, 8, true},
        OrderCase{"OneRowAnswers", 5, 60, 1, 3, true},
        // More answers waiting than the bound lets wait, and the rest of
        // the short answer before them still to ask for.
        OrderCase{"ManyShortAnswersOutOfOrder", 0, 3000, 17, 8, true}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      return info.param.name;
    });

// However slowly the application takes, no more is asked for than the
// bound holds (a range's worth of slack for the page being taken).
TEST(RowRangeReaderTest, WhatIsAheadStaysWithinTheBound) {
  constexpr std::size_t kRowBytes = 100;
  constexpr std::size_t kThreads = 4;
  constexpr std::uint64_t kBoundRows = 200;
  std::atomic<std::uint64_t> taken{0};
  std::atomic<int> overruns{0};
  std::atomic<std::uint64_t> largest{0};
  auto reader = [&](std::uint64_t start, std::uint64_t count,
                    const std::function<bool()>&, const RowRangeReader::ParseGate&) {
    largest = std::max<std::uint64_t>(largest, count);
    if (start + count > taken + kBoundRows + count) ++overruns;
    return odbc_internal::StatusRecordOr<tw::GetQueryResults>(
        Rows(start, count));
  };
  RowRangeReader::Plan plan;
  plan.first_row = 0;
  plan.end_row = 5000;
  plan.row_bytes = kRowBytes;
  plan.threads = kThreads;
  plan.bytes_ahead = kBoundRows * kRowBytes;
  RowRangeReader ranges(reader, "job", 0, plan);
  std::uint64_t next = 0;
  while (auto page = ranges.Take()) {
    ASSERT_TRUE(page->failure.IsEmpty()) << page->failure.message;
    ASSERT_EQ(page->result_set.rows[0][0].text(), std::to_string(next));
    next += page->result_set.rows.size();
    taken = next;
  }
  EXPECT_EQ(next, 5000u);
  EXPECT_EQ(overruns.load(), 0);
  EXPECT_EQ(largest.load(), RangeRowsFor(kRowBytes, kThreads, plan.bytes_ahead));
}

// A range that fails for good: the rows before it, then its record, and
// nothing after it, whether the ranges after it answered or not.
TEST(RowRangeReaderTest, AFailedRangeEndsTheRowsAfterTheRowsBeforeIt) {
  for (const std::uint64_t failing : {0u, 150u, 450u}) {
    SCOPED_TRACE(failing);
    auto reader = [&](std::uint64_t start, std::uint64_t count,
                      const std::function<bool()>&, const RowRangeReader::ParseGate&)
        -> odbc_internal::StatusRecordOr<tw::GetQueryResults> {
      if (start == failing) {
        return odbc_internal::StatusRecord("42000", "[Tarnwell] refused");
      }
      return Rows(start, count);
    };
    RowRangeReader::Plan plan;
    plan.first_row = 0;
    plan.end_row = 500;
    plan.row_bytes = 1000;
    plan.threads = 3;
    plan.bytes_ahead = 4 * 3 * 50 * 1000;  // ranges of 50 rows
    RowRangeReader ranges(reader, "job", 0, plan);
    const Taken taken = TakeAll(ranges);
    EXPECT_EQ(taken.rows, Numbers(0, static_cast<std::int64_t>(failing)));
    EXPECT_EQ(taken.failure, "42000 [Tarnwell] refused");
  }
}

// An answer without rows for rows the service announced fails the read
// instead of asking again for ever.
TEST(RowRangeReaderTest, AnEmptyAnswerInsideTheTotalFails) {
  auto reader = [](std::uint64_t start, std::uint64_t count,
                   const std::function<bool()>&, const RowRangeReader::ParseGate&) {
    return odbc_internal::StatusRecordOr<tw::GetQueryResults>(
        Rows(start, start >= 100 ? 0 : count));
  };
  RowRangeReader::Plan plan;
  plan.first_row = 0;
  plan.end_row = 300;
  plan.row_bytes = 1000;
  plan.threads = 2;
  plan.bytes_ahead = 4 * 2 * 50 * 1000;
  RowRangeReader ranges(reader, "job", 0, plan);
  const Taken taken = TakeAll(ranges);
  EXPECT_EQ(taken.rows, Numbers(0, 100));
  EXPECT_EQ(taken.failure.substr(0, 5), "HY000");
}

// Destroying the reader while every thread waits in a read: the reads see
// the stop (their call bound is cancelled) and the destructor returns.
TEST(RowRangeReaderTest, DestroyingStopsReadsThatWait) {
  std::mutex mu;
  std::condition_variable changed;
  int waiting = 0;
  std::atomic<int> stopped{0};
  auto reader = [&](std::uint64_t start, std::uint64_t count,
                    const std::function<bool()>&, const RowRangeReader::ParseGate&)
      -> odbc_internal::StatusRecordOr<tw::GetQueryResults> {
    const auto bound = odbc_tarnwell_client_interface::CurrentCallBound();
    {
      std::lock_guard<std::mutex> lock(mu);
      ++waiting;
    }
    changed.notify_all();
    // Returns once the bound is cancelled (the wait is far longer than
    // any run of the test).
    if (bound && !bound->Wait(std::chrono::hours(1)).ok()) ++stopped;
    return Rows(start, count);
  };
  RowRangeReader::Plan plan;
  plan.first_row = 0;
  plan.end_row = 1000;
  plan.row_bytes = 1000;
  plan.threads = 3;
  plan.bytes_ahead = 4 * 3 * 50 * 1000;
  auto ranges = std::make_unique<RowRangeReader>(reader, "job", 0, plan);
  {
    std::unique_lock<std::mutex> lock(mu);
    changed.wait(lock, [&] { return waiting == 3; });
  }
  ranges.reset();
  EXPECT_EQ(stopped.load(), 3);
}

// The statement's stop (SQLCancel) ends the reads: the next page taken is
// "HY008" or a read's own failure, never rows after a gap.
TEST(RowRangeReaderTest, TheStopControlEndsEveryRead) {
  std::mutex mu;
  std::condition_variable changed;
  int waiting = 0;
  auto reader = [&](std::uint64_t start, std::uint64_t count,
                    const std::function<bool()>&, const RowRangeReader::ParseGate&)
      -> odbc_internal::StatusRecordOr<tw::GetQueryResults> {
    const auto bound = odbc_tarnwell_client_interface::CurrentCallBound();
    {
      std::lock_guard<std::mutex> lock(mu);
      ++waiting;
    }
    changed.notify_all();
    if (bound && !bound->Wait(std::chrono::hours(1)).ok()) {
      return odbc_internal::StatusRecord("HY008", "Operation canceled");
    }
    return Rows(start, count);
  };
  RowRangeReader::Plan plan;
  plan.first_row = 0;
  plan.end_row = 1000;
  plan.row_bytes = 1000;
  plan.threads = 2;
  plan.bytes_ahead = 4 * 2 * 50 * 1000;
  RowRangeReader ranges(reader, "job", 0, plan);
  {
    std::unique_lock<std::mutex> lock(mu);
    changed.wait(lock, [&] { return waiting == 2; });
  }
  ranges.stop()->Cancel();
  const Taken taken = TakeAll(ranges);
  EXPECT_TRUE(taken.rows.empty());
  EXPECT_EQ(taken.failure.substr(0, 5), "HY008");
}

TEST(RowRangeReaderTest, RangeRowsFollowTheRowSize) {
  // An answer of at most kRangeAnswerBytes, or a quarter of the bound's
  // share per request.
  EXPECT_EQ(RangeRowsFor(100, 8, 32 << 20), kRangeAnswerBytes / 100);
  EXPECT_EQ(RangeRowsFor(100, 8, 1 << 20), (1u << 20) / 32 / 100);
  EXPECT_EQ(RangeRowsFor(std::size_t{1} << 30, 8, 32 << 20), 1u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
