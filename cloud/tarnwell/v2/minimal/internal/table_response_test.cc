#include "cloud/tarnwell/v2/minimal/internal/table_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::StartsWith;

TarnwellHttpResponse Http(std::string payload) {
  TarnwellHttpResponse r;
  r.payload = std::move(payload);
  return r;
}

std::string const kEntry =
    R"({"kind": "k", "id": "p:d.t", "tableReference": {"projectId": "p", "datasetId": "d", "tableId": "t"}})";

TEST(TableResponseTest, GetTable) {
  struct Case {
    std::string payload;
    std::string error;
  } const cases[] = {
      {R"({"kind": "k", "etag": "e", "id": "p:d.t", "tableReference":
           {"projectId": "p", "datasetId": "d", "tableId": "t"}})",
       ""},
      {R"({"kind": "k", "etag": "e", "id": "p:d.t"})",
       "Not a valid Json Table object"},
      {"", "Error parsing Json from response payload"},
      {R"({"kind": "k", "etag": 1, "id": "x", "tableReference": {}})",
       "Not a valid Json Table object: "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = GetTableResponse::BuildFromHttpResponse(Http(c.payload));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.status();
      EXPECT_EQ(r->table.table_reference.table_id, "t");
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_THAT(r.status().message(), StartsWith(c.error));
  }
}

TEST(TableResponseTest, ListTables) {
  struct Case {
    std::string payload;
    std::string error;
    std::size_t entries;
    std::string next_page_token;
    std::int32_t total_items;
  };
  Case const cases[] = {
      {R"({"kind": "k", "etag": "e"})", "", 0, "", 0},
      // Entries are read whenever the list is present.
      {R"({"kind": "k", "etag": "e", "tables": [)" + kEntry + "]}", "", 1, "",
       0},
      {R"({"kind": "k", "etag": "e", "totalItems": 0, "nextPageToken": "t",
           "tables": [)" + kEntry + "," + kEntry + "]}",
       "", 2, "t", 0},
      {R"({"kind": "k", "etag": "e", "totalItems": 5})", "", 0, "", 5},
      {R"({"kind": "k"})", "Not a valid Json TableList object", 0, "", 0},
      {R"({"kind": "k", "etag": "e", "tables": [{"kind": "k", "id": "x"}]})",
       "Not a valid Json ListFormatTable object", 0, "", 0},
      {R"({"kind": "k", "etag": "e", "totalItems": "x"})",
       "Not a valid Json TableList object: [json.exception.type_error.302] "
       "type must be number, but is string",
       0, "", 0},
      {R"({"kind": "k", "etag": "e", "totalItems": null})",
       "Not a valid Json TableList object: ", 0, "", 0},
      {R"({"kind": "k", "etag": "e", "tables": "x"})",
       "Not a valid Json TableList object: ", 0, "", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = ListTablesResponse::BuildFromHttpResponse(Http(c.payload));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.status();
      EXPECT_EQ(r->tables.size(), c.entries);
      EXPECT_EQ(r->next_page_token, c.next_page_token);
      EXPECT_EQ(r->total_items, c.total_items);
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_THAT(r.status().message(), StartsWith(c.error));
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
