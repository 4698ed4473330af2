/*
 * Replays page sequences against a PageTrail in the order a fetch loop needs, CheckFollow before a
 * page and Admit after it. Each table row states which step is refused, if one is, and a word from
 * the refusal's text.
 */
#include "cloud/odbc/tw_driver/internal/statement/page_trail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::HasSubstr;

// A result's pages one after the other: (token followed, rows it gave).
struct Step {
  std::string token;
  std::uint64_t rows;
};

TEST(PageTrailTest, RepeatedTokensAndRowsPastTheAnnouncedTotalStopTheRead) {
  struct Case {
    const char* name;
    std::uint64_t announced;
    std::vector<Step> steps;
    // Index of the step refused (-1: none), and the text it names.
    int refused;
    const char* message;
  };
  const Case cases[] = {
      {"distinct tokens within the total", 6, {{"a", 2}, {"b", 2}}, -1, ""},
      {"no total announced", 0, {{"a", 500}, {"b", 500}}, -1, ""},
      {"the same token again", 0, {{"a", 2}, {"a", 2}}, 1, "repeated"},
      {"a token of two pages before",
       0,
       {{"a", 2}, {"b", 2}, {"a", 2}},
       2,
       "repeated"},
      {"one row past the total", 5, {{"a", 2}, {"b", 2}}, 1, "than the 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first page always holds 2 rows, so the first case ends at 2 + 2 + 2 = 6, exactly its
    // total, and passes.
    PageTrail trail(c.announced, 2);
    int refused = -1;
    std::string message;
    // The loop ends at the first refusal, so the index compared below is that of the earliest
    // refused step.
    for (std::size_t i = 0; i < c.steps.size() && refused < 0; ++i) {
      auto record = trail.CheckFollow(c.steps[i].token);
      // A repeated token never reaches Admit, so its rows are not added.
      if (record.IsEmpty())
        record = trail.Admit(c.steps[i].token, c.steps[i].rows);
      if (!record.IsEmpty()) {
        refused = static_cast<int>(i);
        message = record.message;
        EXPECT_EQ(record.sql_state, "HY000");
      }
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_THAT(message, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
