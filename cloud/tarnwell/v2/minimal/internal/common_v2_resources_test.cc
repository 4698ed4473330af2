/*
 * Checks the JSON readers, writers and depth-limited parse on small literal documents. Most tests
 * walk a table: the text becomes a JSON value, a routine runs on it, and the result is compared
 * with the row. Targets start from a value such as 77 or 9 that shows whether a read stored
 * anything. Reads expected to throw go through `ErrorOf`, which turns the library's error into
 * text for matching. In the scalar and container tests one target is carried through successive
 * reads, so the order of those statements matters.
 */
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::std::chrono::milliseconds;
using ::std::chrono::system_clock;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Throws on malformed text, unlike `ParseJsonDepthCapped`, so a typo in a case fails loudly.
// Inside `ErrorOf` such a typo shows up as a parse error text that does not match the expected
// type error.
nlohmann::json J(char const* text) { return nlohmann::json::parse(text); }

// Runs `read` and returns "" or "<id>:<what>" of the JSON error it threw.
template <typename F>
std::string ErrorOf(F&& read) {
  try {
    read();
  } catch (nlohmann::json::exception const& e) {
    // Only the JSON library's exceptions become text; a `ModelReadError` is not one of them and
    // would pass through to the test framework.
    return std::to_string(e.id) + ":" + e.what();
  }
  // An empty result means nothing was thrown, so a suffix match on the expected message fails when
  // a reader wrongly accepts its input.
  return "";
}

// The integer rows show low-bit truncation: 4294967297 is 2^32 + 1 and gives 1, -4294967295 is
// -2^32 + 1 and also gives 1, and the largest unsigned value has all bits set and gives -1.
// Doubles saturate instead, so 1e300 gives the maximum.
TEST(JsonGetInt, Conversions) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    char const* json;
    std::int32_t expected;
  } const cases[] = {
      {R"({"k":true})", 1},         {R"({"k":false})", 0},
      {R"({"k":2.9})", 2},          {R"({"k":-2.9})", -2},
      {R"({"k":1e300})", kMax},     {R"({"k":-1e300})", kMin},
      {R"({"k":4294967297})", 1},   {R"({"k":18446744073709551615})", -1},
      {R"({"k":-4294967295})", 1},  {R"({"k":null})", 77},
      {R"({"other":1})", 77},       {R"([1])", 77},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    // Set afresh for each row; no conversion in the table yields 77, so 77 afterwards proves that
    // null, a missing key and a non-object store nothing.
    std::int32_t v = 77;
    JsonGetInt(v, J(c.json), "k");
    EXPECT_EQ(v, c.expected);
  }
  std::int32_t v = 5;
  EXPECT_THAT(ErrorOf([&] { JsonGetInt(v, J(R"({"k":"3"})"), "k"); }),
              EndsWith("type must be number, but is string"));
  // The same failing read again, this time for the error id at the front of the text. The check on
  // 5 below then covers both throws.
  EXPECT_THAT(ErrorOf([&] { JsonGetInt(v, J(R"({"k":"3"})"), "k"); }),
              testing::StartsWith("302:"));
  EXPECT_EQ(v, 5);
}

// Text is accepted here, which `JsonGetInt` refuses. A result of -1 is ambiguous: it comes from a
// missing key, from a document that is not an object, and from 18446744073709551615, whose bits
// are kept.
TEST(JsonGetInt64, Conversions) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    char const* json;
    std::int64_t expected;
  } const cases[] = {
      {R"({"k":"12345678901234"})", 12345678901234},
      {R"({"k":"  42x"})", 42},
      {R"({"k":"\t-7"})", -7},
      {R"({"k":"+8"})", 8},
      {R"({"k":"abc"})", 0},
      {R"({"k":""})", 0},
      {R"({"k":"99999999999999999999"})", kMax},
      {R"({"k":"-99999999999999999999"})", kMin},
      {R"({"k":"9223372036854775807"})", kMax},
      {R"({"k":"-9223372036854775808"})", kMin},
      {R"({"k":1e300})", kMax},
      {R"({"k":-1e300})", kMin},
      {R"({"k":-2.9})", -2},
      {R"({"k":18446744073709551615})", -1},
      {R"({"k":-5})", -5},
      {R"({"other":1})", -1},
      {R"("text")", -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonGetInt64(J(c.json), "k"), c.expected);
  }
  struct Bad {
    char const* json;
    char const* kind;
  } const bad[] = {{R"({"k":null})", "null"},
                   {R"({"k":true})", "boolean"},
                   {R"({"k":[]})", "array"},
                   {R"({"k":{}})", "object"}};
  // Null throws here although the other scalar readers skip it, and `true` is refused although
  // `JsonGetInt` reads it as 1. The whole message is compared, prefix included.
  for (auto const& b : bad) {
    SCOPED_TRACE(b.json);
    EXPECT_EQ(ErrorOf([&] { JsonGetInt64(J(b.json), "k"); }),
              std::string("302:[json.exception.type_error.302] type must be "
                          "number, but is ") +
                  b.kind);
  }
}

// A missing key and a negative number take the same route: `JsonGetInt64` returns -1 or -5, which
// is below 0, so 9 stays. The row with 0 fixes the boundary as inclusive.
TEST(JsonGetNonNegative, AssignsOnlyNonNegative) {
  struct Case {
    char const* json;
    std::int64_t expected;
  } const cases[] = {
      {R"({"k":"-5"})", 9}, {R"({"k":-5})", 9}, {R"({})", 9},
      {R"({"k":"0"})", 0},  {R"({"k":12})", 12},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    std::int64_t i64 = 9;
    std::int32_t i32 = 9;
    milliseconds ms(9);
    JsonGetNonNegative(i64, J(c.json), "k");
    JsonGetNonNegative(i32, J(c.json), "k");
    JsonGetNonNegative(ms, J(c.json), "k");
    EXPECT_EQ(i64, c.expected);
    EXPECT_EQ(i32, c.expected);
    EXPECT_EQ(ms.count(), c.expected);
  }
  // A 32-bit target keeps the low 32 bits.
  std::int32_t i32 = 0;
  // 4294967298 is 2^32 + 2. It is not negative as a 64-bit value, so it is assigned, and narrowing
  // leaves 2.
  JsonGetNonNegative(i32, J(R"({"k":4294967298})"), "k");
  EXPECT_EQ(i32, 2);
}

// The clamped rows expect a clock that counts nanoseconds in 64 bits: its last instant is
// 9223372036854775807 ns, which is 9223372036854 whole milliseconds. With a coarser clock the
// limit would lie elsewhere.
TEST(JsonGetTimeMillis, ReadsWritesAndClamps) {
  struct Case {
    char const* json;
    char const* written;
  } const cases[] = {
      {R"({"k":"1500"})", "1500"},
      {R"({"k":1500})", "1500"},
      {R"({"k":"-5"})", "0"},
      {R"({"k":1e16})", "9223372036854"},
      {R"({"k":"9223372036854775807"})", "9223372036854"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    // Starts at the epoch, so the row with -5, which assigns nothing, is written back as "0".
    system_clock::time_point tp{};
    JsonGetNonNegative(tp, J(c.json), "k");
    nlohmann::json out = nlohmann::json::object();
    JsonSetTimeMillis(out, "k", tp);
    EXPECT_EQ(out, nlohmann::json({{"k", c.written}}));
  }
  system_clock::time_point tp{};
  JsonGetNonNegative(tp, J(R"({"k":1e16})"), "k");
  EXPECT_EQ(DebugFormatter("r", TracingOptions{}).FieldTime("t", tp).Build(),
            "r { t { \"2262-04-11T23:47:16.854Z\" } }");
  // Overwrites the clamped time, showing that an ordinary value keeps its milliseconds: the
  // trailing 123 appears as .123 in the printed time.
  JsonGetNonNegative(tp, J(R"({"k":"1700000000123"})"), "k");
  EXPECT_EQ(DebugFormatter("r", TracingOptions{}).FieldTime("t", tp).Build(),
            "r { t { \"2023-11-14T22:13:20.123Z\" } }");
}

TEST(JsonGetScalars, TextBoolDoubleRules) {
  std::string s = "keep";
  // True reports that the key is present, not that a value was stored; the null leaves "keep" in
  // place.
  EXPECT_TRUE(JsonGetString(s, J(R"({"k":null})"), "k"));
  EXPECT_EQ(s, "keep");
  EXPECT_FALSE(JsonGetString(s, J(R"({})"), "k"));
  EXPECT_THAT(ErrorOf([&] { JsonGetString(s, J(R"({"k":3})"), "k"); }),
              EndsWith("type must be string, but is number"));
  EXPECT_TRUE(JsonGetString(s, J(R"({"k":"v"})"), "k"));
  EXPECT_EQ(s, "v");

  bool b = false;
  EXPECT_THAT(ErrorOf([&] { JsonGetBool(b, J(R"({"k":"true"})"), "k"); }),
              EndsWith("type must be boolean, but is string"));
  JsonGetBool(b, J(R"({"k":true})"), "k");
  EXPECT_TRUE(b);

  double d = 0;
  EXPECT_THAT(ErrorOf([&] { JsonGetDouble(d, J(R"({"k":true})"), "k"); }),
              EndsWith("type must be number, but is boolean"));
  // An integer member is widened to a double; only the boolean above is rejected.
  JsonGetDouble(d, J(R"({"k":7})"), "k");
  EXPECT_EQ(d, 7.0);
}

TEST(JsonGetContainers, ReplaceWholeOrKeep) {
  std::map<std::string, std::string> m{{"old", "1"}};
  JsonGetMap(m, J(R"({"k":null})"), "k");
  EXPECT_EQ(m.size(), 1u);
  // The new entries replace the map instead of merging into it, so "old" must be gone. Null, tried
  // before, keeps the map, while the empty object below clears it.
  JsonGetMap(m, J(R"({"k":{"a":"x","b":"y"}})"), "k");
  EXPECT_EQ(m, (std::map<std::string, std::string>{{"a", "x"}, {"b", "y"}}));
  JsonGetMap(m, J(R"({"k":{}})"), "k");
  EXPECT_TRUE(m.empty());
  EXPECT_THAT(ErrorOf([&] { JsonGetMap(m, J(R"({"k":[]})"), "k"); }),
              EndsWith("type must be object, but is array"));

  std::vector<std::string> v{"old"};
  EXPECT_THAT(ErrorOf([&] { JsonGetVector(v, J(R"({"k":{}})"), "k"); }),
              EndsWith("type must be array, but is object"));
  // A bad element leaves the list as it was.
  EXPECT_THAT(ErrorOf([&] { JsonGetVector(v, J(R"({"k":["a",1]})"), "k"); }),
              EndsWith("type must be string, but is number"));
  // "a" had already been converted when 1 threw, but the reader collects into a local list and
  // moves it to the target only after the last element.
  EXPECT_EQ(v, std::vector<std::string>{"old"});
  JsonGetVector(v, J(R"({"k":["a","b"]})"), "k");
  EXPECT_EQ(v, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonSet, Writers) {
  nlohmann::json j = nlohmann::json::object();
  JsonSetInt64String(j, "a", std::int64_t{-12});
  JsonSetInt64String(j, "b", milliseconds(1500));
  JsonSetInt64Number(j, "c", 7);
  // 2999 microseconds are 2.999 ms, and truncation gives "2" where rounding would give "3".
  JsonSetTimeMillis(j, "d",
                    system_clock::time_point(std::chrono::microseconds(2999)));
  EXPECT_EQ(j, J(R"({"a":"-12","b":"1500","c":7,"d":"2"})"));
}

// Nesting depth equals `levels`: 2 with square brackets gives "[[]]". With '{' the text would be
// invalid JSON beyond one level, since an object needs keys.
std::string Nested(int levels, char open, char close) {
  return std::string(levels, open) + std::string(levels, close);
}

// The limit is inclusive: 256 arrays pass and 257 fail. An object around 256 arrays also fails,
// because objects and arrays count towards the same depth. A bare null is a valid document and
// must not be taken for a discarded one.
TEST(ParseJsonDepthCapped, RefusesDeepAndInvalidDocuments) {
  struct Case {
    std::string text;
    bool ok;
  } const cases[] = {
      {Nested(kMaxJsonDepth, '[', ']'), true},
      {Nested(kMaxJsonDepth + 1, '[', ']'), false},
      {Nested(100000, '[', ']'), false},
      {R"({"a":)" + Nested(kMaxJsonDepth, '[', ']') + "}", false},
      {R"({"a":[1,{"b":2}]})", true},
      {"", false},
      {"{", false},
      {"{} // comment", false},
      {"1 2", false},
      {"null", true},
  };
  for (auto const& c : cases) {
    // Cut to 40 characters because the deepest case is 200000 characters long.
    SCOPED_TRACE(c.text.substr(0, 40));
    auto const j = ParseJsonDepthCapped(c.text);
    EXPECT_EQ(!j.is_discarded(), c.ok);
  }
  // An accepted document must equal the plain parse, so checking the depth may not drop or alter
  // values.
  EXPECT_EQ(ParseJsonDepthCapped(R"({"a":[1,{"b":2}]})"),
            J(R"({"a":[1,{"b":2}]})"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
