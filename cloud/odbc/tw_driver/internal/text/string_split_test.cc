/*
 * Pins the piece-by-piece results of splitting, list cleaning and joining, mainly at the edges:
 * empty text, trailing delimiters, limits and out-of-range start indexes.
 */
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
  std::string text;
  std::string delimiter;
  int limit;
  std::vector<std::string> pieces;
};

TEST(SplitStringTest, KeepsEmptyPiecesAndHonoursLimit) {
  const SplitCase kCases[] = {
      {"", ";", 0, {""}},
      {"a;b;", ";", 0, {"a", "b", ""}},
      {";;;", ";", 0, {"", "", "", ""}},
      {"k=v=w", "=", 2, {"k", "v=w"}},
      {"k", "=", 2, {"k"}},
      {"a::b::c", "::", 0, {"a", "b", "c"}},
      {"a;b;c", ";", 1, {"a;b;c"}},
      {"a;b", "", 0, {"a;b"}},
  };
  for (const auto& c : kCases) {
    // All rows share one test, so the trace tells which row failed.
    SCOPED_TRACE("text '" + c.text + "' limit " + std::to_string(c.limit));
    EXPECT_THAT(SplitString(c.text, c.delimiter, c.limit),
                ElementsAreArray(c.pieces));
  }
}

TEST(SplitCommaListTest, TrimsAndUnquotesItems) {
  // The first item is trimmed, unquoted and trimmed again: " ' p1 ' " to "' p1 '" to "p1".
  EXPECT_THAT(SplitCommaList(" ' p1 ' ,p2,''"),
              ElementsAreArray({"p1", "p2", ""}));
  EXPECT_THAT(SplitCommaList("'"), ElementsAreArray({""}));
  EXPECT_THAT(SplitCommaList("a,,b"), ElementsAreArray({"a", "", "b"}));
  // Splitting comes before unquoting, so quotes do not protect a comma, and each half keeps its
  // unpaired quote.
  EXPECT_THAT(SplitCommaList("'a,b'"), ElementsAreArray({"'a", "b'"}));
}

TEST(JoinStringsTest, JoinsFromFirstIndex) {
  const std::vector<std::string> items = {"a", "b", "c"};
  EXPECT_EQ(JoinStrings(items, ", ", 0), "a, b, c");
  EXPECT_EQ(JoinStrings(items, ", ", 1), "b, c");
  // A negative start counts as 0, and a start equal to the size gives an empty text.
  EXPECT_EQ(JoinStrings(items, ", ", -4), "a, b, c");
  EXPECT_EQ(JoinStrings(items, ", ", 3), "");
  EXPECT_EQ(JoinStrings({}, ", ", 0), "");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
