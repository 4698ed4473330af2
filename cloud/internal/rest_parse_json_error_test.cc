/*
 * Checks both readers with tables of JSON text. The first table covers the outer shape, where a
 * body that is not understood must come back unchanged as the message; the second covers the
 * choice of a detail and the making of its metadata. The status codes differ, 400 and 409, and
 * show up in the expected metadata.
 */
#include "cloud/internal/rest_parse_json_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// The rows go one level deeper at a time: not JSON, not an object, no "error", "error" not an
// object, a message that is not a string, no detail list. From the empty "details" array on, the
// message is taken out even though the ErrorInfo stays empty.
TEST(ParseJsonError, Shapes) {
  struct Case {
    std::string body;
    std::string message;
    ErrorInfo info;
  } const cases[] = {
      {"not json", "not json", {}},
      {"[1]", "[1]", {}},
      {R"({"e": 1})", R"({"e": 1})", {}},
      {R"({"error": "x"})", R"({"error": "x"})", {}},
      {R"({"error": {"message": 7, "details": []}})",
       R"({"error": {"message": 7, "details": []}})", {}},
      {R"({"error": {"message": "m"}})", R"({"error": {"message": "m"}})", {}},
      {R"({"error": {"message": "m", "details": []}})", "m", {}},
      // A present but non-array "details" hides "errors".
      {R"({"error": {"message": "m", "details": 1,
                     "errors": [{"reason": "R", "domain": "D"}]}})",
       "m", {}},
      {R"({"error": {"message": "m",
                     "errors": [{"reason": "R", "domain": "D"}]}})",
       "m", ErrorInfo("R", "D", {{"http_status_code", "400"}})},
  };
  for (auto const& c : cases) {
    auto r = ParseJsonError(400, c.body);
    EXPECT_EQ(r.first, c.message) << c.body;
    // Compares the whole ErrorInfo, so the status code entry has to be there exactly when a detail
    // qualified.
    EXPECT_EQ(r.second, c.info) << c.body;
  }
}

TEST(MakeErrorInfo, Details) {
  // Taken from the constant, so the matching row follows a change of the type URL.
  auto const type = std::string(kErrorInfoDetailType);
  struct Case {
    std::string details;
    ErrorInfo info;
  } const cases[] = {
      {"{}", {}},
      {"[]", {}},
      {R"([1, "x", {"reason": "R"}, {"reason": 1, "domain": "D"}])", {}},
      // A help link first, the error info second.
      {R"([{"@type": "type.googleapis.com/korvel.rpc.Help", "reason": "H",
            "domain": "HD"},
           {"@type": ")" + type + R"(", "reason": "R", "domain": "D"}])",
       ErrorInfo("R", "D", {{"http_status_code", "409"}})},
      // A non-string "@type" is examined like an error info.
      {R"([{"@type": 5, "reason": "R", "domain": "D"}])",
       ErrorInfo("R", "D", {{"http_status_code", "409"}})},
      // Metadata: strings kept, the real status code wins, locations added.
      {R"([{"reason": "R", "domain": "D",
            "metadata": {"a": "1", "n": 2, "http_status_code": "200",
                         "location": "m"},
            "locationType": "header", "location": "x-y"},
           {"reason": "R2", "domain": "D2"}])",
       ErrorInfo("R", "D",
                 {{"a", "1"},
                  {"http_status_code", "409"},
                  {"locationType", "header"},
                  {"location", "x-y"}})},
      {R"([{"reason": "R", "domain": "D", "metadata": [1],
            "location": 3}])",
       ErrorInfo("R", "D", {{"http_status_code", "409"}})},
  };
  for (auto const& c : cases) {
    // Parsing throws here on bad text, so a typing mistake in a row fails the test instead of
    // passing as an empty result.
    auto json = nlohmann::json::parse(c.details);
    EXPECT_EQ(MakeErrorInfo(409, json), c.info) << c.details;
  }
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
