/*
 * Checks the payload parser, the member readers and the exception boundary around them, largely
 * through tables of small JSON texts. The parser cases expect a `Status`, the member reader cases
 * expect a thrown `type_error`, and the last test shows how `ReadResponse` joins the two styles.
 * Absent, null and wrongly typed members are tried separately because the readers treat them
 * differently.
 */
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::HasSubstr;

// Gives `depth` opening brackets and as many closing ones, so `Nested(2)` is `[[]]`: valid JSON
// whose only notable property is its depth.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(RestResponseParsingTest, ParseJsonAcceptsOnlyObjects) {
  struct Case {
    std::string payload;
    bool ok;
  } const cases[] = {
      {"{}", true},
      {R"({"a": [1, {"b": null}]})", true},
      {"{\"a\": " + Nested(200) + "}", true},
      {"", false},
      {"[]", false},
      {"\"text\"", false},
      {"42", false},
      {"null", false},
      {"{", false},
      {"{} {}", false},
      {"{/* c */}", false},
      {"{\"a\": " + Nested(300) + "}", false},
  };
  for (auto const& c : cases) {
    // Cut to 40 characters because the nested payloads are hundreds of characters long.
    SCOPED_TRACE(c.payload.substr(0, 40));
    auto json = parse_json(c.payload);
    EXPECT_EQ(json.ok(), c.ok);
    if (c.ok) continue;
    EXPECT_EQ(json.status().code(), StatusCode::kInternal);
    EXPECT_EQ(json.status().message(),
              "Error parsing Json from response payload");
    // Pins the function name in the error details, which `ParseJobPayload` repeats by hand for
    // empty payloads.
    EXPECT_EQ(json.status().error_info().metadata().at(
                  "kvtool-cpp.source.function"),
              "parse_json");
  }
}

TEST(RestResponseParsingTest, CountMember) {
  // 4294967297 is 2^32 + 1, so its low 32 bits are 1. 2.9 loses its fraction, and 1e300 is far out
  // of range and stops at the largest 32-bit value.
  struct Case {
    std::string json;
    std::int32_t expected;
  } const cases[] = {
      {"{}", 0},
      {R"({"n": 7})", 7},
      {R"({"n": -3})", -3},
      {R"({"n": 4294967297})", 1},
      {R"({"n": 2.9})", 2},
      {R"({"n": 1e300})", 2147483647},
      {R"({"n": true})", 1},
      {R"({"n": false})", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(CountMember(nlohmann::json::parse(c.json), "n"), c.expected);
  }
  // A null member is an error here, unlike an absent one, which the first row above reads as 0.
  for (auto const* bad : {R"({"n": "x"})", R"({"n": null})", R"({"n": []})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(CountMember(nlohmann::json::parse(bad), "n"),
                 nlohmann::json::type_error);
  }
}

TEST(RestResponseParsingTest, StringMemberAndEntryList) {
  auto json = nlohmann::json::parse(
      R"({"s": "v", "n": null, "i": 5, "l": [1, 2], "o": {}, "z": null})");
  EXPECT_EQ(StringMember(json, "s"), "v");
  EXPECT_EQ(StringMember(json, "absent"), "");
  EXPECT_THROW(StringMember(json, "n"), nlohmann::json::type_error);
  EXPECT_THROW(StringMember(json, "i"), nlohmann::json::type_error);
  EXPECT_EQ(EntryList(json, "l").size(), 2U);
  EXPECT_TRUE(EntryList(json, "absent").empty());
  // Null counts as an empty list for `EntryList`, whereas the null member `n` makes `StringMember`
  // throw.
  EXPECT_TRUE(EntryList(json, "z").empty());
  EXPECT_THROW(EntryList(json, "o"), nlohmann::json::type_error);
}

TEST(RestResponseParsingTest, ReadResponseCatchesReaderErrorsOnly) {
  // The `get<std::string>()` on a number throws before `size()` runs, so the lambda never produces
  // a value and the result comes from the catch clause.
  auto type_error = ReadResponse("Thing", KV_ERROR_INFO(), []() -> StatusOr<int> {
    return nlohmann::json::parse(R"({"a": 1})").at("a").get<std::string>()
        .size();
  });
  EXPECT_EQ(type_error.status().code(), StatusCode::kInternal);
  EXPECT_THAT(type_error.status().message(),
              HasSubstr("Not a valid Json Thing object: "));
  EXPECT_THAT(type_error.status().message(),
              HasSubstr("type must be string, but is number"));

  auto model_error = ReadResponse("Thing", KV_ERROR_INFO(), []() -> StatusOr<int> {
    throw ModelReadError("bad index");
  });
  EXPECT_EQ(model_error.status().message(),
            "Not a valid Json Thing object: bad index");

  // A plain `std::runtime_error` matches neither catch clause, so it must reach the caller
  // unchanged and not be reported as a bad response.
  EXPECT_THROW(ReadResponse("Thing", KV_ERROR_INFO(),
                            []() -> StatusOr<int> {
                              throw std::runtime_error("other");
                            }),
               std::runtime_error);
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
