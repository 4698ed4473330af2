/*
 * Drives StreamRange with scripted readers and checks both the elements seen and the number of
 * reader calls. Counting calls shows that the first read happens at construction and that none
 * follows the end or an error. Other tests cover the call context used for reads and the state
 * left by a move.
 */
#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

struct TagOption {
  using Type = std::string;
};

// A reader that yields the given steps in order and counts its calls.
StreamReader<int> Script(std::vector<std::variant<Status, int>> steps,
                         int& calls) {
  // The external counter doubles as the position in the script. It is captured by reference, so it
  // must outlive the range.
  return [steps = std::move(steps), &calls]() mutable {
    auto const i = static_cast<std::size_t>(calls++);
    if (i < steps.size()) return steps[i];
    ADD_FAILURE() << "read past the end";
    return std::variant<Status, int>(Status());
  };
}

// Walking consumes the range, which is single-pass; a failed element is recorded by its message.
std::vector<std::string> Walk(StreamRange<int>& range) {
  std::vector<std::string> seen;
  for (auto& item : range) {
    seen.push_back(item ? std::to_string(*item) : item.status().message());
  }
  return seen;
}

TEST(StreamRangeTest, Elements) {
  struct Case {
    std::string name;
    std::vector<std::variant<Status, int>> steps;
    std::vector<std::string> expected;
    int reads;
  };
  // In the row {1, error, 7} the 7 is never read: after a failed status, Next() ends the range
  // without calling the reader, hence 2 reads.
  Status const error(StatusCode::kUnavailable, "broken");
  std::vector<Case> cases = {
      {"empty", {Status()}, {}, 1},
      {"values then end", {1, 2, 3, Status()}, {"1", "2", "3"}, 4},
      {"error is the last element", {1, error, 7}, {"1", "broken"}, 2},
      {"error first", {error}, {"broken"}, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    auto range = MakeStreamRange(Script(c.steps, calls));
    EXPECT_EQ(calls, 1);  // the first element is read at once
    EXPECT_THAT(Walk(range), ::testing::ElementsAreArray(c.expected));
    EXPECT_EQ(calls, c.reads);
  }
}

TEST(StreamRangeTest, ReadsRunWithTheCreatorsOptions) {
  std::vector<std::string> seen;
  auto reader = [&seen, n = 0]() mutable -> std::variant<Status, int> {
    seen.push_back(CurrentOptions().get<TagOption>());
    if (n == 2) return Status();
    return n++;
  };
  // Declared outside the block so that the range outlives the creator's span. One read happens
  // inside the block and two during Walk, under "walker", yet all three must see "creator".
  StreamRange<int> range;
  {
    OptionsSpan span(Options{}.set<TagOption>("creator"));
    range = MakeStreamRange<int>(reader);
  }
  OptionsSpan other(Options{}.set<TagOption>("walker"));
  Walk(range);
  EXPECT_THAT(seen, ::testing::ElementsAre("creator", "creator", "creator"));
  // Each read must put the walker's options back afterwards.
  EXPECT_EQ(CurrentOptions().get<TagOption>(), "walker");
}

TEST(StreamRangeTest, MovedRangeKeepsItsPosition) {
  int calls = 0;
  auto first = MakeStreamRange(Script({1, 2, Status()}, calls));
  auto it = first.begin();
  // Advancing leaves 2 as the current element. The move carries it to `second` and marks `first`
  // as ended; `it` still points at `first`, so it is not used again.
  ++it;
  StreamRange<int> second = std::move(first);
  EXPECT_EQ(first.begin(), first.end());
  EXPECT_THAT(Walk(second), ::testing::ElementsAre("2"));
}

TEST(StreamRangeTest, DefaultIsEmpty) {
  StreamRange<int> range;
  EXPECT_EQ(range.begin(), range.end());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
