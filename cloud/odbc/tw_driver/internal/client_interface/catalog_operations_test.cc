/*
 * Runs the catalog operations against a `FakeRestClient` that hands out scripted HTTP answers in
 * order and records each request. The helpers at the top build JSON pages, which the tests queue
 * before they make a client from the fake. After the call a test compares the result, the recorded
 * URLs and queries, and often the lines held by `DriverLogCapture`. The capture is created before
 * the call under test so that it sees the lines that call writes. Retry tests also pass a
 * `RecordingSleeper`, which counts waits.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/catalog_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "testing/client/fake_steady_clock.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/fake_rest_clients.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeDatasetClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeProjectClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeTableClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::RestErrorBody;
using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::RecordingSleeper;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using ::testing::StartsWith;
using Query = std::vector<std::pair<std::string, std::string>>;

// Builds one listing answer by hand. `list` is the name of the array member, such as `datasets`,
// and `entries` is its ready-made JSON content. Nothing is escaped, so arguments must not contain
// quotes or backslashes.
std::string Page(const char* list, const std::string& entries,
                 const std::string& token) {
  std::string body = std::string(R"({"kind": "k", "etag": "e", "totalItems": 0, ")") +
                     list + R"(": [)" + entries + "]";
  // A page without `nextPageToken` ends the listing, so an empty `token` marks the last page. A
  // non-empty one makes the client ask again with it as `pageToken`.
  if (!token.empty()) body += R"(, "nextPageToken": ")" + token + "\"";
  return body + "}";
}

// Makes `count` entries with consecutive ids from `first`: `Datasets(1000, 1000)` yields `d1000`
// to `d1999`. Continuing the numbers across pages lets a test check order and completeness from
// the index alone.
std::string Datasets(int first, int count) {
  std::string entries;
  for (int i = first; i < first + count; ++i) {
    // The comma goes before every entry but the first, which keeps the array valid JSON without a
    // trailing comma.
    if (!entries.empty()) entries += ",";
    entries += R"({"kind": "k", "id": "p:d)" + std::to_string(i) +
               R"(", "datasetReference": {"projectId": "p", "datasetId": "d)" +
               std::to_string(i) + R"("}})";
  }
  return entries;
}

// Takes explicit ids, since the table tests use a few short names and compare them literally.
// Every entry belongs to project `p` and dataset `d`.
std::string Tables(std::vector<std::string> ids) {
  std::string entries;
  for (const auto& id : ids) {
    if (!entries.empty()) entries += ",";
    entries += R"({"kind": "k", "id": "p:d.)" + id +
               R"(", "tableReference": {"projectId": "p", "datasetId": "d", "tableId": ")" +
               id + R"("}})";
  }
  return entries;
}

// The listing test reads the id back from `projectReference`, so it is written there as well as in
// `id`.
std::string Projects(std::vector<std::string> ids) {
  std::string entries;
  for (const auto& id : ids) {
    if (!entries.empty()) entries += ",";
    entries += R"({"kind": "k", "id": ")" + id +
               R"(", "numericId": "7", "projectReference": {"projectId": ")" +
               id + R"("}})";
  }
  return entries;
}

// The fixed answer for `GetTable`. It names table `t` whatever table was requested, so a test that
// asks for another id must still expect `t` in the result.
const std::string kTable =
    R"({"kind": "k", "etag": "e", "id": "p:d.t", "tableReference": {"projectId": "p", "datasetId": "d", "tableId": "t"}})";

// Three scripted pages of 1000, 1000 and 500 entries must come back as one vector of 2500, in
// order, from exactly three requests.
TEST(FilterDatasetsTest, PagesOfAThousand) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page("datasets", Datasets(0, 1000), "t1"));
  fake->Answer(200, Page("datasets", Datasets(1000, 1000), "t2"));
  fake->Answer(200, Page("datasets", Datasets(2000, 500), ""));
  auto client = MakeFakeDatasetClient(fake);
  DriverLogCapture log;
  const auto result = FilterDatasets(client, "p", DatasetFilter{}, Options{});
  ASSERT_TRUE(result.ok()) << result.record()->message;
  ASSERT_EQ(result->size(), 2500u);
  // `ASSERT_EQ` ends the test at the first wrong id; with `EXPECT_EQ`, one missing entry would
  // report every later index as well.
  for (int i = 0; i < 2500; ++i) {
    ASSERT_EQ((*result)[i].dataset_reference.dataset_id,
              "d" + std::to_string(i));
  }
  const auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 3u);
  // The first request has no `pageToken`. Each later one repeats `maxResults` and carries the
  // token of the page before it, so `t1` appears in the second request and `t2` in the third.
  EXPECT_EQ(requests[0].query, (Query{{"maxResults", "1000"}}));
  EXPECT_EQ(requests[1].query,
            (Query{{"maxResults", "1000"}, {"pageToken", "t1"}}));
  EXPECT_EQ(requests[2].query,
            (Query{{"maxResults", "1000"}, {"pageToken", "t2"}}));
  const auto info = log.Texts(twlog::LogSeverity::kInfo);
  int requests_logged = 0;
  int responses_logged = 0;
  for (const auto& line : info) {
    // `rfind(text, 0) == 0` is a prefix test: the search can match at position 0 and nowhere
    // later.
    if (line.rfind("FilterDatasets:: Request body: ", 0) == 0) ++requests_logged;
    if (line.rfind("FilterDatasets:: Response body: {\n    ", 0) == 0) {
      ++responses_logged;
    }
  }
  // One request line covers the whole listing although three HTTP requests were sent, because
  // `FilterDatasets` logs before the paging starts. Responses are logged per entry and not per
  // page.
  EXPECT_EQ(requests_logged, 1);
  EXPECT_EQ(responses_logged, 2500);
}

TEST(FilterDatasetsTest, EmptyProjectAndFilterForms) {
  struct Case {
    DatasetFilter filter;
    Query query;
  };
  // The first case shows that a default filter adds no parameters: neither `all` nor `filter` is
  // sent, rather than `all=false` or an empty filter. The second case sets both.
  const Case kCases[] = {
      {{}, {{"maxResults", "1000"}}},
      {{"labels.env:prod", true},
       {{"all", "true"}, {"maxResults", "1000"}, {"filter", "labels.env:prod"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.filter.filter);
    auto fake = std::make_shared<FakeRestClient>();
    // The answer has no `datasets` member at all, which must be read as an empty listing and not
    // as a malformed response.
    fake->Answer(200, R"({"kind": "k", "etag": "e"})");
    auto client = MakeFakeDatasetClient(fake);
    DriverLogCapture log;
    const auto result = FilterDatasets(client, "p", c.filter, Options{});
    ASSERT_TRUE(result.ok());
    EXPECT_THAT(*result, IsEmpty());
    ASSERT_EQ(fake->requests().size(), 1u);
    // Parameters are compared as a set: their order is the builder's.
    EXPECT_THAT(fake->requests()[0].query,
                ::testing::UnorderedElementsAreArray(c.query));
    // `ElementsAre` with one matcher also proves that nothing else was logged at this level: with
    // no entries there are no response lines.
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kInfo),
                ElementsAre(StartsWith("FilterDatasets:: Request body: ")));
  }
}

// Each block lets at least one page succeed before a 403, then checks that the caller receives the
// record alone and that one error line is logged under the operation's own prefix. The blocks use
// separate fakes so that scripted answers and recorded requests don't mix.
TEST(ListingFailuresTest, SecondPageFailureDropsTheFirst) {
  const std::string error = RestErrorBody(403, "Access Denied: p", "PERMISSION_DENIED");
  {
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(200, Page("datasets", Datasets(0, 2), "t1"));
    fake->Answer(403, error);
    auto client = MakeFakeDatasetClient(fake);
    DriverLogCapture log;
    const auto result = FilterDatasets(client, "p", {}, Options{});
    ASSERT_FALSE(result.ok());
    // The 403 must arrive as SQL state `42000` with the HTTP code as native error. The message is
    // checked at both ends, leaving the text between the driver's prefix and the service's message
    // open.
    EXPECT_EQ(result.record()->sql_state, "42000");
    EXPECT_EQ(result.record()->native_error, 403);
    EXPECT_THAT(result.record()->message, StartsWith("[Tarnwell] "));
    EXPECT_THAT(result.record()->message, EndsWith("Access Denied: p"));
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kError),
                ElementsAre(AllOf(StartsWith("FilterDatasets:: "),
                                  EndsWith("Access Denied: p"))));
  }
  {
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(200, Page("tables", Tables({"a"}), "t1"));
    fake->Answer(200, Page("tables", Tables({"b"}), "t2"));
    fake->Answer(403, error);
    auto client = MakeFakeTableClient(fake);
    DriverLogCapture log;
    const auto result = ListAllTables(client, "p", "d", Options{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->native_error, 403);
    // Two pages succeed here before the failure, so three requests show that the listing went on
    // past the second page and that the failing request was not repeated.
    EXPECT_EQ(fake->requests().size(), 3u);
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kError),
                ElementsAre(AllOf(StartsWith("ListAllTables:: "),
                                  EndsWith("Access Denied: p"))));
  }
  {
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(200, Page("projects", Projects({"p1"}), "t1"));
    fake->Answer(403, error);
    auto client = MakeFakeProjectClient(fake);
    DriverLogCapture log;
    const auto result = ListAllProjects(client, Options{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->native_error, 403);
    // `ListAllProjects` has a loop of its own, with this longer prefix, so the shared helper's
    // coverage above doesn't extend to it.
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kError),
                ElementsAre(AllOf(StartsWith("ListAllProjects::Project:: "),
                                  EndsWith("Access Denied: p"))));
  }
}

// Uneven pages of two, one and one entries check that the page size asked for plays no part in
// ending the listing: a short page with a token is still followed.
TEST(ListAllTablesTest, ThreePagesInOrder) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page("tables", Tables({"a", "b"}), "t1"));
  fake->Answer(200, Page("tables", Tables({"c"}), "t2"));
  fake->Answer(200, Page("tables", Tables({"d"}), ""));
  auto client = MakeFakeTableClient(fake);
  DriverLogCapture log;
  const auto result = ListAllTables(client, "p", "d", Options{});
  ASSERT_TRUE(result.ok());
  std::vector<std::string> ids;
  for (const auto& t : *result) ids.push_back(t.table_reference.table_id);
  EXPECT_THAT(ids, ElementsAre("a", "b", "c", "d"));
  const auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_THAT(requests[0].url, EndsWith("/projects/p/datasets/d/tables"));
  EXPECT_THAT(requests[0].query, Contains(Pair("maxResults", "1000")));
  EXPECT_THAT(requests[2].query, Contains(Pair("pageToken", "t2")));
  // One line for the request and one for each of the four tables, five in all.
  EXPECT_EQ(log.Texts(twlog::LogSeverity::kInfo).size(), 1u + 4u);
}

TEST(ListAllProjectsTest, RestListingFollowsPages) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page("projects", Projects({"p1", "p2"}), "t1"));
  fake->Answer(200, Page("projects", Projects({"p3"}), ""));
  auto client = MakeFakeProjectClient(fake);
  const auto result = ListAllProjects(client, Options{});
  ASSERT_TRUE(result.ok()) << result.record()->message;
  std::vector<std::string> ids;
  for (const auto& p : *result) ids.push_back(p.project_reference.project_id);
  EXPECT_THAT(ids, ElementsAre("p1", "p2", "p3"));
  const auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 2u);
  // `ElementsAre` requires `maxResults` to be the only parameter of the first request, so a stray
  // empty `pageToken` would fail here.
  EXPECT_THAT(requests[0].query, ElementsAre(Pair("maxResults", "1000")));
  EXPECT_THAT(requests[1].query, Contains(Pair("pageToken", "t1")));
}

// Checks the last path segment of the URL for ids with and without characters that need escaping.
// Encoding twice would turn the space into `%2520` instead of `%20`, because the percent sign
// would itself be escaped.
TEST(GetTableTest, TableIdsAreEncodedOnce) {
  struct Case {
    std::string table_id;
    std::string path_end;
  };
  // The second id is the two UTF-8 bytes of one accented letter, and each byte is escaped
  // separately. The third is made of characters that URLs allow unescaped, including `-`, `_` and
  // `~`, and must pass through unchanged.
  const Case kCases[] = {
      {"a.b c", "/tables/a.b%20c"},
      {"\xC3\xA9", "/tables/%C3%A9"},
      {"t-1_x~", "/tables/t-1_x~"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.table_id);
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(200, kTable);
    auto client = MakeFakeTableClient(fake);
    const auto result = GetTable(client, "p", "d", c.table_id, {},
                                 tw::TableMetadataView::Full(), Options{});
    ASSERT_TRUE(result.ok()) << result.record()->message;
    // The id comes from the scripted `kTable`, not from the request, so it is `t` in every case.
    EXPECT_EQ(result->table_reference.table_id, "t");
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_THAT(fake->requests()[0].url,
                EndsWith("/projects/p/datasets/d" + c.path_end));
    EXPECT_THAT(fake->requests()[0].query, Contains(Pair("view", "FULL")));
  }
}

// Six retries are allowed, yet the fake has one answer and must see one request: a 404 is returned
// at once because repeating the call is not expected to help.
TEST(GetTableTest, MissingTable) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(404, RestErrorBody(404, "Not found: Table p:d.t", "NOT_FOUND"));
  auto client = MakeFakeTableClient(fake);
  DriverLogCapture log;
  const auto result = GetTable(client, "p", "d", "t", {},
                               tw::TableMetadataView::Full(),
                               Options{}.set<MaxRetriesOption>(6),
                               RecordingSleeper());
  ASSERT_FALSE(result.ok());
  // Unlike the 403 of the listing tests, a 404 maps to the general state `HY000`; the native error
  // still carries the HTTP code.
  EXPECT_EQ(result.record()->sql_state, "HY000");
  EXPECT_EQ(result.record()->native_error, 404);
  EXPECT_THAT(result.record()->message, StartsWith("[Tarnwell] "));
  EXPECT_THAT(result.record()->message, EndsWith("Not found: Table p:d.t"));
  EXPECT_EQ(fake->requests().size(), 1u);
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kWarning),
              Contains(StartsWith("GetTable:: Request failed: NOT_FOUND: ")));
}

// A 403 whose message reports exceeded rate limits is retried, but only as often as
// `MaxRetriesOption` allows. The option counts repeats and not calls, so the value 2 permits three
// requests.
TEST(GetTableTest, RateLimitRetriesFollowTheOption) {
  const std::string limited = RestErrorBody(
      403, "Exceeded rate limits: too many table reads", "PERMISSION_DENIED");
  struct Case {
    Options options;
    std::size_t requests;
    bool ok;
  };
  // An absent option and an explicit 0 must behave alike: one request, then failure. With 2
  // retries both 403 answers are used up and the third request gets the table.
  const Case kCases[] = {
      {Options{}, 1, false},
      {Options{}.set<MaxRetriesOption>(0), 1, false},
      {Options{}.set<MaxRetriesOption>(2), 3, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options.get<MaxRetriesOption>());
    // All three answers are queued in every case; the cases without retries leave the last two
    // unused.
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(403, limited);
    fake->Answer(403, limited);
    fake->Answer(200, kTable);
    auto client = MakeFakeTableClient(fake);
    RecordingSleeper sleeper;
    DriverLogCapture log;
    const auto result = GetTable(client, "p", "d", "t", {},
                                 tw::TableMetadataView::Full(), c.options,
                                 sleeper);
    EXPECT_EQ(result.ok(), c.ok);
    EXPECT_EQ(fake->requests().size(), c.requests);
    // There is one wait between two attempts and none after the last, so one request gives 0 waits
    // and three give 2. Every case has at least one request, which keeps the unsigned subtraction
    // from wrapping.
    EXPECT_EQ(sleeper.sleeps().size(), c.requests - 1);
    if (c.ok) {
      EXPECT_THAT(log.Texts(twlog::LogSeverity::kInfo),
                  Contains(StartsWith("GetTable:: Response body: {\n    ")));
    } else {
      EXPECT_EQ(result.record()->native_error, 403);
    }
  }
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
