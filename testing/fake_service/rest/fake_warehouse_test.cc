// The fake service over real libcurl, plain and TLS: the dataset, project
// and table clients for the catalog, plain HTTP requests for the job and
// query calls.
#include "testing/fake_service/rest/fake_warehouse.h"

#include <chrono>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/make_jwt_assertion.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/project_client.h"
#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"
#include "testing/client/scoped_client_environment.h"
#include "testing/fake_service/rest/fake_clients.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::korvel::cloud::tarnwell_v2_minimal_internal::DatasetBackoffPolicyOption;
using ::korvel::cloud::tarnwell_v2_minimal_internal::DatasetClient;
using ::korvel::cloud::tarnwell_v2_minimal_internal::DatasetDefaultOptions;
using ::korvel::cloud::tarnwell_v2_minimal_internal::DatasetRestConnectionImpl;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ListDatasetsRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ListTablesRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ProjectClient;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ProjectDefaultOptions;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ProjectRestConnectionImpl;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TableClient;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TableDefaultOptions;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TableMetadataView;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TableRestConnectionImpl;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ms = std::chrono::milliseconds;

using Reply = FakeReply;

// Runs each `TEST_P` twice, with the parameter true for the TLS listener and false for the plain
// one. GoogleTest builds a new fixture per run, so each run has its own `fake_` with fresh seed
// data, an empty call record and a statement count of zero. Tests rely on this when they check
// exact counts or use `Calls()[0]`. The helpers go from options to transport to one call, and the
// tests mostly use `Query`, `Results` and `JobId`.
class FakeWarehouseTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is read here alone, so a helper or test that starts from these options follows
  // the transport under test without asking for it again.
  Options BaseOptions() const { return FakeEndpointOptions(fake_, GetParam()); }

  // Takes the options and the token separately, so that a test can send another token to the same
  // endpoint. The default is the fixed one that the fake accepts.
  std::unique_ptr<rest_internal::RestClient> Transport(
      Options const& options, std::string const& token = kTestToken) const {
    return FakeTransport(options, token);
  }

  // Sets a backoff of a few milliseconds before the defaults are filled in, so that a case with
  // two injected 503 answers is retried without a noticeable wait. The same `options` go to the
  // stub and the connection; giving them different ones would split the settings between the two
  // layers.
  DatasetClient Datasets(std::string const& token = kTestToken) const {
    auto options = DatasetDefaultOptions(BaseOptions().set<DatasetBackoffPolicyOption>(
        std::make_shared<internal::ExponentialBackoffPolicy>(ms(1), ms(2), ms(5),
                                                             2.0, 2.0)));
    return DatasetClient(std::make_shared<DatasetRestConnectionImpl>(
        tarnwell_v2_minimal_internal::CreateDatasetRestStub(
            options, Transport(options, token)),
        options));
  }

  // One plain call with a Bearer token; the body parsed when it is JSON.
  Reply Call(std::string const& method, std::string const& path,
             std::string const& body = {},
             std::string const& token = kTestToken) const {
    // Builds a new client for the call, so one test can mix tokens freely. A path with a leading
    // slash is used as it stands, which reaches "/token" and "/_fake/..."; another one goes under
    // the API root, so "projects" becomes "tarnwell/v2/projects".
    auto options = BaseOptions();
    auto client = Transport(options, token);
    auto reply = CallFake(*client, method,
                          path[0] == '/' ? path : "tarnwell/v2/" + path, body);
    // Fails the test for an error of the call itself, not for an HTTP status: callers get a 400 or
    // 404 back in `status` and check it themselves. It is an EXPECT because ASSERT macros cannot
    // be used in a function that returns a value.
    EXPECT_TRUE(reply.error.empty()) << reply.error;
    return reply;
  }

  // Posts to `jobs.query` in "demo-project", the project of the demo seed. A one-statement text or
  // a script goes the same way; the job's id is then read with `JobId` for the later `Results`
  // calls.
  Reply Query(nlohmann::json body) const {
    return Call("POST", "projects/demo-project/queries", body.dump());
  }
  // `query` is appended after "?startIndex=0", so it must be empty or begin with "&", as in
  // "&pageToken=page-1". The fixed startIndex does no harm to paging, because a page token wins
  // over it.
  Reply Results(std::string const& job_id, std::string const& query = "") const {
    return Call("GET", "projects/demo-project/queries/" + job_id +
                           "?startIndex=0" + query);
  }
  // The reply must be a JSON object with a "jobReference": `r` is const, and nlohmann's const
  // `operator[]` does not allow for a missing key. Check the status first when the post may have
  // failed. A missing "jobId" inside the reference gives an empty string.
  static std::string JobId(Reply const& r) {
    return r.body["jobReference"].value("jobId", std::string());
  }

  // Keeps endpoint variables of the surrounding environment from sending the clients somewhere
  // other than the fake. Members are constructed in order of declaration and destroyed in reverse,
  // so this one must stay above `fake_` to cover its whole life.
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_PROJECT_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT", std::nullopt}}};
  // The empty config gives the "demo" seed, a private database file and ports picked by the
  // system, so test processes can run side by side without sharing data or fighting over a port.
  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

// `Bool()` yields false and true, and the name generator turns them into readable suffixes, as in
// "Transports/FakeWarehouseTest.QueryPagesThroughTokens/Https". GoogleTest requires these suffixes
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Transports, FakeWarehouseTest, ::testing::Bool(),
                         [](auto const& info) {
                           return info.param ? std::string("Https")
                                             : std::string("Http");
                         });

TEST_P(FakeWarehouseTest, CatalogThroughTheFamilyClients) {
  auto datasets = Datasets();
  auto shop = datasets.GetDataset({"demo-project", "shop"});
  ASSERT_TRUE(shop.ok()) << shop.status();
  EXPECT_EQ(shop->dataset_reference.dataset_id, "shop");
  EXPECT_EQ(shop->location, "US");

  ListDatasetsRequest list;
  list.project_id = "demo-project";
  // One entry per page with two seeded datasets makes the client follow a next page token; a
  // single page would not show that the fake's tokens work.
  list.max_results = 1;
  std::vector<std::string> ids;
  // The range yields a StatusOr per element, so an error in the middle of the listing shows up as
  // an element. Its status has to be checked before the value is read.
  for (auto& d : datasets.ListDatasets(list)) {
    ASSERT_TRUE(d.ok()) << d.status();
    ids.push_back(d->dataset_reference.dataset_id);
  }
  EXPECT_THAT(ids, ElementsAre("shop", "types"));

  auto project_options = ProjectDefaultOptions(BaseOptions());
  ProjectClient projects(std::make_shared<ProjectRestConnectionImpl>(
      tarnwell_v2_minimal_internal::CreateProjectRestStub(
          project_options, Transport(project_options)),
      project_options));
  std::vector<std::string> project_ids;
  for (auto& p : projects.ListProjects({})) {
    ASSERT_TRUE(p.ok()) << p.status();
    project_ids.push_back(p->project_reference.project_id);
  }
  EXPECT_THAT(project_ids, ElementsAre("demo-project"));

  auto table_options = TableDefaultOptions(BaseOptions());
  TableClient tables(std::make_shared<TableRestConnectionImpl>(
      tarnwell_v2_minimal_internal::CreateTableRestStub(
          table_options, Transport(table_options)),
      table_options));
  ListTablesRequest list_tables;
  list_tables.project_id = "demo-project";
  list_tables.dataset_id = "shop";
  // Three tables at two per page again need a second page, here one that is only partly filled.
  list_tables.max_results = 2;
  std::vector<std::string> table_ids;
  for (auto& t : tables.ListTables(list_tables)) {
    ASSERT_TRUE(t.ok()) << t.status();
    table_ids.push_back(t->table_reference.table_id + ":" + t->type);
  }
  // Tables list in creation order.
  EXPECT_THAT(table_ids, ElementsAre("customers:TABLE", "orders:TABLE",
                                     "customer_orders:VIEW"));

  tarnwell_v2_minimal_internal::GetTableRequest get;
  get.project_id = "demo-project";
  get.dataset_id = "shop";
  get.table_id = "orders";
  // Asks for the full metadata, because the checks below read the row count and the constraints as
  // well as the schema.
  get.view = TableMetadataView::Full();
  auto orders = tables.GetTable(get);
  ASSERT_TRUE(orders.ok()) << orders.status();
  EXPECT_EQ(orders->num_rows, 3);
  EXPECT_THAT(orders->table_constraints.primary_key.columns,
              ElementsAre("order_id"));
  ASSERT_EQ(orders->table_constraints.foreign_keys.size(), 1U);
  auto const& fk = orders->table_constraints.foreign_keys[0];
  EXPECT_EQ(fk.referenced_table.table_id, "customers");
  ASSERT_EQ(fk.column_references.size(), 1U);
  EXPECT_EQ(fk.column_references[0].referencing_column, "customer_id");
  ASSERT_EQ(orders->schema.fields.size(), 4U);
  // Table and result schemas use the older type names, such as INTEGER, FLOAT and BOOLEAN, while
  // query parameters are declared as INT64, FLOAT64 and BOOL. Expectations have to use the name
  // that belongs to the side they look at.
  EXPECT_EQ(orders->schema.fields[0].type, "INTEGER");
  EXPECT_EQ(orders->schema.fields[0].mode, "REQUIRED");
  EXPECT_EQ(orders->schema.fields[2].type, "NUMERIC");
  EXPECT_EQ(orders->schema.fields[2].precision, 10);

  get.table_id = "customer_orders";
  auto view = tables.GetTable(get);
  ASSERT_TRUE(view.ok()) << view.status();
  EXPECT_EQ(view->type, "VIEW");
  // The service sends no row count for a view, and -1 is how the client reports the absent member;
  // 0 would be mistaken for an empty table.
  EXPECT_EQ(view->num_rows, -1);
  ASSERT_EQ(view->schema.fields.size(), 3U);
  EXPECT_EQ(view->schema.fields[2].type, "NUMERIC");
}

TEST_P(FakeWarehouseTest, RetriesInjectedFailuresAndKeepsErrorDetails) {
  // `attempts` is the number of HTTP calls the client should make. A retried status costs one call
  // per injected failure plus the one that succeeds, so two 503 answers give 3. The 403 and 404
  // are permanent and give 1, whatever the retry policy would still allow.
  struct Case {
    std::string name;
    int status;
    int failures;
    StatusCode expected;
    std::string message;
    std::size_t attempts;
  } const cases[] = {
      {"503 then success", 503, 2, StatusCode::kOk, "", 3},
      {"429 then success", 429, 1, StatusCode::kOk, "", 2},
      {"rate limits", 403, 1, StatusCode::kPermissionDenied,
       "Exceeded rate limits: ", 1},
      {"not found", 404, 1, StatusCode::kNotFound, "Not found", 1},
  };
  auto datasets = Datasets();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.FailNext(kDatasetsGet, c.failures, c.status);
    // The call record keeps growing over the loop, so the attempts of one case are the difference
    // in its size and not the size itself.
    auto const before = fake_.Calls().size();
    auto r = datasets.GetDataset({"demo-project", "shop"});
    EXPECT_EQ(r.status().code(), c.expected) << r.status();
    // The cases that end well have an empty `message`, and `HasSubstr("")` matches any text, so
    // one check serves both kinds.
    EXPECT_THAT(r.status().message(), HasSubstr(c.message));
    EXPECT_EQ(fake_.Calls().size() - before, c.attempts);
    // Clears failures that a case did not use up, which would otherwise be answered to the next
    // case and change its attempt count.
    fake_.ResetKnobs();
  }
}

TEST_P(FakeWarehouseTest, RefusesUnknownTokensOnce) {
  // A refused call is recorded too, with its 401. A record of exactly one call shows that the
  // client takes the answer as final and does not retry it.
  auto r = Datasets("not-a-token").GetDataset({"demo-project", "shop"});
  EXPECT_EQ(r.status().code(), StatusCode::kUnauthenticated) << r.status();
  ASSERT_EQ(fake_.Calls().size(), 1U);
  EXPECT_EQ(fake_.Calls()[0].status, 401);
}

TEST_P(FakeWarehouseTest, AcceptsMintedAndSelfSignedTokens) {
  // `TokenText(1)` is the text of the first token the endpoint mints. It is known before the
  // grant, so the same text can be tried before, when it is refused, and after, when it is
  // accepted.
  auto mint = Call("GET", "projects", {}, testing_util::FakeTokenEndpoint::TokenText(1));
  EXPECT_EQ(mint.status, 401);  // nothing minted yet

  auto options = BaseOptions();
  // The grant goes to the plain listener in both runs, while the token it mints is then used over
  // the transport under test. The two listeners therefore have to share one token endpoint.
  auto client = rest_internal::MakeDefaultRestClient(fake_.server().plain_url(), options);
  rest_internal::RestContext context;
  auto token = client->Post(context, rest_internal::RestRequest("/token"),
                            rest_internal::FormData{
                                {"grant_type", "refresh_token"},
                                {"client_id", "tarnwell-fake-client"},
                                {"client_secret", "tarnwell-fake-secret"},
                                {"refresh_token", fake_.refresh_token()}});
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ((*token)->StatusCode(), 200);
  EXPECT_EQ(Call("GET", "projects", {}, testing_util::FakeTokenEndpoint::TokenText(1)).status, 200);

  auto const now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The issuer must be the address of the service account whose key signs the assertion. "iat" and
  // "exp" are whole seconds since the epoch, so this one is good for an hour from now.
  nlohmann::json claims = {{"iss", fake_.service_account_email()},
                           {"sub", fake_.service_account_email()},
                           {"scope", "https://auth.korvel.cloud/cloud-platform"},
                           {"iat", now},
                           {"exp", now + 3600}};
  auto jwt = internal::MakeJWTAssertionNoThrow(
      R"({"alg":"RS256","typ":"JWT","kid":"tarnwell-fake-key-1"})", claims.dump(),
      fake_.service_account_key_pem());
  ASSERT_TRUE(jwt.ok()) << jwt.status();
  EXPECT_EQ(Call("GET", "projects", {}, *jwt).status, 200);
  // Changes one character of the signature, the last of the three parts of the token. It picks one
  // 20 places from the end because the final base64 character can carry spare bits that a decoder
  // drops, so a change there might not alter the signature at all.
  auto tampered = *jwt;
  auto& flipped = tampered[tampered.size() - 20];
  // Writing a fixed letter would leave the token as it was whenever that letter is already there;
  // choosing between two makes sure that it changes.
  flipped = flipped == 'A' ? 'B' : 'A';
  EXPECT_EQ(Call("GET", "projects", {}, tampered).status, 401);
  // Signs the claims again with an expiry ten seconds in the past, so the signature is good and
  // the token is out of date.
  claims["exp"] = now - 10;
  auto expired = internal::MakeJWTAssertionNoThrow(
      R"({"alg":"RS256","typ":"JWT"})", claims.dump(), fake_.service_account_key_pem());
  ASSERT_TRUE(expired.ok());
  EXPECT_EQ(Call("GET", "projects", {}, *expired).status, 401);
}

TEST_P(FakeWarehouseTest, MalformedBodiesFailTheReaders) {
  // Each kind is injected for one answer. If the client retried after a body it cannot parse, the
  // second answer would be well formed and the call would succeed, so `kInternal` also shows that
  // it gives up at once.
  struct Case {
    MalformedBody kind;
    std::string message;
  } const cases[] = {
      {MalformedBody::kNotJson, "Error parsing Json from response payload"},
      {MalformedBody::kTopLevelArray, "Error parsing Json from response payload"},
      {MalformedBody::kEmpty, "Error parsing Json from response payload"},
  };
  auto datasets = Datasets();
  for (auto const& c : cases) {
    fake_.MalformNext(kDatasetsGet, 1, c.kind);
    auto r = datasets.GetDataset({"demo-project", "shop"});
    EXPECT_EQ(r.status().code(), StatusCode::kInternal) << r.status();
    EXPECT_THAT(r.status().message(), HasSubstr(c.message));
  }
  // This kind is valid JSON whose "kind" member is a number, so it is looked at through a plain
  // call rather than the typed client. That call uses up the single malformed answer, and the
  // `GetDataset` after it gets a normal one.
  fake_.MalformNext(kDatasetsGet, 1, MalformedBody::kWrongMemberType);
  auto wrong = Call("GET", "projects/demo-project/datasets/shop");
  EXPECT_EQ(wrong.body["kind"], 42);
  EXPECT_TRUE(datasets.GetDataset({"demo-project", "shop"}).ok());
}

TEST_P(FakeWarehouseTest, KnobsAndRecordOverJson) {
  // One post sets knobs of two sorts: "fail" belongs to the endpoint named beside it, "page_size"
  // to result pages in general. The failure count of 1 is spent by the first query, and the second
  // one shows the page size.
  auto set = Call("POST", "/_fake/knobs",
                  R"({"endpoint": "jobs.query", "fail": {"count": 1, "status": 429},
                      "page_size": 2})");
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(Query({{"query", "SELECT 1"}}).status, 429);
  auto ok = Query({{"query", "SELECT order_id FROM `shop.orders`"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["rows"].size(), 2U);
  // The token names the row at which the next page starts, counted from 0: a first page of two
  // rows holds rows 0 and 1, so the next one is "page-2".
  EXPECT_EQ(ok.body.value("pageToken", ""), "page-2");
  auto record = Call("GET", "/_fake/requests");
  // Just the two queries are in the record. Calls under "/_fake/" are left out, otherwise setting
  // a knob or reading the record would disturb the counts that tests compare.
  ASSERT_EQ(record.body["requests"].size(), 2U);
  EXPECT_EQ(record.body["requests"][0]["endpoint"], "jobs.query");
  EXPECT_EQ(record.body["requests"][0]["status"], 429);
  // A body that is not an object and a member of the wrong type both answer 400, so a mistyped
  // knob in a test is noticed instead of being ignored.
  EXPECT_EQ(Call("POST", "/_fake/knobs", "[]").status, 400);
  EXPECT_EQ(Call("POST", "/_fake/knobs", R"({"page_size": "x"})").status, 400);
  // The reset clears the record as well as the knobs: the call list is empty, and without the page
  // size all three orders fit on one page again.
  EXPECT_EQ(Call("POST", "/_fake/reset", "{}").status, 200);
  EXPECT_TRUE(fake_.Calls().empty());
  EXPECT_EQ(Query({{"query", "SELECT order_id FROM `shop.orders`"}}).body["rows"].size(), 3U);
}

// A delay is a lower bound on the answer's time, so these checks cannot
// pass early; the knob calls themselves answer at once, or the test would
// wait each delay out before it starts.
TEST_P(FakeWarehouseTest, EveryEndpointDelayHoldsEachRestAnswer) {
  auto set = Call("POST", "/_fake/knobs", R"({"endpoint": "*", "delay_ms": 60})");
  ASSERT_EQ(set.status, 200) << set.body;
  // Covers the different ways an answer can come about: a served query, a catalog call, a path
  // that is not served and a token grant. The statuses are dropped on purpose, since the delay has
  // to hold whatever the outcome is.
  struct Case {
    char const* what;
    std::function<int()> call;
  } const cases[] = {
      {"query", [&] { return Query({{"query", "SELECT 1"}}).status; }},
      {"catalog", [&] { return Call("GET", "projects").status; }},
      {"not served", [&] { return Call("GET", "nowhere").status; }},
      {"token grant",
       [&] {
         return Call("POST", "/token",
                     "grant_type=refresh_token&client_id=x&client_secret=y&"
                     "refresh_token=z")
             .status;
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const start = std::chrono::steady_clock::now();
    c.call();
    EXPECT_GE(std::chrono::steady_clock::now() - start, ms(60));
  }
  // A delay of its own endpoint adds to it.
  fake_.DelayEach(kJobsQuery, ms(40));
  auto const start = std::chrono::steady_clock::now();
  EXPECT_EQ(Query({{"query", "SELECT 1"}}).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, ms(100));
}

TEST_P(FakeWarehouseTest, RepeatedPageTokenKnob) {
  // The knob is set for the results endpoint alone, so the post still hands out a proper token for
  // the second page. Asking for that page then returns the same token instead of that of the third
  // page, which would keep a client that trusts it going round for ever.
  fake_.RepeatPageToken(kJobsGetQueryResults, true);
  fake_.SetPageSize(1);
  auto post = Query({{"query", "SELECT order_id FROM `shop.orders`"}});
  auto const token = post.body.value("pageToken", std::string());
  // Guards the comparison at the end: with an empty token, two empty strings would be equal and
  // the test would pass without having tested anything.
  ASSERT_FALSE(token.empty());
  auto page = Results(JobId(post), "&pageToken=" + token);
  EXPECT_EQ(page.body.value("pageToken", std::string()), token);
}

TEST_P(FakeWarehouseTest, QueryPagesThroughTokens) {
  // Three orders at one row per page: the post carries the first page and two results calls bring
  // the others, so the loop ends with `pages` at 3.
  fake_.SetPageSize(1);
  auto post = Query({{"query", "SELECT order_id FROM `shop.orders` ORDER BY 1"},
                     {"useLegacySql", false}});
  ASSERT_EQ(post.status, 200) << post.body;
  EXPECT_EQ(post.body["jobComplete"], true);
  EXPECT_EQ(post.body["statementType"], "SELECT");
  // 64-bit counts travel as decimal text in this API, so the expected value is a string.
  EXPECT_EQ(post.body["totalRows"], "3");
  EXPECT_EQ(post.body["schema"]["fields"][0]["type"], "INTEGER");
  std::vector<std::string> seen;
  // A row is an object whose "f" holds the cells in column order, each with its value under "v".
  // Values are strings even for an INTEGER column, which is why `seen` holds text.
  auto collect = [&seen](Reply const& r) {
    for (auto const& row : r.body["rows"]) seen.push_back(row["f"][0]["v"]);
  };
  collect(post);
  auto token = post.body.value("pageToken", std::string());
  int pages = 1;
  while (!token.empty()) {
    auto page = Results(JobId(post), "&pageToken=" + token);
    ASSERT_EQ(page.status, 200) << page.body;
    collect(page);
    token = page.body.value("pageToken", std::string());
    ++pages;
  }
  EXPECT_EQ(pages, 3);
  EXPECT_THAT(seen, ElementsAre("100", "101", "102"));
  // startIndex without a token, and a token winning over startIndex.
  auto second = Call("GET", "projects/demo-project/queries/" + JobId(post) +
                                "?startIndex=2&maxResults=5");
  // Row 2 is the last of rows 0 to 2, so a single row comes back although five were asked for. The
  // page size of 1 is still set as well, and the smaller of the limits applies.
  EXPECT_EQ(second.body["rows"].size(), 1U);
  auto wins = Call("GET", "projects/demo-project/queries/" + JobId(post) +
                              "?pageToken=page-0&startIndex=2");
  // "page-0" starts at the first order, 100. Had startIndex=2 been followed, the row would be 102.
  EXPECT_EQ(wins.body["rows"][0]["f"][0]["v"], "100");
  // A token the fake cannot read is the caller's error and answers 400, rather than quietly
  // starting again from the first row.
  EXPECT_EQ(Results(JobId(post), "&pageToken=garbage").status, 400);
}

TEST_P(FakeWarehouseTest, PollsRunningJobsAndCancels) {
  // The post does not count against the three polls: it reports the job as incomplete, so do the
  // next three results calls, and the fourth has the rows.
  fake_.SetIncompletePolls(3);
  auto post = Query({{"query", "SELECT 1 AS one"}});
  ASSERT_EQ(post.status, 200);
  EXPECT_EQ(post.body["jobComplete"], false);
  EXPECT_FALSE(post.body.contains("rows"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Results(JobId(post)).body["jobComplete"], false) << i;
  }
  auto done = Results(JobId(post));
  EXPECT_EQ(done.body["jobComplete"], true);
  EXPECT_EQ(done.body["rows"][0]["f"][0]["v"], "1");
  EXPECT_EQ(done.body["schema"]["fields"][0]["type"], "INTEGER");

  // Posted while the knob is still set, so this job counts as running and can be cancelled. A
  // finished job would keep its result, as the repeated cancel further down shows.
  auto running = Query({{"query", "SELECT 2"}});
  auto const path = "projects/demo-project/jobs/" + JobId(running) + "/cancel";
  // The transport form-encodes a body without a content type: the zero
  // byte arrives as "%00", anything else is refused.
  EXPECT_EQ(Call("POST", path, "x").status, 400);
  // Here the body is the three characters percent, zero, zero. The percent sign is itself encoded
  // on the way, so they arrive as "%2500" and not as the encoded zero byte.
  EXPECT_EQ(Call("POST", path, "%00").status, 400);
  // The byte has to be built with a count: a string made from the literal "\0" would end at its
  // first character and be empty.
  auto cancelled = Call("POST", path, std::string(1, '\0'));
  ASSERT_EQ(cancelled.status, 200) << cancelled.body;
  EXPECT_EQ(cancelled.body["job"]["status"]["errorResult"]["reason"], "stopped");
  // Once cancelled, the job answers its results call with an error, even though polls were left at
  // which it would have reported being incomplete.
  auto after = Results(JobId(running));
  EXPECT_EQ(after.status, 400);
  EXPECT_EQ(after.body["error"]["errors"][0]["reason"], "stopped");
  // A finished job stays as it was.
  auto again = Call("POST", "projects/demo-project/jobs/" + JobId(post) + "/cancel",
                    std::string(1, '\0'));
  EXPECT_EQ(again.status, 200);
  EXPECT_FALSE(again.body["job"]["status"].contains("errorResult"));
  EXPECT_EQ(Call("POST", "projects/demo-project/jobs/nope/cancel",
                 std::string(1, '\0')).status, 404);
}

TEST_P(FakeWarehouseTest, RequestIdRunsTheStatementOnce) {
  // The same JSON is posted twice, as a client does when it retries after a lost answer. The
  // requestId ties the second post to the first job.
  nlohmann::json insert = {
      {"query", "INSERT INTO `shop.customers` VALUES (9, 'New', NULL, NULL)"},
      {"requestId", "request-1"},
      {"jobCreationMode", "JOB_CREATION_REQUIRED"}};
  auto first = Query(insert);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body["numDmlAffectedRows"], "1");
  EXPECT_EQ(first.body["dmlStats"]["insertedRowCount"], "1");
  EXPECT_EQ(first.body["statementType"], "INSERT");
  auto second = Query(insert);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(JobId(second), JobId(first));
  // Read before the COUNT query below, which would add a run of its own.
  EXPECT_EQ(fake_.StatementRuns(), 1);
  auto count = Query({{"query", "SELECT COUNT(*) FROM `demo-project.shop.customers`"}});
  // Three seeded customers and one new one. If the repeated post had run the INSERT again, there
  // would be more than one new row.
  EXPECT_EQ(count.body["rows"][0]["f"][0]["v"], "4");
  auto const calls = fake_.Calls();
  ASSERT_GE(calls.size(), 2U);
  EXPECT_EQ(calls[0].request_id, "request-1");
  EXPECT_EQ(calls[0].job_creation_mode, "JOB_CREATION_REQUIRED");
}

TEST_P(FakeWarehouseTest, ParametersSqlErrorsAndScripts) {
  // The extra level of braces around the parameter matters: nlohmann reads a list of pairs that
  // begin with a string as an object, so the inner braces make the object and the outer ones the
  // array that holds it.
  auto named = Query(
      {{"query", "SELECT name FROM `shop.customers` WHERE customer_id = @id"},
       {"parameterMode", "NAMED"},
       {"queryParameters",
        {{{"name", "id"},
          {"parameterType", {{"type", "INT64"}}},
          {"parameterValue", {{"value", "2"}}}}}}});
  ASSERT_EQ(named.status, 200) << named.body;
  EXPECT_EQ(named.body["rows"][0]["f"][0]["v"], "Grace Hopper");
  // The result column keeps the mode of the table column it reads, here one that must not be NULL.
  EXPECT_EQ(named.body["schema"]["fields"][0]["mode"], "REQUIRED");
  // Markers are bound in the order in which they stand in the text. The value 0.5 for the third
  // makes `? + 1` a floating-point sum, giving "1.5" with type FLOAT; the casts decide the types
  // of the other two.
  auto positional = Query(
      {{"query", "SELECT CAST(? AS STRING) AS s, CAST(? AS BOOL) AS b, ? + 1"},
       {"queryParameters",
        {{{"parameterType", {{"type", "INT64"}}}, {"parameterValue", {{"value", "7"}}}},
         {{"parameterType", {{"type", "BOOL"}}}, {"parameterValue", {{"value", "true"}}}},
         {{"parameterType", {{"type", "FLOAT64"}}},
          {"parameterValue", {{"value", "0.5"}}}}}}});
  ASSERT_EQ(positional.status, 200) << positional.body;
  EXPECT_EQ(positional.body["schema"]["fields"][0]["type"], "STRING");
  EXPECT_EQ(positional.body["schema"]["fields"][1]["type"], "BOOLEAN");
  EXPECT_EQ(positional.body["schema"]["fields"][2]["type"], "FLOAT");
  EXPECT_EQ(positional.body["rows"][0]["f"],
            nlohmann::json::parse(R"([{"v":"7"},{"v":"true"},{"v":"1.5"}])"));
  // The driver writes "arrayValues" with every value and leaves "value" out
  // of a NULL one: a scalar binds its value, a value without one NULL.
  auto nulls = Query(
      {{"query", "SELECT ? IS NULL, ?, ? IS NULL"},
       {"queryParameters",
        {{{"parameterType", {{"type", "INT64"}}},
          {"parameterValue", {{"arrayValues", nlohmann::json::array()}}}},
         {{"parameterType", {{"type", "INT64"}}},
          {"parameterValue",
           {{"value", "9007199254740993"}, {"arrayValues", nlohmann::json::array()}}}},
         {{"parameterType", {{"type", "STRING"}}},
          {"parameterValue", {{"value", nullptr}}}}}}});
  ASSERT_EQ(nulls.status, 200) << nulls.body;
  EXPECT_EQ(nulls.body["rows"][0]["f"],
            nlohmann::json::parse(
                R"([{"v":"true"},{"v":"9007199254740993"},{"v":"true"}])"));

  // Positions are [line:column], counted from 1: "SELECT " takes seven characters, so `nope`
  // stands at [1:8]. The last text is built with its length, 25 characters before the zero, the
  // zero and 21 after it, 47 in all; without the length the string would end at the zero and
  // become a DELETE of the whole table.
  struct Case {
    std::string sql;
    std::string message;
  } const errors[] = {
      {"SELECT nope FROM `shop.customers`", "Unrecognized name: nope at [1:8]"},
      {"SELEC 1", "Syntax error: Unexpected identifier \"SELEC\" at [1:1]"},
      {"SELECT @missing", "'missing' not found"},
      // Refused whole, never run up to the zero character.
      {std::string("DELETE FROM `shop.orders`\0 WHERE order_id = 102", 47),
       "Illegal input character"},
  };
  for (auto const& e : errors) {
    auto r = Query({{"query", e.sql}});
    EXPECT_EQ(r.status, 400) << e.sql;
    EXPECT_EQ(r.body["error"]["errors"][0]["reason"], "invalidQuery") << e.sql;
    EXPECT_THAT(r.body["error"].value("message", std::string()), HasSubstr(e.message));
  }
  // A query that is not a string is refused like any other bad request.
  EXPECT_EQ(Query({{"query", 7}}).status, 400);
}

TEST_P(FakeWarehouseTest, InformationSchemaViewsOfTheDefaultDataset) {
  // The view has no dataset in its name, so it is looked up in `defaultDataset`. Both kinds of key
  // are listed: the primary key under a name made from the table's, the foreign key under its
  // declared one.
  auto keys = Query(
      {{"query",
        "SELECT constraint_name, column_name FROM "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE table_name = @t"},
       {"parameterMode", "NAMED"},
       {"defaultDataset", {{"projectId", "demo-project"}, {"datasetId", "shop"}}},
       {"queryParameters",
        {{{"name", "t"},
          {"parameterType", {{"type", "STRING"}}},
          {"parameterValue", {{"value", "orders"}}}}}}});
  ASSERT_EQ(keys.status, 200) << keys.body;
  EXPECT_EQ(keys.body["rows"],
            nlohmann::json::parse(
                R"([{"f":[{"v":"orders.pk$"},{"v":"order_id"}]},)"
                R"({"f":[{"v":"fk_orders_customer"},{"v":"customer_id"}]}])"));
  // The two failures differ on purpose: a named dataset that does not exist is 404 with
  // "notFound", while a view without a dataset and without a default to fall back on is a 400.
  auto missing = Query(
      {{"query", "SELECT * FROM `demo-project.nope.INFORMATION_SCHEMA.ROUTINES`"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body["error"]["errors"][0]["reason"], "notFound");
  auto unqualified = Query({{"query", "SELECT * FROM INFORMATION_SCHEMA.ROUTINES"}});
  EXPECT_EQ(unqualified.status, 400);
}

TEST_P(FakeWarehouseTest, DryRunsPrepareOnly) {
  nlohmann::json job = {
      {"configuration",
       {{"dryRun", true},
        {"query",
         {{"query", "SELECT name, amount FROM `customer_orders` WHERE order_id = ? "
                    "OR name = @n"},
          {"defaultDataset", {{"projectId", "demo-project"}, {"datasetId", "shop"}}}}}}}};
  auto r = Call("POST", "projects/demo-project/jobs", job.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  auto const& q = r.body["statistics"]["query"];
  EXPECT_EQ(q["statementType"], "SELECT");
  EXPECT_EQ(q["schema"]["fields"][1]["type"], "NUMERIC");
  // The positional marker has no "name" and the named one has. Their types come from the columns
  // they are compared with, `order_id` giving INT64 and `name` giving STRING, here seen through a
  // view.
  EXPECT_EQ(q["undeclaredQueryParameters"],
            nlohmann::json::parse(R"([{"parameterType":{"type":"INT64"}},
                                      {"name":"n","parameterType":{"type":"STRING"}}])"));
  EXPECT_EQ(q["referencedTables"][0]["tableId"], "customer_orders");
  // The dry run only prepares the statement, so nothing is counted as run. It has to be read
  // before the COUNT query below, which does run.
  EXPECT_EQ(fake_.StatementRuns(), 0);

  // The posted query form has its own "dryRun" member at the top level. A DELETE is used because
  // it would leave a trace: the count after it is still 3.
  auto dry_delete = Query({{"query", "DELETE FROM `shop.orders`"}, {"dryRun", true}});
  EXPECT_EQ(dry_delete.status, 200);
  auto count = Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}});
  EXPECT_EQ(count.body["rows"][0]["f"][0]["v"], "3");
}

TEST_P(FakeWarehouseTest, SessionsKeepTheirConnection) {
  // The temporary table belongs to the connection of the session that this call opens. Later calls
  // reach it by sending the session's id back as a connection property.
  auto start = Query({{"query", "CREATE TEMP TABLE scratch (a INTEGER)"},
                      {"createSession", true}});
  ASSERT_EQ(start.status, 200) << start.body;
  auto const session = start.body["sessionInfo"].value("sessionId", std::string());
  ASSERT_FALSE(session.empty());
  nlohmann::json props = {{{"key", "session_id"}, {"value", session}}};
  EXPECT_EQ(Query({{"query", "BEGIN"}, {"connectionProperties", props}}).status, 200);
  EXPECT_EQ(Query({{"query", "INSERT INTO scratch VALUES (5)"},
                   {"connectionProperties", props}})
                .body["numDmlAffectedRows"],
            "1");
  EXPECT_EQ(Query({{"query", "COMMIT"}, {"connectionProperties", props}}).status, 200);
  auto read = Query({{"query", "SELECT a FROM scratch"}, {"connectionProperties", props}});
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.body["rows"][0]["f"][0]["v"], "5");
  EXPECT_EQ(read.body["schema"]["fields"][0]["type"], "INTEGER");
  // The same text without the property runs on the shared connection, where the temporary table
  // does not exist. This is what shows that the two connections are separate.
  EXPECT_EQ(Query({{"query", "SELECT a FROM scratch"}}).status, 400);
  nlohmann::json unknown = {{{"key", "session_id"}, {"value", "nope"}}};
  // An unknown session id is an error; running the statement on the shared connection instead
  // would hide the mistake.
  EXPECT_EQ(Query({{"query", "SELECT 1"}, {"connectionProperties", unknown}}).status, 400);
}

TEST_P(FakeWarehouseTest, JobsGetAndList) {
  auto a = Query({{"query", "SELECT 1"}});
  auto b = Query({{"query", "SELECT 2"}});
  auto job = Call("GET", "projects/demo-project/jobs/" + JobId(a) + "?location=US");
  ASSERT_EQ(job.status, 200) << job.body;
  for (auto const* key : {"kind", "etag", "id", "status", "jobReference", "configuration"}) {
    EXPECT_TRUE(job.body.contains(key)) << key;
  }
  EXPECT_EQ(job.body["status"]["state"], "DONE");
  EXPECT_EQ(Call("GET", "projects/demo-project/jobs/nope").status, 404);
  // Plain jobs are listed in the order they were posted, so the first page of one holds `a` and
  // the second `b`. The children of a script are listed the other way round unless a knob says
  // otherwise.
  auto page1 = Call("GET", "projects/demo-project/jobs?maxResults=1");
  ASSERT_EQ(page1.body["jobs"].size(), 1U);
  EXPECT_EQ(page1.body["jobs"][0]["jobReference"]["jobId"], JobId(a));
  for (auto const* key : {"kind", "state", "id", "jobReference"}) {
    EXPECT_TRUE(page1.body["jobs"][0].contains(key)) << key;
  }
  auto page2 = Call("GET", "projects/demo-project/jobs?maxResults=1&pageToken=" +
                               page1.body.value("nextPageToken", std::string()));
  EXPECT_EQ(page2.body["jobs"][0]["jobReference"]["jobId"], JobId(b));
  // The last page leaves the token out altogether, which is how a client knows to stop.
  EXPECT_FALSE(page2.body.contains("nextPageToken"));
  auto children = Call("GET", "projects/demo-project/jobs?parentJobId=" + JobId(a));
  EXPECT_THAT(children.body["jobs"], IsEmpty());
}

TEST_P(FakeWarehouseTest, DryRunsTypeParametersFromTheText) {
  // `types` holds one entry per parameter, in the order of the text. A marker takes the type of
  // what it meets: a column, a literal (`1 + ?` is INT64, `? * 2.5` is FLOAT64) or a LIMIT, and
  // STRING when there is nothing to go by. A named parameter used twice, such as `@t`, appears
  // once, and a script's parameters are gathered over all its statements.
  struct Case {
    std::string sql;
    std::vector<std::string> types;
  } const cases[] = {
      {"INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
       "VALUES (?, ?, ?, ?)",
       {"INT64", "INT64", "NUMERIC", "DATE"}},
      {"SELECT name FROM `shop.customers` WHERE customer_id = ? AND name LIKE ? "
       "AND created_at < ? LIMIT ?",
       {"INT64", "STRING", "TIMESTAMP", "INT64"}},
      {"SELECT CAST(? AS STRING), 1 + ? FROM `shop.customers` WHERE ? = name",
       {"STRING", "INT64", "STRING"}},
      // Comparisons either way round, BETWEEN, IN and arithmetic.
      {"SELECT id FROM `types.all_types` WHERE t_date = ? AND ? < t_numeric "
       "AND id IN (?, ?) AND t_float64 NOT BETWEEN ? AND ? AND t_int64 * ? > 0 "
       "AND t_timestamp >= ? AND ? = t_bool",
       {"DATE", "NUMERIC", "INT64", "INT64", "FLOAT64", "FLOAT64", "INT64",
        "TIMESTAMP", "BOOL"}},
      {"SELECT amount + ?, ? * 2.5, 'a' || ?, UPPER(?), ? FROM `shop.orders` "
       "WHERE ? = 1 AND (order_id) <> ? LIMIT ? OFFSET ?",
       {"NUMERIC", "FLOAT64", "STRING", "STRING", "STRING", "INT64", "INT64",
        "INT64", "INT64"}},
      {"UPDATE `shop.orders` SET amount = ?, ordered_on = ? "
       "WHERE order_id NOT IN (?) AND ? > customer_id",
       {"NUMERIC", "DATE", "INT64", "INT64"}},
      {"SELECT id FROM `types.all_types` WHERE t_datetime = ? OR t_time < @t "
       "OR t_time > @t",
       {"DATETIME", "TIME"}},
      {"SELECT 1; SELECT order_id FROM `shop.orders` WHERE amount > @a",
       {"NUMERIC"}},
  };
  for (auto const& c : cases) {
    nlohmann::json job = {
        {"configuration", {{"dryRun", true}, {"query", {{"query", c.sql}}}}}};
    auto r = Call("POST", "projects/demo-project/jobs", job.dump());
    ASSERT_EQ(r.status, 200) << c.sql << r.body;
    std::vector<std::string> types;
    for (auto const& p : r.body["statistics"]["query"]["undeclaredQueryParameters"]) {
      types.push_back(p["parameterType"]["type"]);
    }
    EXPECT_EQ(types, c.types) << c.sql;
  }
  EXPECT_EQ(fake_.StatementRuns(), 0);
}

// NUMERIC and BIGNUMERIC values compare, sort and aggregate as numbers,
// whether the other side is a literal, a parameter or another row (the
// seeded rows 1, 3 and 4 hold 12345678.91, 0 and -1.5).
TEST_P(FakeWarehouseTest, NumericsCompareAndSortByValue) {
  // Row 5 is what tells numbers from text: as text "100" sorts before "2" and "10" before "3", so
  // a comparison by characters would lose this row from the `> 2` and `> 3` cases.
  ASSERT_EQ(Query({{"query",
                    "INSERT INTO `types.all_types` (id, t_numeric, t_bignumeric) "
                    "VALUES (5, 100, 10)"}})
                .status,
            200);
  auto const numeric_two = nlohmann::json::array(
      {{{"parameterType", {{"type", "NUMERIC"}}}, {"parameterValue", {{"value", "2"}}}}});
  // An integer bound against a NUMERIC column must be compared by value as well, so the same limit
  // of 2 is tried under both types and has to pick the same rows, 1 and 5.
  auto const int_two = nlohmann::json::array(
      {{{"parameterType", {{"type", "INT64"}}}, {"parameterValue", {{"value", "2"}}}}});
  struct Case {
    std::string sql;
    nlohmann::json parameters;
    std::vector<std::string> column;  // the first column of every row
  } const cases[] = {
      {"SELECT COUNT(*) FROM `types.all_types` WHERE t_numeric > 2", {}, {"2"}},
      {"SELECT id FROM `types.all_types` WHERE t_numeric > ? ORDER BY id",
       numeric_two, {"1", "5"}},
      {"SELECT id FROM `types.all_types` WHERE ? < t_numeric ORDER BY id",
       int_two, {"1", "5"}},
      {"SELECT id FROM `types.all_types` WHERE t_numeric IS NOT NULL "
       "ORDER BY t_numeric",
       {}, {"4", "3", "5", "1"}},
      {"SELECT id FROM `types.all_types` WHERE t_numeric BETWEEN -2 AND 99.5 "
       "ORDER BY id",
       {}, {"3", "4"}},
      {"SELECT id FROM `types.all_types` WHERE t_bignumeric > 3 ORDER BY id", {},
       {"5"}},
      {"SELECT MAX(t_numeric) FROM `types.all_types`", {}, {"12345678.91"}},
      {"SELECT MIN(t_numeric) FROM `types.all_types`", {}, {"-1.5"}},
      {"SELECT order_id FROM `shop.orders` WHERE amount > 100", {}, {"102"}},
      {"SELECT order_id FROM `shop.orders` ORDER BY amount DESC", {},
       {"102", "100", "101"}},
      {"SELECT SUM(amount) FROM `shop.orders`", {}, {"1259.49"}},
  };
  for (auto const& c : cases) {
    nlohmann::json body = {{"query", c.sql}};
    // Cases without parameters leave the member out of the request instead of sending a null or
    // empty list.
    if (!c.parameters.empty()) body["queryParameters"] = c.parameters;
    auto r = Query(body);
    ASSERT_EQ(r.status, 200) << c.sql << r.body;
    std::vector<std::string> column;
    for (auto const& row : r.body["rows"]) column.push_back(row["f"][0]["v"]);
    EXPECT_EQ(column, c.column) << c.sql;
  }
}

// A bare marker in the select list is a column of its parameter's type.
TEST_P(FakeWarehouseTest, SelectedParametersKeepTheirTypes) {
  // `type` is the name a request declares, `schema_type` the one the result reports; they differ
  // for INT64, FLOAT64 and BOOL. The cell is the value in its canonical form, so the NUMERIC
  // "12.50" comes back as "12.5".
  struct Case {
    std::string type;
    std::string value;
    std::string schema_type;
    std::string cell;
  } const cases[] = {
      {"DATE", "2024-01-31", "DATE", "2024-01-31"},
      {"NUMERIC", "12.50", "NUMERIC", "12.5"},
      {"INT64", "7", "INTEGER", "7"},
      {"FLOAT64", "0.5", "FLOAT", "0.5"},
      {"BOOL", "true", "BOOLEAN", "true"},
      {"BYTES", "QUJD", "BYTES", "QUJD"},
      {"STRING", "x", "STRING", "x"},
  };
  for (auto const& c : cases) {
    auto r = Query({{"query", "SELECT ? AS v"},
                    {"queryParameters",
                     {{{"parameterType", {{"type", c.type}}},
                       {"parameterValue", {{"value", c.value}}}}}}});
    ASSERT_EQ(r.status, 200) << c.type << r.body;
    EXPECT_EQ(r.body["schema"]["fields"][0]["type"], c.schema_type) << c.type;
    EXPECT_EQ(r.body["rows"][0]["f"][0]["v"], c.cell) << c.type;
  }
}

TEST_P(FakeWarehouseTest, ScriptsRunAsAParentWithAChildPerStatement) {
  // The semicolon inside the quoted name must not end the INSERT: a plain split at semicolons
  // would give more than four statements and break the first. The single parameter belongs to the
  // second statement, so values have to be handed to the statement whose marker they fill.
  auto script = Query(
      {{"query",
        "INSERT INTO `shop.customers` VALUES (9, 'New; one', NULL, NULL);\n"
        "SELECT name FROM `shop.customers` WHERE customer_id = ?;\n"
        "UPDATE `shop.customers` SET email = 'n@x' WHERE customer_id >= 3;\n"
        "SELECT COUNT(*) AS n FROM `shop.customers`;"},
       {"location", "EU"},
       {"queryParameters",
        {{{"parameterType", {{"type", "INT64"}}}, {"parameterValue", {{"value", "9"}}}}}}});
  ASSERT_EQ(script.status, 200) << script.body;
  EXPECT_EQ(script.body["statementType"], "SCRIPT");
  EXPECT_EQ(script.body["jobReference"]["location"], "EU");
  // The parent answers with the results of the last SELECT. The row counts of the INSERT and the
  // UPDATE are found on their own child jobs.
  EXPECT_FALSE(script.body.contains("numDmlAffectedRows"));
  EXPECT_EQ(script.body["schema"]["fields"][0]["name"], "n");
  EXPECT_EQ(script.body["rows"][0]["f"][0]["v"], "4");
  // Counts the four statements and not the script as a further one.
  EXPECT_EQ(fake_.StatementRuns(), 4);

  auto const parent = JobId(script);
  auto children = Call("GET", "projects/demo-project/jobs?parentJobId=" + parent);
  ASSERT_EQ(children.status, 200) << children.body;
  std::vector<std::string> types;
  std::vector<std::string> ids;
  for (auto const& j : children.body["jobs"]) {
    types.push_back(j["statistics"]["query"]["statementType"]);
    ids.push_back(j["jobReference"]["jobId"]);
    EXPECT_EQ(j["statistics"]["scriptStatistics"]["evaluationKind"], "STATEMENT");
    EXPECT_EQ(j["statistics"]["parentJobId"], parent);
    EXPECT_EQ(j["jobReference"]["location"], "EU");
  }
  // Newest first, so the indexes run backwards through the text: `ids[3]` is the INSERT, `ids[2]`
  // the first SELECT and `ids[1]` the UPDATE. The checks below depend on this order.
  EXPECT_THAT(types, ElementsAre("SELECT", "UPDATE", "SELECT", "INSERT"));
  ASSERT_EQ(ids.size(), 4U);
  // Each child keeps its own results.
  EXPECT_EQ(Results(ids[2]).body["rows"][0]["f"][0]["v"], "New; one");
  // The UPDATE matches customer 3 and the customer 9 that the script has just added, so statements
  // see the writes of those before them.
  EXPECT_EQ(Results(ids[1]).body["numDmlAffectedRows"], "2");
  EXPECT_EQ(Results(ids[3]).body["numDmlAffectedRows"], "1");

  fake_.ChildrenOldestFirst(true);
  auto oldest = Call("GET", "projects/demo-project/jobs?parentJobId=" + parent);
  ASSERT_EQ(oldest.body["jobs"].size(), 4U);
  EXPECT_EQ(oldest.body["jobs"][0]["jobReference"]["jobId"], ids[3]);
  // The top-level listing holds the script, not its children.
  auto top = Call("GET", "projects/demo-project/jobs");
  ASSERT_EQ(top.body["jobs"].size(), 1U);
  EXPECT_EQ(top.body["jobs"][0]["statistics"]["numChildJobs"], "4");

  // A dry run of a script is typed like the real one but runs none of its statements; the three
  // orders are still there afterwards.
  auto dry = Query({{"query", "DELETE FROM `shop.orders`; SELECT 1"}, {"dryRun", true}});
  ASSERT_EQ(dry.status, 200) << dry.body;
  EXPECT_EQ(dry.body["statementType"], "SCRIPT");
  EXPECT_EQ(Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}})
                .body["rows"][0]["f"][0]["v"],
            "3");
}

TEST_P(FakeWarehouseTest, AFailingStatementFailsTheScriptAfterEarlierChildren) {
  // The failing statement stands between two that delete, so the count tells what ran: 2 orders
  // when only the first did, 3 if the script had been undone, 0 if it had gone on.
  auto failed = Query({{"query",
                        "DELETE FROM `shop.orders` WHERE order_id = 100; "
                        "SELECT nope FROM `shop.orders`; DELETE FROM `shop.orders`"}});
  EXPECT_EQ(failed.status, 400);
  EXPECT_THAT(failed.body["error"].value("message", std::string()),
              HasSubstr("Unrecognized name: nope"));
  EXPECT_EQ(Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}})
                .body["rows"][0]["f"][0]["v"],
            "2");
  auto top = Call("GET", "projects/demo-project/jobs");
  // The script and the COUNT query above, in the order they were posted, so the script is entry 0.
  ASSERT_EQ(top.body["jobs"].size(), 2U);
  auto const& script = top.body["jobs"][0];
  EXPECT_EQ(script["status"]["errorResult"]["reason"], "invalidQuery");
  auto children = Call("GET", "projects/demo-project/jobs?parentJobId=" +
                                  script["jobReference"]["jobId"].get<std::string>());
  // Two children for three statements: the one after the failure gets no job. They are listed
  // newest first, so entry 0 is the failing SELECT and entry 1 the DELETE that stays done.
  ASSERT_EQ(children.body["jobs"].size(), 2U);
  EXPECT_TRUE(children.body["jobs"][0]["status"].contains("errorResult"));
  EXPECT_FALSE(children.body["jobs"][1]["status"].contains("errorResult"));
}

// As on the service, a transaction needs a session or a script: outside
// them the transaction statements answer 400. A knob lets them complete as
// no-ops instead, and a reset makes them refused again.
TEST_P(FakeWarehouseTest, TransactionStatementsOutsideSessionsAreRefused) {
  auto const texts = {"BEGIN TRANSACTION;", "COMMIT TRANSACTION;",
                      "ROLLBACK TRANSACTION;"};
  for (auto const* sql : texts) {
    auto refused = Query({{"query", sql}});
    EXPECT_EQ(refused.status, 400) << sql;
    EXPECT_THAT(refused.body["error"].value("message", std::string()),
                HasSubstr("only in scripts or sessions"))
        << sql;
  }
  // The same statements are accepted inside a script, so the refusal depends on where they run and
  // not on their text.
  EXPECT_EQ(Query({{"query", "BEGIN TRANSACTION; SELECT 1; COMMIT TRANSACTION;"}}).status,
            200);

  ASSERT_EQ(Call("POST", "/_fake/knobs", R"({"reject_transactions": false})").status, 200);
  for (auto const* sql : texts) {
    auto r = Query({{"query", sql}});
    ASSERT_EQ(r.status, 200) << sql << r.body;
    EXPECT_EQ(r.body["jobComplete"], true) << sql;
    // This holds for an empty list and for an answer without "rows" alike, because reading a
    // missing member of a non-const JSON object yields null, which counts as empty.
    EXPECT_THAT(r.body["rows"], IsEmpty()) << sql;
  }
  // Nothing stayed open on the shared connection: a later write commits.
  ASSERT_EQ(Query({{"query", "DELETE FROM `shop.orders` WHERE order_id = 100"}}).status,
            200);
  // If the earlier no-ops had really begun a transaction, this would undo the DELETE and the count
  // below would be 3 instead of 2.
  EXPECT_EQ(Query({{"query", "ROLLBACK TRANSACTION;"}}).status, 200);
  EXPECT_EQ(Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}})
                .body["rows"][0]["f"][0]["v"],
            "2");

  // Besides restoring the refusal, the reset empties the record, so the BEGIN that follows is
  // entry 0 there.
  ASSERT_EQ(Call("POST", "/_fake/reset", "{}").status, 200);
  EXPECT_EQ(Query({{"query", "BEGIN TRANSACTION;"}}).status, 400);
  auto const record = Call("GET", "/_fake/requests");
  EXPECT_EQ(record.body["requests"][0]["query"], "BEGIN TRANSACTION;");
  EXPECT_EQ(record.body["requests"][0]["dryRun"], false);
}

// A BEGIN that asks for a session opens one; the record shows what each
// call asked for.
TEST_P(FakeWarehouseTest, ABeginOpensASessionItAsksFor) {
  auto begin = Query({{"query", "BEGIN TRANSACTION;"}, {"createSession", true}});
  ASSERT_EQ(begin.status, 200) << begin.body;
  auto const session = begin.body["sessionInfo"].value("sessionId", std::string());
  ASSERT_FALSE(session.empty());
  nlohmann::json props = {{{"key", "session_id"}, {"value", session}}};
  ASSERT_EQ(Query({{"query", "ROLLBACK TRANSACTION;"}, {"connectionProperties", props}})
                .status,
            200);
  auto const requests = Call("GET", "/_fake/requests").body["requests"];
  ASSERT_EQ(requests.size(), 2U);
  // The record shows what the request asked for, not what came of it: the first call asked for a
  // new session and so has an empty "sessionId", though its answer carried one.
  EXPECT_EQ(requests[0]["createSession"], true);
  EXPECT_EQ(requests[0]["sessionId"], "");
  EXPECT_EQ(requests[1]["createSession"], false);
  EXPECT_EQ(requests[1]["sessionId"], session);
}

// A session's transaction hides its writes from every other connection
// until its COMMIT; another session's write meanwhile waits for the lock,
// then fails with a message that says why.
TEST_P(FakeWarehouseTest, ASessionTransactionHoldsOffOtherWriters) {
  // Opens a session with its transaction already begun and returns the connection properties that
  // later calls need to run in it. The value is an array holding one key and value object.
  auto const open_session = [this] {
    auto begin = Query({{"query", "BEGIN TRANSACTION;"}, {"createSession", true}});
    EXPECT_EQ(begin.status, 200) << begin.body;
    auto const id = begin.body["sessionInfo"].value("sessionId", std::string());
    return nlohmann::json{{{"key", "session_id"}, {"value", id}}};
  };
  // Passing `nullptr` makes a null JSON value, which stands for the shared connection outside any
  // session. Comparing counts from different connections shows which of them see a write.
  auto const count = [this](nlohmann::json const& props) {
    nlohmann::json body = {{"query", "SELECT COUNT(*) FROM `shop.customers`"}};
    if (!props.is_null()) body["connectionProperties"] = props;
    return Query(body).body["rows"][0]["f"][0]["v"];
  };
  auto const first = open_session();
  auto const second = open_session();
  auto const before = count(nullptr);
  ASSERT_EQ(Query({{"query", "INSERT INTO `shop.customers` VALUES (7001, 'A', NULL, NULL)"},
                   {"connectionProperties", first}})
                .status,
            200);
  // Before the COMMIT the new row is visible to its own session alone: neither the shared
  // connection nor the second session counts it, while the first does.
  EXPECT_EQ(count(nullptr), before);
  EXPECT_EQ(count(second), before);
  EXPECT_NE(count(first), before);

  auto blocked =
      Query({{"query", "INSERT INTO `shop.customers` VALUES (7002, 'B', NULL, NULL)"},
             {"connectionProperties", second}});
  EXPECT_EQ(blocked.status, 400);
  EXPECT_THAT(blocked.body["error"].value("message", std::string()),
              HasSubstr("locked by another session's open transaction"));

  ASSERT_EQ(Query({{"query", "COMMIT TRANSACTION;"}, {"connectionProperties", first}})
                .status,
            200);
  // The same query on the shared connection now sees the row, so it was the open transaction that
  // hid it.
  EXPECT_NE(count(nullptr), before);
  // The refused INSERT ended the second session's transaction: there is
  // none left to roll back.
  ASSERT_EQ(Query({{"query", "ROLLBACK TRANSACTION;"}, {"connectionProperties", second}})
                .status,
            400);
  // With no transaction open in the second session, this DELETE commits by itself. The shared
  // connection sees it at once, and the count is back to where it began.
  EXPECT_EQ(Query({{"query", "DELETE FROM `shop.customers` WHERE customer_id = 7001"},
                   {"connectionProperties", second}})
                .status,
            200);
  EXPECT_EQ(count(nullptr), before);
}

TEST_P(FakeWarehouseTest, AnOpenSessionTransactionBlocksNoReader) {
  // A session can be opened by any statement, not just a BEGIN; the transaction is begun by a
  // separate call that names the session.
  auto start = Query({{"query", "SELECT 1"}, {"createSession", true}});
  auto const session = start.body["sessionInfo"].value("sessionId", std::string());
  ASSERT_FALSE(session.empty());
  nlohmann::json props = {{{"key", "session_id"}, {"value", session}}};
  ASSERT_EQ(Query({{"query", "BEGIN TRANSACTION;"}, {"connectionProperties", props}}).status,
            200);
  ASSERT_EQ(Query({{"query", "DELETE FROM `shop.orders`"}, {"connectionProperties", props}})
                .status,
            200);
  // The uncommitted DELETE has emptied the table for its session, yet a reader outside gets an
  // answer at once and still counts the three rows from before it.
  auto outside = Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}});
  ASSERT_EQ(outside.status, 200) << outside.body;
  EXPECT_EQ(outside.body["rows"][0]["f"][0]["v"], "3");
  ASSERT_EQ(
      Query({{"query", "ROLLBACK TRANSACTION;"}, {"connectionProperties", props}}).status,
      200);
  EXPECT_EQ(Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}})
                .body["rows"][0]["f"][0]["v"],
            "3");
}

TEST_P(FakeWarehouseTest, HeldJobsRunWhenReleasedAndNotWhenCancelled) {
  ASSERT_EQ(Call("POST", "/_fake/knobs", R"({"hold_jobs": true})").status, 200);
  // A held job is accepted and answered like a slow one, but its statement has not run, so nothing
  // in the tables has changed yet.
  auto held = Query({{"query", "DELETE FROM `shop.orders` WHERE order_id = 100"}});
  ASSERT_EQ(held.status, 200) << held.body;
  EXPECT_EQ(held.body["jobComplete"], false);
  EXPECT_EQ(Results(JobId(held)).body["jobComplete"], false);
  // This one would empty the table if it ever ran, so the final count of 2 also shows that
  // cancelling a held job keeps the release from running it.
  auto cancelled = Query({{"query", "DELETE FROM `shop.orders`"}});
  auto wait = Call("POST", "/_fake/wait_held", R"({"count": 2, "timeout_ms": 10000})");
  EXPECT_EQ(wait.status, 200);
  EXPECT_EQ(wait.body["held"], 2);
  EXPECT_EQ(fake_.StatementRuns(), 0);
  // Two jobs are held, so waiting for three with no time allowed returns false straight away.
  EXPECT_FALSE(fake_.WaitForHeldJobs(3, ms(0)));
  auto cancel = Call("POST", "projects/demo-project/jobs/" + JobId(cancelled) + "/cancel",
                     std::string(1, '\0'));
  EXPECT_EQ(cancel.body["job"]["status"]["errorResult"]["reason"], "stopped");
  // The held statement runs within this call, so the results asked for next are complete without
  // any polling.
  EXPECT_EQ(Call("POST", "/_fake/release", "{}").status, 200);
  auto done = Results(JobId(held));
  EXPECT_EQ(done.body["jobComplete"], true);
  EXPECT_EQ(done.body["numDmlAffectedRows"], "1");
  EXPECT_EQ(Results(JobId(cancelled)).status, 400);
  // Just the released DELETE counts; the cancelled one did not run.
  EXPECT_EQ(fake_.StatementRuns(), 1);

  // A held statement that fails on release fails its job.
  fake_.HoldJobs(true);
  auto bad = Query({{"query", "SELECT nope FROM `shop.orders`"}});
  // The post succeeds because the bad name is found when the statement runs, not when the job is
  // taken in. The error is then given by the results call.
  ASSERT_EQ(bad.status, 200);
  fake_.ReleaseHeldJobs();
  auto failed = Results(JobId(bad));
  EXPECT_EQ(failed.status, 400);
  EXPECT_THAT(failed.body["error"].value("message", std::string()), HasSubstr("nope"));
  // Has to come before the COUNT query, which would otherwise be held too and answer without rows.
  fake_.HoldJobs(false);
  EXPECT_EQ(Query({{"query", "SELECT COUNT(*) FROM `shop.orders`"}})
                .body["rows"][0]["f"][0]["v"],
            "2");
}

TEST_P(FakeWarehouseTest, StrictLocationRefusesCallsElsewhere) {
  auto post = Query({{"query", "SELECT 1"}, {"location", "EU"}});
  ASSERT_EQ(post.status, 200);
  auto const id = JobId(post);
  EXPECT_EQ(Results(id).status, 200);
  ASSERT_EQ(Call("POST", "/_fake/knobs", R"({"strict_location": true})").status, 200);
  // A call that names no location is refused as well as one that names the wrong one: with the
  // knob set, the job's own "EU" has to be given.
  EXPECT_EQ(Results(id).status, 404);
  EXPECT_EQ(Results(id, "&location=US").status, 404);
  EXPECT_EQ(Results(id, "&location=EU").status, 200);
  EXPECT_EQ(Call("GET", "projects/demo-project/jobs/" + id).status, 404);
  EXPECT_EQ(Call("GET", "projects/demo-project/jobs/" + id + "?location=EU").status, 200);
  EXPECT_EQ(Call("POST", "projects/demo-project/jobs/" + id + "/cancel",
                 std::string(1, '\0'))
                .status,
            404);
  // Without the knob the location is not checked, so the first kind of call works again on the
  // same job.
  fake_.ResetKnobs();
  EXPECT_EQ(Results(id).status, 200);
}

// The catalog seed: listings in creation order, table types, sizes as
// decimal text, keys, row counts (absent for views), listing pages and
// per-object answers.
TEST(FakeWarehouseCatalogTest, CatalogSeedPagesAndObjectStatus) {
  testing_util::ScopedClientEnvironment env{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_ENDPOINT", std::nullopt}}};
  FakeWarehouse::Config config;
  config.seeds = "catalog";
  FakeWarehouse fake(config);
  // This is a plain `TEST` without a parameter, so the transport is fixed: false picks the plain
  // listener.
  auto options = FakeEndpointOptions(fake, false);
  auto client = FakeTransport(options, kTestToken);
  // A raw call beside the fixture's, for this test's own fake. It sends a content type with each
  // POST, because the transport would otherwise form-encode the JSON body.
  auto const call = [&](std::string const& method, std::string const& path,
                        std::string const& body = {}) {
    rest_internal::RestContext context;
    rest_internal::RestRequest request(path);
    StatusOr<std::unique_ptr<rest_internal::RestResponse>> response;
    if (method == "GET") {
      response = client->Get(context, request);
    } else {
      request.AddHeader("content-type", "application/json");
      response = client->Post(context, request,
                              {absl::Span<char const>(body.data(), body.size())});
    }
    Reply reply;
    EXPECT_TRUE(response.ok()) << response.status();
    // The lambda returns a value, so it cannot stop with an ASSERT; it hands back a reply with no
    // status set, and the caller's own check fails in turn.
    if (!response.ok()) return reply;
    reply.status = static_cast<int>((*response)->StatusCode());
    auto text = rest_internal::ReadAll(std::move(**response).ExtractPayload());
    // With exceptions turned off, a body that is not JSON becomes a discarded value instead of a
    // throw, and the checks on its members report the failure.
    if (text.ok()) reply.body = nlohmann::json::parse(*text, nullptr, false);
    return reply;
  };
  auto const base = std::string("tarnwell/v2/projects/");

  auto datasets = call("GET", base + "cat-alpha/datasets");
  std::vector<std::string> ids;
  for (auto const& d : datasets.body["datasets"]) {
    ids.push_back(d["datasetReference"]["datasetId"].get<std::string>());
  }
  EXPECT_THAT(ids, ElementsAre("sales", "sales_eu", "salesXeu", "locked",
                               "gone", "wide"));

  auto tables = call("GET", base + "cat-alpha/datasets/sales/tables");
  std::vector<std::string> types;
  for (auto const& t : tables.body["tables"]) {
    types.push_back(t["type"].get<std::string>());
  }
  EXPECT_THAT(types, ElementsAre("TABLE", "TABLE", "TABLE", "EXTERNAL",
                                 "MATERIALIZED_VIEW", "SNAPSHOT", "CLONE",
                                 "TABLE", "VIEW"));

  auto orders = call("GET", base + "cat-alpha/datasets/sales/tables/orders");
  EXPECT_EQ(orders.body["numRows"], "3");
  EXPECT_EQ(orders.body["schema"]["fields"][1]["maxLength"], "50");
  // The default is SQL source text and not a value, so a string default carries its own quotes.
  EXPECT_EQ(orders.body["schema"]["fields"][1]["defaultValueExpression"],
            "'anonymous'");
  EXPECT_EQ(orders.body["tableConstraints"]["primaryKey"]["columns"],
            nlohmann::json::array({"id"}));
  auto items =
      call("GET", base + "cat-alpha/datasets/sales/tables/order_items");
  auto const& keys = items.body["tableConstraints"]["foreignKeys"];
  ASSERT_EQ(keys.size(), 3u);
  // A foreign key declared without a name leaves the member out instead of sending an empty one.
  EXPECT_FALSE(keys[2].contains("keyName"));
  auto view = call("GET", base + "cat-alpha/datasets/sales/tables/big_orders");
  EXPECT_FALSE(view.body.contains("numRows"));

  // The status set on a dataset also applies to calls for what lies inside it, here the listing of
  // its tables.
  EXPECT_EQ(call("GET", base + "cat-alpha/datasets/locked/tables").status, 403);
  EXPECT_EQ(call("GET", base + "cat-alpha/datasets/gone/tables").status, 404);

  // The limit applies though the request names no "maxResults". The token on the page of 100 shows
  // that the dataset holds more tables than that.
  ASSERT_EQ(call("POST", "/_fake/list_page_size", R"({"size": 100})").status,
            200);
  auto page = call("GET", base + "cat-alpha/datasets/wide/tables");
  EXPECT_EQ(page.body["tables"].size(), 100u);
  EXPECT_TRUE(page.body.contains("nextPageToken"));

  ASSERT_EQ(call("POST", "/_fake/object_status",
                 R"({"project": "cat-beta", "dataset": "ref", "table": )"
                 R"("currencies", "status": 500})")
                .status,
            200);
  EXPECT_EQ(
      call("GET", base + "cat-beta/datasets/ref/tables/currencies").status,
      500);
  // A status set on one table does not touch its dataset: the listing still answers 200 while a
  // get of the table answers 500.
  EXPECT_EQ(call("GET", base + "cat-beta/datasets/ref/tables").status, 200);
  // Null removes the status. A reset of the knobs would not, since the catalog keeps it.
  ASSERT_EQ(call("POST", "/_fake/object_status",
                 R"({"project": "cat-beta", "dataset": "ref", "table": )"
                 R"("currencies", "status": null})")
                .status,
            200);
  EXPECT_EQ(
      call("GET", base + "cat-beta/datasets/ref/tables/currencies").status,
      200);
  // A status without a project names no object and is refused.
  EXPECT_EQ(call("POST", "/_fake/object_status", R"({"status": 403})").status,
            400);
}

TEST_P(FakeWarehouseTest, DemoTypesInTheirCellForms) {
  auto r = Query({{"query", "SELECT * FROM `demo-project.types.all_types` ORDER BY id"}});
  ASSERT_EQ(r.status, 200) << r.body;
  std::vector<std::string> types;
  for (auto const& f : r.body["schema"]["fields"]) {
    types.push_back(f["type"].get<std::string>() + "/" + f["mode"].get<std::string>());
  }
  EXPECT_THAT(types,
              ElementsAre("INTEGER/REQUIRED", "STRING/NULLABLE", "BYTES/NULLABLE",
                          "INTEGER/NULLABLE", "FLOAT/NULLABLE", "NUMERIC/NULLABLE",
                          "BIGNUMERIC/NULLABLE", "BOOLEAN/NULLABLE", "DATE/NULLABLE",
                          "TIME/NULLABLE", "DATETIME/NULLABLE", "TIMESTAMP/NULLABLE",
                          "INTERVAL/NULLABLE", "JSON/NULLABLE", "GEOGRAPHY/NULLABLE",
                          "RANGE/NULLABLE", "INTEGER/REPEATED", "RECORD/NULLABLE"));
  EXPECT_EQ(r.body["schema"]["fields"][1]["maxLength"], "20");
  EXPECT_EQ(r.body["schema"]["fields"][17]["fields"][1]["mode"], "REPEATED");
  auto const& rows = r.body["rows"];
  ASSERT_EQ(rows.size(), 4U);
  // Scalars come as strings: the lowest INT64 keeps its digits, and the TIMESTAMP is given in
  // seconds since the epoch with an exponent. An array is a list of "v" objects and a record a
  // nested "f". The raw string needs its own delimiter because cells such as "POINT(1 2)" contain
  // a parenthesis followed by a quote, which would end a plain one.
  EXPECT_EQ(rows[0]["f"], nlohmann::json::parse(R"json([
      {"v":"1"}, {"v":"héllo 数据 😀 e\u0301"}, {"v":"AP8Q"},
      {"v":"-9223372036854775808"}, {"v":"0.1"}, {"v":"12345678.91"},
      {"v":"-0.000000000000000000000000000000000001"}, {"v":"true"},
      {"v":"2024-02-29"}, {"v":"23:59:59.123456"},
      {"v":"2024-02-29T23:59:59.5"}, {"v":"1.6094592E9"},
      {"v":"1-2 3 4:5:6.5"}, {"v":"{\"a\":[1,2]}"}, {"v":"POINT(1 2)"},
      {"v":"[2024-01-01, 2024-12-31)"},
      {"v":[{"v":"1"},{"v":"2"},{"v":"3"}]},
      {"v":{"f":[{"v":"n"},{"v":[{"v":"x"},{"v":"y"}]}]}}])json"));
  // Columns 1 to 15 of the second row are the scalar ones, all NULL; column 0 is the required id,
  // and 16 and 17 are checked apart.
  for (std::size_t i = 1; i < 16; ++i) {
    EXPECT_TRUE(rows[1]["f"][i]["v"].is_null()) << i;
  }
  // A repeated column has no NULL form: without values it is an empty array, while the record
  // beside it is null.
  EXPECT_EQ(rows[1]["f"][16]["v"], nlohmann::json::array());
  EXPECT_TRUE(rows[1]["f"][17]["v"].is_null());
  // Text that looks like a number keeps its leading zeros, so the column's declared type decides
  // the form and not the look of the value.
  EXPECT_EQ(rows[2]["f"][1]["v"], "007");
  EXPECT_EQ(rows[2]["f"][3]["v"], "9223372036854775807");
  EXPECT_EQ(rows[2]["f"][4]["v"], "NaN");
  // One microsecond past a whole second, 1710057600.000001; all sixteen digits have to survive for
  // the time to be read back exactly.
  EXPECT_EQ(rows[2]["f"][11]["v"], "1.710057600000001E9");
  EXPECT_EQ(rows[3]["f"][4]["v"], "Infinity");
  // An empty string and a NULL are different cells: this one is "", where the second row has null
  // in the same column.
  EXPECT_EQ(rows[3]["f"][1]["v"], "");
  EXPECT_EQ(rows[3]["f"][11]["v"], "0.0E0");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
