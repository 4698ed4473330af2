/*
 * Checks how a project list page is read: which payloads are accepted, which entries and token
 * come out, and which error text a refused payload gives.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Sets the payload alone; the other members of the answer keep their defaults.
TarnwellHttpResponse Http(std::string payload) {
  TarnwellHttpResponse r;
  r.payload = std::move(payload);
  return r;
}

// Builds an entry holding just the three members the reader requires, with the id used for the
// project reference as well.
std::string Entry(std::string const& id) {
  return R"({"kind": "k", "id": ")" + id +
         R"(", "projectReference": {"projectId": ")" + id + R"("}})";
}

TEST(ProjectResponseTest, ListProjects) {
  // An empty error means the page must be accepted. Otherwise error is the expected start of the
  // status message, and ids and next_page_token are not looked at.
  struct Case {
    std::string payload;
    std::string error;
    std::vector<std::string> ids;
    std::string next_page_token;
  };
  // The rows with 0 and one entry, and with 3 and no list, show that "totalItems" is not compared
  // with the entries. The row with entries "a" and "b" where "b" lacks its reference shows that
  // one bad entry refuses the page. "[]" is valid JSON but fails in the parsing step, as it is not
  // an object.
  Case const cases[] = {
      {R"({"kind": "k", "etag": "e", "totalItems": 0})", "", {}, ""},
      {R"({"kind": "k", "etag": "e", "totalItems": 2, "nextPageToken": "t",
           "projects": [)" + Entry("a") + "," + Entry("b") + "]}",
       "", {"a", "b"}, "t"},
      // Entries are read whenever the list is present.
      {R"({"kind": "k", "etag": "e", "totalItems": 0, "projects": [)" +
           Entry("a") + "]}",
       "", {"a"}, ""},
      {R"({"kind": "k", "etag": "e", "totalItems": 3})", "", {}, ""},
      {R"({"kind": "k", "totalItems": 1})",
       "Not a valid Json ProjectList object", {}, ""},
      {R"({"kind": "k", "etag": "e"})", "Not a valid Json ProjectList object",
       {}, ""},
      {R"({"kind": "k", "etag": "e", "totalItems": 1, "projects": [)" +
           Entry("a") + R"(, {"kind": "k", "id": "b"}]})",
       "Not a valid Json Project object", {}, ""},
      {R"({"kind": "k", "etag": "e", "totalItems": "x"})",
       "Not a valid Json ProjectList object: [json.exception.type_error.302] "
       "type must be number, but is string",
       {}, ""},
      {R"({"kind": "k", "etag": "e", "totalItems": 1, "projects": {}})",
       "Not a valid Json ProjectList object: ", {}, ""},
      {"[]", "Error parsing Json from response payload", {}, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = ListProjectsResponse::BuildFromHttpResponse(Http(c.payload));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.status();
      std::vector<std::string> ids;
      for (auto const& p : r->projects) ids.push_back(p.id);
      EXPECT_EQ(ids, c.ids);
      EXPECT_EQ(r->next_page_token, c.next_page_token);
      // The payload must not show up in debug text, even though the response keeps a copy of it.
      EXPECT_THAT(r->DebugString("r"), HasSubstr(R"(payload: "REDACTED")"));
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    // Only the start is compared, since some rows leave out the detail that the JSON library adds.
    EXPECT_THAT(r.status().message(), StartsWith(c.error));
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
