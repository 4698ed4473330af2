/*
 * Feeds hand-written payloads to the two response builders and checks the result or the error. The
 * tables hold good and bad payloads side by side: an empty error string marks a row that must
 * succeed, and the loop then skips the error checks with continue. The last test covers the debug
 * text.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Sets only the payload, the part the builders parse.
TarnwellHttpResponse Http(std::string payload) {
  TarnwellHttpResponse r;
  r.payload = std::move(payload);
  return r;
}

// Has the three keys a list entry needs; unlike a full dataset, an entry needs no etag.
auto constexpr kEntry =
    R"({"kind": "k", "id": "p:d", "datasetReference": {"projectId": "p", "datasetId": "d"}})";

TEST(DatasetResponseTest, GetDataset) {
  // The rows separate three kinds of failure. Empty text and "[]" both count as parse errors,
  // though the latter is valid JSON, because the top level must be an object. A missing etag stops
  // at the key check. A "kind" of 5 gets past that check and fails in conversion, which the
  // trailing ": " shows: the JSON library's message follows it.
  struct Case {
    std::string payload;
    std::string error;  // empty for success
  } const cases[] = {
      {R"({"kind": "k", "etag": "e", "id": "p:d", "datasetReference":
           {"projectId": "p", "datasetId": "d"}, "location": "EU"})",
       ""},
      {R"({"kind": null, "etag": "e", "id": "p:d", "datasetReference": {}})",
       ""},
      {R"({"kind": "k", "id": "p:d", "datasetReference": {}})",
       "Not a valid Json Dataset object"},
      {"", "Error parsing Json from response payload"},
      {"[]", "Error parsing Json from response payload"},
      {R"({"kind": 5, "etag": "e", "id": "p:d", "datasetReference": {}})",
       "Not a valid Json Dataset object: "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = GetDatasetResponse::BuildFromHttpResponse(Http(c.payload));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.status();
      EXPECT_EQ(r->http_response.payload, c.payload);
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_THAT(r.status().message(), StartsWith(c.error));
  }
  // The table doesn't look at the parsed fields, so this payload checks that values land in the
  // right ones.
  auto ok = GetDatasetResponse::BuildFromHttpResponse(Http(
      R"({"kind": "k", "etag": "e", "id": "p:d", "location": "EU",
          "datasetReference": {"projectId": "p", "datasetId": "d"}})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->dataset.location, "EU");
  EXPECT_EQ(ok->dataset.dataset_reference.dataset_id, "d");
}

TEST(DatasetResponseTest, ListDatasets) {
  struct Case {
    std::string payload;
    std::string error;
    std::size_t entries;
    std::string next_page_token;
  };
  // A std::string is needed because two character pointers can't be joined with +.
  std::string const entry = kEntry;
  // Null is treated differently by member: a null "datasets" is an empty page, a null
  // "nextPageToken" an error. In the row with "x" the first entry is valid, yet the page is
  // refused for the second, which lacks datasetReference.
  Case const cases[] = {
      {R"({"kind": "k", "etag": "e"})", "", 0, ""},
      {R"({"kind": "k", "etag": "e", "nextPageToken": "t", "datasets": [)" +
           entry + "," + entry + "]}",
       "", 2, "t"},
      {R"({"kind": "k", "etag": "e", "datasets": null})", "", 0, ""},
      {R"({"etag": "e"})", "Not a valid Json DatasetList object", 0, ""},
      {R"({"kind": "k", "etag": "e", "datasets": [)" + entry +
           R"(, {"kind": "k", "id": "x"}]})",
       "Not a valid Json ListFormatDataset object", 0, ""},
      {R"({"kind": "k", "etag": "e", "datasets": [7]})",
       "Not a valid Json ListFormatDataset object", 0, ""},
      {R"({"kind": 5, "etag": "e"})",
       "Not a valid Json DatasetList object: [json.exception.type_error.302] "
       "type must be string, but is number",
       0, ""},
      {R"({"kind": "k", "etag": "e", "nextPageToken": null})",
       "Not a valid Json DatasetList object: ", 0, ""},
      {R"({"kind": "k", "etag": "e", "datasets": {}})",
       "Not a valid Json DatasetList object: [json.exception.type_error.302] "
       "type must be array, but is object",
       0, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = ListDatasetsResponse::BuildFromHttpResponse(Http(c.payload));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.status();
      EXPECT_EQ(r->datasets.size(), c.entries);
      EXPECT_EQ(r->next_page_token, c.next_page_token);
      EXPECT_EQ(r->kind, "k");
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_THAT(r.status().message(), StartsWith(c.error));
    // The error must name the builder even when a bad entry is refused inside its lambda.
    EXPECT_EQ(r.status().error_info().metadata().at(
                  "kvtool-cpp.source.function"),
              "BuildFromHttpResponse");
  }
}

TEST(DatasetResponseTest, DebugStringRedactsTheBody) {
  auto r = ListDatasetsResponse::BuildFromHttpResponse(Http(
      std::string(R"({"kind": "k", "etag": "e", "datasets": [)") + kEntry +
      "]}"));
  ASSERT_TRUE(r.ok());
  auto text = r->DebugString("r");
  // The raw body is hidden, while the entries parsed from it still appear.
  EXPECT_THAT(text, HasSubstr(R"(payload: "REDACTED")"));
  EXPECT_THAT(text, HasSubstr("datasets {"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
