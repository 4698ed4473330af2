#include "cloud/tarnwell/v2/minimal/internal/table_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAreArray;
using Params = std::vector<std::pair<std::string, std::string>>;

TEST(TableRequestTest, GetTableParameters) {
  struct Case {
    std::string name;
    std::vector<std::string> fields;
    TableMetadataView view;
    Params expected;
  };
  Case const cases[] = {
      {"none", {}, {}, {}},
      {"three fields", {"a", "b", "c"}, {}, {{"selectedFields", "a,b,c"}}},
      {"one field", {"a"}, {}, {{"selectedFields", "a"}}},
      {"empty element", {"a", "", "c"}, {}, {{"selectedFields", "a,,c"}}},
      {"fields and view",
       {"a"},
       TableMetadataView::Full(),
       {{"selectedFields", "a"}, {"view", "FULL"}}},
      {"view only", {}, TableMetadataView::Full(), {{"view", "FULL"}}},
  };
  internal::OptionsSpan span(
      Options{}.set<EndpointOption>("http://127.0.0.1:8080"));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = BuildRestRequest(GetTableRequest{"p", "d", "t/1", c.fields, c.view});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->path(),
              "http://127.0.0.1:8080/tarnwell/v2/projects/p/datasets/d/tables/"
              "t%2F1");
    EXPECT_THAT(r->parameters(), ElementsAreArray(c.expected));
  }
}

TEST(TableRequestTest, ListTablesParameters) {
  struct Case {
    ListTablesRequest request;
    Params expected;
  };
  Case const cases[] = {
      {{"p", "d", 0, ""}, {}},
      {{"p", "d", 1000, "t"}, {{"maxResults", "1000"}, {"pageToken", "t"}}},
      {{"p", "d", -5, "t"}, {{"pageToken", "t"}}},
  };
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h/"));
  for (auto const& c : cases) {
    auto r = BuildRestRequest(c.request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->path(), "https://h/tarnwell/v2/projects/p/datasets/d/tables");
    EXPECT_THAT(r->parameters(), ElementsAreArray(c.expected));
  }
}

TEST(TableRequestTest, DebugString) {
  GetTableRequest r{"p", "d", "t", {"a", "b"}, TableMetadataView::Full()};
  EXPECT_EQ(r.DebugString("r"),
            R"(r { project_id: "p" dataset_id: "d" table_id: "t" )"
            R"(selected_fields: "a" selected_fields: "b" )"
            R"(view { value: "FULL" } })");
  EXPECT_EQ(ListTablesRequest({"p", "d", 2, "x"}).DebugString("l"),
            R"(l { project_id: "p" dataset_id: "d" max_results: 2 )"
            R"(page_token: "x" })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
