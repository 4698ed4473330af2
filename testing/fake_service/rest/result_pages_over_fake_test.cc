// Result pages written on demand: the same rows whatever order pages are
// asked in, writes while a result is open, the row count, and how much of a
// large result the query call writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/curl_rest_client.h"
#include "testing/fake_service/rest/fake_clients.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::ElementsAreArray;

using Reply = FakeReply;

// Runs queries against a `FakeWarehouse` and reads their results by page. The tests mostly compare
// two readings of one query: `Whole` gives all rows in a single answer, `ReadOn` or `Page` gives
// them in parts, and both must agree.
class ResultPagesTest : public ::testing::Test {
 protected:
  Reply Call(std::string const& method, std::string const& path,
             std::string const& body = {}) const {
    auto options = FakeEndpointOptions(fake_, false);
    auto client = FakeTransport(options);
    auto reply = CallFake(*client, method,
                          "tarnwell/v2/projects/demo-project/" + path, body);
    // Only a call that got no proper answer fails here. The HTTP status is left to the caller, as
    // some tests expect an error status.
    EXPECT_TRUE(reply.error.empty()) << reply.error;
    return reply;
  }
  Reply Query(nlohmann::json body) const { return Call("POST", "queries", body.dump()); }
  Reply Page(std::string const& job_id, std::string const& token) const {
    return Call("GET", "queries/" + job_id + "?pageToken=" + token);
  }
  static std::string JobId(Reply const& r) {
    return r.body["jobReference"].value("jobId", std::string());
  }

  // A table `shop.<name>` of ids 1..rows and labels "n-<id>".
  void MakeNumbers(std::string const& name, int rows) {
    // The table is filled directly in the catalog, without a query call, so it leaves no job
    // behind. There its name is one quoted identifier, "demo-project.shop.<name>", while the
    // tests' queries write `shop.<name>`.
    fake_.WithCatalog([&](FakeCatalog& catalog) {
      TableSpec t;
      t.project_id = "demo-project";
      t.dataset_id = "shop";
      t.table_id = name;
      t.fields = {{{"name", "id"}, {"type", "INT64"}, {"mode", "REQUIRED"}},
                  {{"name", "label"}, {"type", "STRING"}, {"mode", "NULLABLE"}}};
      catalog.AddTable(t);
      catalog.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < " + std::to_string(rows) + ") INSERT INTO " +
                   FakeCatalog::Quote("demo-project.shop." + name) +
                   " SELECT i, 'n-' || i FROM n");
    });
  }

  // The rows of a posted query from its first page on, page after page.
  std::vector<nlohmann::json> ReadOn(Reply const& post) const {
    // The posted answer already holds the first page, so only the pages after it are fetched. A
    // missing token reads as empty and ends the loop.
    std::vector<nlohmann::json> rows(post.body["rows"].begin(), post.body["rows"].end());
    auto token = post.body.value("pageToken", std::string());
    while (!token.empty()) {
      auto page = Page(JobId(post), token);
      EXPECT_EQ(page.status, 200) << page.body;
      // Without the break a failing page could be asked for again and again, or its missing rows
      // be taken for an end.
      if (page.status != 200) break;
      EXPECT_EQ(page.body["totalRows"], post.body["totalRows"]);
      for (auto const& row : page.body["rows"]) rows.push_back(row);
      token = page.body.value("pageToken", std::string());
    }
    return rows;
  }

  // The query's rows in one page, read whole when it runs; pages of
  // `page_size` rows afterwards.
  Reply Whole(nlohmann::json query, int page_size) {
    // The size is raised just for this query, above the row count of any table read this way, and
    // set to `page_size` right after. Callers that go on to page must therefore pass the size they
    // want.
    fake_.SetPageSize(100000);
    auto reply = Query(std::move(query));
    fake_.SetPageSize(page_size);
    EXPECT_EQ(reply.status, 200) << reply.body;
    // A token would mean that the answer is only a first page and of no use as the expected rows.
    EXPECT_FALSE(reply.body.contains("pageToken"));
    return reply;
  }

  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

nlohmann::json Int64Parameter(std::string const& name, int value) {
  // The value of an INT64 parameter travels as a string. Without a name the parameter is
  // positional and fills a "?"; with one it fills "@name".
  nlohmann::json p = {{"parameterType", {{"type", "INT64"}}},
                      {"parameterValue", {{"value", std::to_string(value)}}}};
  if (!name.empty()) p["name"] = name;
  return p;
}

TEST_F(ResultPagesTest, PagesInAnyOrderAnswerTheSameRows) {
  MakeNumbers("numbers", 1000);
  struct Case {
    std::string sql;
    nlohmann::json parameters;
  } const cases[] = {
      {"SELECT id, label FROM `shop.numbers`", nlohmann::json::array()},
      {"SELECT id FROM `shop.numbers` WHERE id > @low ORDER BY id DESC",
       {Int64Parameter("low", 250)}},
      {"SELECT label, id FROM `shop.numbers` WHERE id <= ? LIMIT 700 OFFSET 7 -- last\n;",
       {Int64Parameter("", 900)}},
      {"WITH odd AS (SELECT id FROM `shop.numbers` WHERE id % 2 = 1) "
       "SELECT id, id * 2 AS twice FROM odd",
       nlohmann::json::array()},
      // A column typed by its values, NULL all through the first page.
      {"SELECT id, CASE WHEN id > 450 THEN label END AS late FROM `shop.numbers`",
       nlohmann::json::array()},
  };
  fake_.SetPageSize(100);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql);
    nlohmann::json const query = {{"query", c.sql}, {"queryParameters", c.parameters}};
    // The same query runs twice, as two jobs: this one supplies the expected rows, the next is
    // paged through.
    auto const whole = Whole(query, 100);
    std::vector<nlohmann::json> const expected(whole.body["rows"].begin(),
                                               whole.body["rows"].end());
    // The pages below start as far in as row 300 and must be full. The smallest result here, the
    // odd ids up to 1000, has 500 rows.
    ASSERT_GT(expected.size(), 300U);
    auto const post = Query(query);
    ASSERT_EQ(post.status, 200) << post.body;
    EXPECT_EQ(post.body["totalRows"], whole.body["totalRows"]);
    EXPECT_EQ(post.body["totalRows"], std::to_string(expected.size()));
    // For the column that is NULL up to id 450 the first page of 100 rows shows no type, so the
    // schema must come from more than that page.
    EXPECT_EQ(post.body["schema"], whole.body["schema"]);
    // Ahead of the rows written, back, and the same page again.
    for (std::size_t start : {300, 100, 300, 0, 200}) {
      // The number in a token is the zero-based index of the page's first row: in the descending
      // query "page-100" starts at id 900, as index 0 is id 1000.
      auto page = Page(JobId(post), "page-" + std::to_string(start));
      ASSERT_EQ(page.status, 200) << page.body;
      auto const& rows = page.body["rows"];
      ASSERT_EQ(rows.size(), 100U) << start;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], expected[start + i]) << start + i;
      }
    }
    // Reads on from the first answer's token after the jumps above, which shows that they did not
    // move or use up the result.
    EXPECT_THAT(ReadOn(post), ElementsAreArray(expected));
    // A fresh job read in order.
    EXPECT_THAT(ReadOn(Query(query)), ElementsAreArray(expected));
  }
}

TEST_F(ResultPagesTest, AWriteWhileAResultIsOpenLeavesItsRows) {
  struct Case {
    std::string write;
    bool in_session;
    std::string after;  // the first label a new read finds, or its error
  } const cases[] = {
      {"INSERT INTO `shop.t0` (id, label) VALUES (0, 'new')", false, "new"},
      {"UPDATE `shop.t1` SET label = 'changed'", false, "changed"},
      {"DELETE FROM `shop.t2` WHERE id < 500", false, "n-500"},
      {"UPDATE `shop.t3` SET label = 'by session'", true, "by session"},
      {"DROP TABLE `shop.t4`", false, "error"},
  };
  fake_.SetPageSize(100);
  int n = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.write);
    // The names t0 to t4 follow the order of the cases and are also spelled out in their SQL, so a
    // case that is moved or added needs its table name adjusted.
    auto const table = "t" + std::to_string(n++);
    MakeNumbers(table, 1000);
    nlohmann::json const query = {
        {"query", "SELECT id, label FROM `shop." + table + "` ORDER BY id"}};
    auto const whole = Whole(query, 100);
    auto const open = Query(query);
    ASSERT_EQ(open.status, 200) << open.body;
    // One more page is read so that the result is part way through when the write comes.
    auto const second = Page(JobId(open), "page-100");
    ASSERT_EQ(second.status, 200);

    nlohmann::json write = {{"query", c.write}};
    // The session case opens a transaction with BEGIN, writes under the returned session id and
    // commits. The same body is reused for COMMIT to keep the session id; `written` below is then
    // the commit's answer.
    if (c.in_session) {
      auto start = Query({{"query", "BEGIN"}, {"createSession", true}});
      ASSERT_EQ(start.status, 200) << start.body;
      write["connectionProperties"] = {
          {{"key", "session_id"}, {"value", start.body["sessionInfo"]["sessionId"]}}};
      ASSERT_EQ(Query(write).status, 200);
      write["query"] = "COMMIT";
    }
    auto const written = Query(write);
    ASSERT_EQ(written.status, 200) << written.body;

    // The open result answers the rows it had, in any order.
    auto const last = Page(JobId(open), "page-900");
    ASSERT_EQ(last.status, 200) << last.body;
    // The last of 100 rows on the page starting at 900 is row 999, the one with id 1000.
    EXPECT_EQ(last.body["rows"][99], whole.body["rows"][999]);
    EXPECT_THAT(ReadOn(open), ElementsAreArray(whole.body["rows"]));
    // A new read sees the write.
    auto const fresh = Query(query);
    // The dropped table can no longer be queried, while its open result was still read in full
    // above.
    if (c.after == "error") {
      EXPECT_GE(fresh.status, 400) << fresh.body;
    } else {
      ASSERT_EQ(fresh.status, 200) << fresh.body;
      // The first row by id, second cell: the label. The inserted id 0 sorts before the others,
      // and after the delete of ids below 500 the first label is "n-500".
      EXPECT_EQ(fresh.body["rows"][0]["f"][1]["v"], c.after);
    }
  }
}

TEST_F(ResultPagesTest, AResultOpenInASessionLeavesItsRowsToAWriteOutside) {
  MakeNumbers("numbers", 1000);
  fake_.SetPageSize(100);
  // Any statement can open a session; SELECT 1 does so without beginning a transaction.
  auto const start = Query({{"query", "SELECT 1"}, {"createSession", true}});
  ASSERT_EQ(start.status, 200) << start.body;
  nlohmann::json const props = {
      {{"key", "session_id"}, {"value", start.body["sessionInfo"]["sessionId"]}}};
  nlohmann::json const query = {{"query", "SELECT id, label FROM `shop.numbers` ORDER BY id"},
                                {"connectionProperties", props}};
  auto const whole = Whole(query, 100);
  auto const open = Query(query);
  ASSERT_EQ(open.status, 200) << open.body;
  // No connection properties are given, so the delete runs outside the session that holds the open
  // result.
  ASSERT_EQ(Query({{"query", "DELETE FROM `shop.numbers`"}}).status, 200);
  EXPECT_THAT(ReadOn(open), ElementsAreArray(whole.body["rows"]));
  // The same query in the same session now finds nothing: the open result kept its rows, the
  // session did not keep the table as it was.
  EXPECT_EQ(Query(query).body["totalRows"], "0");
}

TEST_F(ResultPagesTest, TheQueryCallWritesOnlyTheFirstPagesOfALargeResult) {
  MakeNumbers("numbers", 50000);
  fake_.SetPageSize(1000);
  auto const post = Query({{"query", "SELECT id, label FROM `shop.numbers`"}});
  ASSERT_EQ(post.status, 200) << post.body;
  EXPECT_EQ(post.body["totalRows"], "50000");
  ASSERT_EQ(post.body["rows"].size(), 1000U);
  // The first page, and the next one written ahead of its call.
  EXPECT_LE(fake_.RowsWritten("demo-project", JobId(post)), 2000U);
  auto const far = Page(JobId(post), "page-40000");
  ASSERT_EQ(far.status, 200);
  EXPECT_EQ(far.body["rows"][0]["f"][0]["v"], "40001");
  // The far page covers rows 40000 to 40999, and one further page may be written ahead: 42000 at
  // most. The rows before the far page count as written too.
  EXPECT_LE(fake_.RowsWritten("demo-project", JobId(post)), 42000U);

  // Statements whose rows may fail or change later are read whole when
  // they run: a failure past the first page fails the query call.
  auto const divided = Query({{"query", "SELECT 1 / (id - 30000) FROM `shop.numbers`"}});
  EXPECT_EQ(divided.status, 400) << divided.body;
  EXPECT_THAT(divided.body["error"].value("message", std::string()),
              ::testing::HasSubstr("division by zero"));
  auto const whole = Query({{"query", "SELECT id, RANDOM() FROM `shop.numbers`"}});
  ASSERT_EQ(whole.status, 200);
  // RANDOM() would give other values if rows were produced again, so all 50000 are written before
  // the call answers.
  EXPECT_EQ(fake_.RowsWritten("demo-project", JobId(whole)), 50000U);
}

TEST_F(ResultPagesTest, PagesAreBoundedByTheirBytesAndMaxResults) {
  // 25,000 narrow rows: one page, no fixed row count cuts it.
  MakeNumbers("narrow", 25000);
  // `SetPageSize` is not called in this test, so the page limits are the fake's own.
  auto const narrow = Query({{"query", "SELECT id, label FROM `shop.narrow`"}});
  ASSERT_EQ(narrow.status, 200) << narrow.body;
  EXPECT_EQ(narrow.body["rows"].size(), 25000U);
  EXPECT_FALSE(narrow.body.contains("pageToken"));

  // 6,000 rows of 2,000 characters: pages of about 10 MiB of row JSON.
  fake_.WithCatalog([&](FakeCatalog& catalog) {
    TableSpec t;
    t.project_id = "demo-project";
    t.dataset_id = "shop";
    t.table_id = "wide";
    t.fields = {{{"name", "id"}, {"type", "INT64"}, {"mode", "REQUIRED"}},
                {{"name", "text"}, {"type", "STRING"}, {"mode", "NULLABLE"}}};
    catalog.AddTable(t);
    catalog.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                 "WHERE i < 6000) INSERT INTO \"demo-project.shop.wide\" "
                 "SELECT i, printf('%02000d', i) FROM n");
  });
  auto const wide = Query({{"query", "SELECT id, text FROM `shop.wide` ORDER BY id"}});
  ASSERT_EQ(wide.status, 200) << wide.body;
  auto const first = wide.body["rows"].size();
  EXPECT_GT(first, 4000U);
  EXPECT_LT(first, 6000U);
  EXPECT_LE(wide.body["rows"].dump().size(), std::size_t{10} << 20);
  EXPECT_EQ(ReadOn(wide).size(), 6000U) << "the pages after it hold the rest";

  // maxResults bounds a page's rows, of the query call and of a page call.
  auto const bounded =
      Query({{"query", "SELECT id FROM `shop.narrow` ORDER BY id"}, {"maxResults", 100}});
  ASSERT_EQ(bounded.status, 200) << bounded.body;
  EXPECT_EQ(bounded.body["rows"].size(), 100U);
  // The page call may ask for another size than the query did: 100 rows were answered, so the
  // token leads to id 101, and 300 rows follow from there.
  auto const next = Call("GET", "queries/" + JobId(bounded) + "?maxResults=300&pageToken=" +
                                    bounded.body.value("pageToken", std::string()));
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.body["rows"].size(), 300U);
  EXPECT_EQ(next.body["rows"][0]["f"][0]["v"], "101");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
