/*
 * Feeds literal JSON bodies through both BuildFromHttpResponse functions and checks the fields,
 * the refusals and the text written back. Most tests go through QueryResponse and turn to
 * GetQueryResultsResponse where the two differ or must agree. The tests check the status with
 * ASSERT before they look inside a response, since a failed StatusOr holds no value.
 */
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Only the payload is filled in; the other fields of the answer keep their defaults.
TarnwellHttpResponse Http(std::string payload) {
  TarnwellHttpResponse http;
  http.payload = std::move(payload);
  return http;
}

// Two kinds of default meet here. Byte and DML counts become -1 when absent, while totalRows and
// pageRowCount are read only if present and so keep the 0 of the struct.
TEST(QueryResponseTest, EmptyObjectGivesDefaults) {
  auto r = QueryResponse::BuildFromHttpResponse(Http("{}"));
  ASSERT_TRUE(r.ok()) << r.status();
  auto const& q = r->query_results;
  EXPECT_EQ(q.total_rows, 0U);
  EXPECT_EQ(q.total_bytes_processed, -1);
  EXPECT_EQ(q.num_dml_affected_rows, -1);
  EXPECT_EQ(q.page_row_count, 0);
  EXPECT_FALSE(q.job_complete);
  EXPECT_THAT(q.rows, IsEmpty());
  EXPECT_THAT(q.errors, IsEmpty());
  // The body is still there after the parse, because it is moved into the response once reading is
  // done.
  EXPECT_EQ(r->http_response.payload, "{}");
}

TEST(QueryResponseTest, ReadsEveryMember) {
  // Counts are mixed on purpose of coverage: "totalRows" is text and "totalBytesProcessed" a
  // number. The second row holds a null cell.
  auto const payload = R"({
    "kind": "k", "pageToken": "t", "statementType": "SELECT",
    "totalRows": "12", "totalBytesProcessed": 5, "numDmlAffectedRows": "2",
    "jobComplete": true, "cacheHit": true,
    "schema": {"fields": [{"name": "a", "type": "INTEGER"}]},
    "jobReference": {"projectId": "p", "jobId": "j", "location": "EU"},
    "rows": [{"f": [{"v": "1"}]}, {"f": [{"v": null}]}],
    "errors": [{"reason": "r", "location": "l", "message": "m"}],
    "sessionInfo": {"sessionId": "s"},
    "dmlStats": {"insertedRowCount": "3"},
    "pageRowCount": "2"})";
  auto post = QueryResponse::BuildFromHttpResponse(Http(payload));
  ASSERT_TRUE(post.ok()) << post.status();
  auto const& q = post->query_results;
  EXPECT_EQ(q.kind, "k");
  EXPECT_EQ(q.page_token, "t");
  EXPECT_EQ(q.statement_type, "SELECT");
  EXPECT_EQ(q.total_rows, 12U);
  EXPECT_EQ(q.total_bytes_processed, 5);
  EXPECT_EQ(q.num_dml_affected_rows, 2);
  EXPECT_TRUE(q.job_complete);
  EXPECT_TRUE(q.cache_hit);
  ASSERT_EQ(q.schema.fields.size(), 1U);
  EXPECT_EQ(q.job_reference.job_id, "j");
  // The size is asserted first so that the cell lookups below stay within the table.
  ASSERT_EQ(q.rows.size(), 2U);
  EXPECT_EQ(q.rows.cell(0, 0).bytes, "1");
  // A null "v" sets the cell's null flag, which keeps it apart from a cell with empty text.
  EXPECT_TRUE(q.rows.cell(1, 0).is_null);
  ASSERT_EQ(q.errors.size(), 1U);
  EXPECT_EQ(q.session_info.session_id, "s");
  EXPECT_EQ(q.dml_stats.inserted_row_count, 3);
  EXPECT_EQ(q.page_row_count, 2);

  // The page reader reads the same members but no statement type or session.
  auto get = GetQueryResultsResponse::BuildFromHttpResponse(Http(payload));
  ASSERT_TRUE(get.ok()) << get.status();
  auto const& g = get->get_query_results;
  EXPECT_EQ(g.total_rows, 12U);
  EXPECT_EQ(g.rows.size(), 2U);
  EXPECT_EQ(g.page_token, "t");
}

// A count may be text or a number, and a null list or record reads the same as an absent one.
TEST(QueryResponseTest, CountsAndListsInEitherForm) {
  struct Case {
    std::string payload;
    std::uint64_t total_rows;
    std::size_t rows;
  } const cases[] = {
      {R"({"totalRows": "12"})", 12, 0},
      {R"({"totalRows": 12})", 12, 0},
      {R"({"rows": []})", 0, 0},
      {R"({"rows": null, "errors": null, "sessionInfo": null})", 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = QueryResponse::BuildFromHttpResponse(Http(c.payload));
    ASSERT_TRUE(r.ok()) << r.status();
    EXPECT_EQ(r->query_results.total_rows, c.total_rows);
    EXPECT_EQ(r->query_results.rows.size(), c.rows);
    EXPECT_THAT(r->query_results.session_info.session_id, IsEmpty());
  }
}

// The first three payloads fail in ParseQueryPayload, so both readers give the same message; "[1]"
// is valid JSON but not an object. The others parse and fail while members are read, so the
// message names the result type. A null "totalRows" is refused although null "rows" is accepted,
// because the member is present and its value has to be a count.
TEST(QueryResponseTest, RefusedPayloads) {
  struct Case {
    std::string payload;
    std::string post_message;  // a prefix
    std::string get_message;
  } const cases[] = {
      {"", "Empty payload in HTTP response", "Empty payload in HTTP response"},
      {"[1]", "Error parsing Json from response payload",
       "Error parsing Json from response payload"},
      {"not json", "Error parsing Json from response payload",
       "Error parsing Json from response payload"},
      {R"({"rows": {}})",
       "Not a valid Json PostQueryResults object: [json.exception.type_error.302] type must be array",
       "Not a valid Json GetQueryResults object: [json.exception.type_error.302] type must be array"},
      {R"({"errors": "x"})", "Not a valid Json PostQueryResults object: ",
       "Not a valid Json GetQueryResults object: "},
      {R"({"kind": 5})", "Not a valid Json PostQueryResults object: ",
       "Not a valid Json GetQueryResults object: "},
      {R"({"totalRows": null})", "Not a valid Json PostQueryResults object: ",
       "Not a valid Json GetQueryResults object: "},
      {R"({"rows": [{"f": 1}]})", "Not a valid Json PostQueryResults object: ",
       "Not a valid Json GetQueryResults object: "},
  };
  // Both readers get a fresh answer for each payload, and the messages are compared by prefix
  // because the rest comes from the JSON library.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto post = QueryResponse::BuildFromHttpResponse(Http(c.payload));
    EXPECT_EQ(post.status().code(), StatusCode::kInternal);
    EXPECT_THAT(post.status().message(), StartsWith(c.post_message));
    auto get = GetQueryResultsResponse::BuildFromHttpResponse(Http(c.payload));
    EXPECT_EQ(get.status().code(), StatusCode::kInternal);
    EXPECT_THAT(get.status().message(), StartsWith(c.get_message));
  }
  // The error metadata tells the two stages apart: an empty body is reported by "parse_json", a
  // bad member by "BuildFromHttpResponse".
  auto empty = QueryResponse::BuildFromHttpResponse(Http(""));
  EXPECT_EQ(empty.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "parse_json");
  auto bad = QueryResponse::BuildFromHttpResponse(Http(R"({"rows": 1})"));
  EXPECT_EQ(
      bad.status().error_info().metadata().at("kvtool-cpp.source.function"),
      "BuildFromHttpResponse");
}

// Each of the three skipped members has a type that the reader of a posted query would have to
// convert, so success shows that they are not read at all.
TEST(QueryResponseTest, PageReaderSkipsPostOnlyMembers) {
  auto r = GetQueryResultsResponse::BuildFromHttpResponse(
      Http(R"({"statementType": 5, "sessionInfo": 7, "dmlStats": [], "etag": "e"})"));
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->get_query_results.etag, "e");
}

TEST(QueryResponseTest, ArrowBytes) {
  // 0xfb 0xff 0xfe is "+//+" in standard base64 and "-__-" URL-safe.
  struct Case {
    // In six-bit groups the three bytes are 62, 63, 63, 62. The two alphabets differ only in those
    // two values: + and / in the standard one, - and _ in the URL-safe one. "YQ" decodes to "a"
    // with or without its padding.
    std::string text;
    std::string bytes;
  } const cases[] = {
      {"-__-", "\xfb\xff\xfe"},
      {"+//+", "\xfb\xff\xfe"},
      {"YQ", "a"},
      {"YQ==", "a"},
      {"!!!", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = QueryResponse::BuildFromHttpResponse(
        Http(R"({"arrowSchema": {"serializedSchema": ")" + c.text +
             R"("}, "arrowRecordBatch": {"serializedRecordBatch": ")" +
             c.text + R"(", "rowCount": "2"}})"));
    // "!!!" is no base64 text, yet the answer is accepted: the field just keeps the empty string
    // it started with.
    ASSERT_TRUE(r.ok()) << r.status();
    EXPECT_EQ(r->query_results.arrow_schema.serialized_schema, c.bytes);
    EXPECT_EQ(r->query_results.arrow_record_batch.serialized_record_batch,
              c.bytes);
    // Holds for "!!!" as well, because the row count is read independently of the bytes.
    EXPECT_EQ(r->query_results.arrow_record_batch.row_count, 2);
  }
}

TEST(QueryResponseTest, WritesPostQueryResults) {
  PostQueryResults q;
  nlohmann::json j;
  to_json(j, q);
  EXPECT_EQ(j.size(), 14U);
  EXPECT_FALSE(j.contains("arrowSchema"));
  EXPECT_FALSE(j.contains("arrowRecordBatch"));
  EXPECT_FALSE(j.contains("pageRowCount"));

  // Two bytes make 16 bits, padded with zeros to the groups 62, 63 and 60, which is "-_8" in the
  // URL-safe alphabet. No "=" follows.
  q.arrow_schema.serialized_schema = "\xfb\xff";
  q.arrow_record_batch.serialized_record_batch = "a";
  q.arrow_record_batch.row_count = 3;
  q.page_row_count = 4;
  // Writes into the same j again; to_json assigns the object anew, so nothing from the first call
  // is left over.
  to_json(j, q);
  EXPECT_EQ(j["arrowSchema"]["serializedSchema"], "-_8");
  EXPECT_EQ(j["arrowRecordBatch"]["serializedRecordBatch"], "YQ");
  EXPECT_EQ(j["arrowRecordBatch"]["rowCount"], "3");
  EXPECT_EQ(j["pageRowCount"], "4");
  EXPECT_THAT(q.DebugString("Q"), StartsWith(R"(Q { kind: "" page_token: "")"));
}

// The raw body is replaced by a marker under http_response, while the parsed fields still print
// under query_results. That is why the "kind" text is expected in the output.
TEST(QueryResponseTest, DebugStringsRedactThePayload) {
  auto r = QueryResponse::BuildFromHttpResponse(
      Http(R"({"kind": "secret-payload", "rows": [{"f": [{"v": "1"}]}]})"));
  ASSERT_TRUE(r.ok());
  auto const text = r->DebugString("QueryResponse");
  EXPECT_THAT(text, HasSubstr("REDACTED"));
  EXPECT_THAT(text, HasSubstr(R"(query_results { kind: "secret-payload")"));
  EXPECT_THAT(text, HasSubstr("rows {"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
