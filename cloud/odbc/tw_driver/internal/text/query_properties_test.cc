/*
 * Runs ParseQueryProperties over two tables of texts, one where it must return the expected list
 * of pairs and one where it must fail with a given SQLSTATE and an exact message.
 */
#include "cloud/odbc/tw_driver/internal/text/query_properties.h"

#include <string>

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(ParseQueryPropertiesTest, ParsesPairsInOrder) {
  struct Case {
    std::string text;
    QueryPropertyList expected;
  };
  // Blanks around keys and values are trimmed, a blank text is an empty list rather than an error,
  // and a repeated key keeps both entries in order: " a = 1 ,a=2" gives (a, 1) and then (a, 2).
  const Case kCases[] = {
      {"", {}},
      {"   ", {}},
      {"a=1, b=2", {{"a", "1"}, {"b", "2"}}},
      {" a = 1 ,a=2", {{"a", "1"}, {"a", "2"}}},
      {"time_zone=America/New_York", {{"time_zone", "America/New_York"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "'");
    auto result = ParseQueryProperties(c.text);
    // Ends the test on a failure, since the next line reads the list out of `result`.
    ASSERT_TRUE(result.ok()) << result.record()->message;
    EXPECT_EQ(*result, c.expected);
  }
}

TEST(ParseQueryPropertiesTest, NamesTheFault) {
  struct Case {
    std::string text;
    std::string message;
  };
  // One bad pair fails the whole text: "ok=1, bad" is an error although its first pair is well
  // formed.
  const Case kCases[] = {
      {"a=1;b=2",
       "Malformed list of key-value pairs. Multiple properties not separated "
       "by a comma (,)."},
      {"a=1,",
       "Malformed list of key-value pairs. Property not separated by an "
       "equals sign (=)."},
      {"a=1,,b=2",
       "Malformed list of key-value pairs. Property not separated by an "
       "equals sign (=)."},
      {"a", "Invalid Query Property Format: Missing '=' or value"},
      {"=1", "Invalid Query Property Format: Empty key name"},
      {"a=", "Invalid Query Property Format: Empty value for key 'a'"},
      {"a=b=c",
       "Invalid Query Property Format: Value for key 'a' contains an "
       "unexpected '='. Values cannot contain '='."},
      {"ok=1, bad", "Invalid Query Property Format: Missing '=' or value"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "'");
    auto result = ParseQueryProperties(c.text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY000");
    EXPECT_EQ(result.record()->message, c.message);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
