/*
 * Exercises the body filter on trees and on text, then the final serialisation. The filter table
 * sends each input through both FilterJsonPayload and SerializeJsonPayload and expects the same
 * tree, so the two entry points cannot drift apart. The remaining tests cover text that must be
 * refused and the exact bytes of a request body.
 */
#include "cloud/tarnwell/v2/minimal/internal/json_payload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::StartsWith;
using Names = std::vector<std::string>;

TEST(JsonPayloadTest, Filtering) {
  // The struct row nests the exemption: "status" survives as a field name directly under
  // "structValues", is removed inside that field's value, and survives again under the inner
  // "structValues". In the array row {} and {"c": {}} disappear, while 1 and [] remain.
  struct Case {
    std::string name;
    std::string input;
    Names names;
    std::string expected;
  } const cases[] = {
      {"every depth", R"({"a": 1, "location": "x",
         "jobReference": {"location": "EU", "jobId": "j"},
         "list": [{"location": 1, "b": 2}]})",
       {"location"}, R"({"a": 1, "jobReference": {"jobId": "j"}, "list": [{"b": 2}]})"},
      {"names are exact", R"({"location": "x"})", {"Location"},
       R"({"location": "x"})"},
      {"label keys are the caller's", R"({"labels": {"location": "x"}, "location": "y"})",
       {"location"}, R"({"labels": {"location": "x"}})"},
      {"struct field names are the caller's, their values are filtered",
       R"({"parameterValue": {"structValues": {
           "status": {"value": "1", "status": "q"},
           "labels": {"structValues": {"status": {"value": "2"}}}}}})",
       {"status"},
       R"({"parameterValue": {"structValues": {
           "status": {"value": "1"},
           "labels": {"structValues": {"status": {"value": "2"}}}}}})"},
      {"a listed name still drops a labels member itself",
       R"({"labels": {"a": "b"}, "q": 1})", {"labels"}, R"({"q": 1})"},
      {"empty objects go, arrays stay",
       R"({"labels": {}, "a": {"b": {}}, "arr": [{}, 1, [], {"c": {}}]})", {},
       R"({"arr": [1, []]})"},
      {"an object that loses every member goes",
       R"({"defaultDataset": {"projectId": "", "datasetId": ""}, "q": 1})",
       {"projectId", "datasetId"}, R"({"q": 1})"},
      {"an empty label value object goes too",
       R"({"labels": {"k": {}}, "q": 1})", {}, R"({"q": 1})"},
      {"top level left empty", R"({"a": 1})", {"a"}, "{}"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = nlohmann::json::parse(c.input);
    FilterJsonPayload(tree, c.names);
    // Compared as parsed trees, so the line breaks in the raw strings have no effect.
    EXPECT_EQ(tree, nlohmann::json::parse(c.expected));
    EXPECT_EQ(SerializeJsonPayload(c.input, c.names),
              nlohmann::json::parse(c.expected));
  }
}

TEST(JsonPayloadTest, SerializeRefusesWhatIsNotJson) {
  // Nothing at all, an unclosed object, a comment before valid JSON, and 300 unclosed brackets.
  for (std::string const& text :
       std::vector<std::string>{"", "{", "// c\n{}", std::string(300, '[')}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(SerializeJsonPayload(text, {}).is_discarded());
  }
}

TEST(JsonPayloadTest, RequestBody) {
  // Expected bodies are compared byte for byte. Object keys come out sorted, so "a" precedes "b"
  // although it was added second.
  struct Case {
    std::string name;
    nlohmann::json tree;
    std::string body;  // empty: refused
  } const cases[] = {
      {"compact, UTF-8 unescaped",
       nlohmann::json{{"b", "\xc3\xa9\xe6\xbc\xa2"}, {"a", {1, 2}}},
       "{\"a\":[1,2],\"b\":\"\xc3\xa9\xe6\xbc\xa2\"}"},
      {"invalid UTF-8 in a value", nlohmann::json{{"q", "\xff"}}, ""},
      {"invalid UTF-8 in a key", nlohmann::json{{"\xc3", "v"}}, ""},
      {"truncated sequence", nlohmann::json{{"q", "ab\xe6\xbc"}}, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Building a tree does not check its UTF-8, so the bad bytes in a key, a value or a cut-off
    // sequence get as far as this call.
    auto body = JsonRequestBody(c.tree, {});
    if (c.body.empty()) {
      EXPECT_EQ(body.status().code(), StatusCode::kInvalidArgument);
      EXPECT_EQ(body.status().message(),
                "Request contains text that is not valid UTF-8");
    } else {
      // Fatal, since the next line dereferences the result and needs it to hold a value.
      ASSERT_TRUE(body.ok()) << body.status();
      EXPECT_EQ(*body, c.body);
    }
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
