/*
 * Checks the job models end to end: a whole job, an entry of a job list and the query
 * configuration. Table rows read one JSON text into a pre-filled object and compare a member of
 * the rewritten JSON, which shows both what was read and what survived a refused value. Other
 * tests fix member counts, send objects through writer and reader and compare the two trees, and
 * check the order and the omissions of the debug text. The dry-run test follows the exchange a
 * driver has when it prepares a statement.
 */
#include "cloud/tarnwell/v2/minimal/internal/job.h"

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/model_test_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using testing_helpers::J;
using testing_helpers::ReadInto;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Covers errors at several depths. A bad value deep inside, such as a numeric "jobId", surfaces as
// the error of the whole read, while the fields seeded beforehand keep their values.
TEST(Job, ReadCases) {
  // A null inside "errors" still yields an element, with empty strings, so the list keeps its
  // length. An array where an error object belongs fails with error 306, from looking up a key in
  // a non-object, not with the usual 302 type mismatch.
  struct Case {
    char const* in;
    char const* error;  // ending of the error text, "" for none
    char const* key;    // a written member of the job to compare
    char const* value;
  } const cases[] = {
      {R"({"kind":"k","principal_subject":"p"})", "", "kind", R"("k")"},
      {R"({"jobReference":null})", "", "jobReference",
       R"({"projectId":"old","jobId":"","location":""})"},
      {R"({"jobReference":{"jobId":3}})", "type must be string, but is number", "jobReference",
       R"({"projectId":"old","jobId":"","location":""})"},
      {R"({"status":{"errors":{}}})", "302:[json.exception.type_error.302] type must be array, but is object",
       "status", R"({"errorResult":{"reason":"","location":"","message":""},"errors":[],"state":""})"},
      {R"({"status":{"errors":[null],"state":"DONE"}})", "", "status",
       R"({"errorResult":{"reason":"","location":"","message":""},
           "errors":[{"reason":"","location":"","message":""}],"state":"DONE"})"},
      {R"({"status":{"errorResult":[]}})", "306:[json.exception.type_error.306] cannot use value() with array",
       "status", R"({"errorResult":{"reason":"","location":"","message":""},"errors":[],"state":""})"},
      {R"({"configuration":{"dryRun":"true"}})", "type must be boolean, but is string", "kind", R"("")"},
      {R"({"configuration":{"jobTimeoutMs":"60000"}})", "", "configuration", R"("60000")"},
      {R"({"configuration":{"jobTimeoutMs":60000}})", "", "configuration", R"("60000")"},
      {R"({"configuration":{"jobTimeoutMs":-1}})", "", "configuration", R"("5")"},
      {R"({"configuration":{"jobTimeoutMs":null}})", "type must be number, but is null", "configuration", R"("5")"},
      {R"({"configuration":{"labels":[]}})", "type must be object, but is array", "configuration", R"("5")"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    Job job;
    job.job_reference.project_id = "old";
    // The value that must survive a timeout of -1 or null, and a failure in "labels"; those rows
    // expect "5".
    job.configuration.job_timeout = std::chrono::milliseconds(5);
    EXPECT_THAT(ReadInto(job, c.in), EndsWith(c.error));
    nlohmann::json const written = job;
    // Wrapped in a string because comparing two char pointers would compare addresses. For the
    // configuration only the timeout is compared, which spares each row from spelling out the
    // whole nested object.
    if (std::string(c.key) == "configuration") {
      EXPECT_EQ(written["configuration"]["jobTimeoutMs"], J(c.value));
    } else {
      EXPECT_EQ(written[c.key], J(c.value));
    }
  }
}

// The counts fix the shape of the JSON at each level, so a member added to any of these writers
// shows up here.
TEST(Job, WritersAndListEntry) {
  nlohmann::json const job = Job{};
  EXPECT_EQ(job.size(), 9u);
  // This key is snake_case in the JSON, unlike "jobReference" beside it.
  EXPECT_TRUE(job.contains("user_email"));
  EXPECT_EQ(job["configuration"].size(), 5u);
  EXPECT_EQ(job["configuration"]["jobTimeoutMs"], "0");
  // The nested query objects are written in full even for an empty job, which is why request
  // bodies are filtered before being sent.
  EXPECT_EQ(job["configuration"]["query"].size(), 23u);
  EXPECT_EQ(job["statistics"].size(), 17u);
  EXPECT_EQ(job["statistics"]["query"].size(), 31u);

  // A list entry carries "state" and "errorResult" at its own top level, next to the "status"
  // object that has a state of its own.
  ListFormatJob entry;
  ASSERT_EQ(ReadInto(entry, R"({"id":"i","kind":"k","user_email":"u@example.com","state":"DONE",
      "principal_subject":"user:u","jobReference":{"jobId":"j"},
      "status":{"errors":[{"reason":"r"}],"state":"DONE"},"errorResult":{"message":"m"},
      "statistics":{"query":{"statementType":"SELECT"},"scriptStatistics":{"evaluationKind":"STATEMENT"}}})"), "");
  EXPECT_EQ(entry.principal_subject, "user:u");
  EXPECT_EQ(entry.statistics.job_query_stats.statement_type, "SELECT");
  EXPECT_EQ(entry.statistics.script_statistics.evaluation_kind.value, "STATEMENT");
  nlohmann::json const written = entry;
  EXPECT_EQ(written.size(), 10u);
  ListFormatJob back;
  // Called directly, without ReadInto, so an exception would fail the test at once.
  from_json(written, back);
  // Equal trees show that nothing the writer emits is lost by the reader. A field ignored by both
  // would still pass, hence the direct checks on the two error fields that follow.
  EXPECT_EQ(nlohmann::json(back), written);
  EXPECT_EQ(back.status.errors.size(), 1u);
  EXPECT_EQ(back.error_result.message, "m");

  Job j;
  j.user_email = "u@example.com";
  entry.user_email = "u@example.com";
  // The user's email must stay out of both debug texts. The entry also holds "user:u", read from
  // the JSON above, and that must not be printed either.
  for (auto const& text : {j.DebugString("job"), entry.DebugString("job")}) {
    EXPECT_THAT(text, Not(HasSubstr("example.com")));
    EXPECT_THAT(text, Not(HasSubstr("user:u")));
  }
  // Fixes the leading fields and their order, with the nested configuration straight after the id.
  EXPECT_THAT(j.DebugString("job"),
              testing::StartsWith(R"(job { etag: "" kind: "" self_link: "" id: "" configuration { job_type: "")"));
  // The match begins at "reference", so it holds whatever prefix the printed name has. Inside the
  // status, the state comes before the error result.
  EXPECT_THAT(j.DebugString("job"), HasSubstr(R"(reference { project_id: "" job_id: "" location: "" } status { state: "" error_result {)"));
}

// Covers both directions of a dry run: the job that is sent, which must survive writing and
// reading, and an answer holding just a few members.
TEST(Job, DryRunRoundTrip) {
  // The job that preparing a statement inserts.
  Job job;
  job.configuration.dry_run = true;
  auto& q = job.configuration.query;
  q.query = "SELECT ?";
  q.use_query_cache = true;
  q.use_legacy_sql = false;
  q.default_dataset = {"d", "p"};
  q.destination_encryption_configuration.kms_key_name = "projects/p/keys/k";
  q.parameter_mode = "POSITIONAL";
  q.connection_properties = {{"time_zone", "UTC"}, {"session_id", "s1"}};
  q.create_session = true;
  // Written as the string "1000000", since 64-bit counts travel as text in this JSON.
  q.maximum_bytes_billed = 1000000;
  job.job_reference.location = "EU";
  nlohmann::json const written = job;
  EXPECT_EQ(written.size(), 9u);
  EXPECT_EQ(written["configuration"]["query"]["maximumBytesBilled"], "1000000");
  // Connection properties are a list of key and value objects, and their order is kept.
  EXPECT_EQ(written["configuration"]["query"]["connectionProperties"],
            J(R"([{"key":"time_zone","value":"UTC"},{"key":"session_id","value":"s1"}])"));
  Job back;
  from_json(written, back);
  EXPECT_EQ(nlohmann::json(back), written);

  // The answer the driver reads after the insert.
  Job answer;
  // The answer spreads its facts over levels: the destination table under the configuration, the
  // session directly under the statistics, and the statement type, schema and parameters under the
  // statistics' "query".
  ASSERT_EQ(ReadInto(answer, R"({"jobReference":{"projectId":"p","jobId":"j"},
      "configuration":{"query":{"destinationTable":{"projectId":"p","datasetId":"_s","tableId":"anon"}}},
      "statistics":{"sessionInfo":{"sessionId":"s2"},"query":{"statementType":"SELECT",
        "schema":{"fields":[{"name":"c","type":"INT64","mode":"NULLABLE"}]},
        "referencedTables":[{"projectId":"p","datasetId":"d","tableId":"t"}],
        "undeclaredQueryParameters":[{"parameterType":{"type":"INT64"},"parameterValue":{}}]}}})"), "");
  auto const& stats = answer.statistics.job_query_stats;
  EXPECT_EQ(stats.statement_type, "SELECT");
  // A fatal check, because indexing an empty vector on the next line would be undefined behaviour.
  // The two lists below are guarded the same way.
  ASSERT_EQ(stats.schema.fields.size(), 1u);
  EXPECT_EQ(stats.schema.fields[0].type, "INT64");
  ASSERT_EQ(stats.referenced_tables.size(), 1u);
  EXPECT_EQ(stats.referenced_tables[0].table_id, "t");
  // The parameter has no name and an empty value, yet it still counts as one element with its
  // type.
  ASSERT_EQ(stats.undeclared_query_parameters.size(), 1u);
  EXPECT_EQ(stats.undeclared_query_parameters[0].parameter_type.type, "INT64");
  EXPECT_EQ(answer.statistics.session_info.session_id, "s2");
  EXPECT_EQ(answer.configuration.query.destination_table.table_id, "anon");
}

// A missing "maximumBytesBilled" stores -1, but a null one fails before anything is stored and
// leaves the default 0.
TEST(JobConfigurationQuery, ReadCases) {
  // For lists, null keeps the old elements, [] clears them, and a wrong type is refused with the
  // old ones intact. The [[]] row shows that a bad element does not leave a half-replaced list:
  // the seeded pair is still there.
  struct Case {
    char const* in;
    char const* error;
    char const* key;
    char const* value;
  } const cases[] = {
      {R"({})", "", "maximumBytesBilled", R"("-1")"},
      {R"({"maximumBytesBilled":"1000000"})", "", "maximumBytesBilled", R"("1000000")"},
      {R"({"maximumBytesBilled":1000000})", "", "maximumBytesBilled", R"("1000000")"},
      {R"({"maximumBytesBilled":null})", "type must be number, but is null", "maximumBytesBilled", R"("0")"},
      {R"({"useLegacySql":"false"})", "type must be boolean, but is string", "useLegacySql", "false"},
      {R"({"queryParameters":{}})", "type must be array, but is object", "queryParameters",
       R"([{"name":"old","parameterType":{"type":"","structTypes":[]},
            "parameterValue":{"value":"","arrayValues":[],"structValues":{}}}])"},
      {R"({"queryParameters":null})", "", "queryParameters",
       R"([{"name":"old","parameterType":{"type":"","structTypes":[]},
            "parameterValue":{"value":"","arrayValues":[],"structValues":{}}}])"},
      {R"({"queryParameters":[]})", "", "queryParameters", "[]"},
      {R"({"connectionProperties":[[]]})", "306:[json.exception.type_error.306] cannot use value() with array",
       "connectionProperties", R"([{"key":"k","value":"v"}])"},
      {R"({"connectionProperties":[null,{"key":"a"}]})", "", "connectionProperties",
       R"([{"key":"","value":""},{"key":"a","value":""}])"},
      {R"({"connectionProperties":{}})", "type must be array, but is object",
       "connectionProperties", R"([{"key":"k","value":"v"}])"},
      {R"({"clustering":{"fields":["a"]},"rangePartitioning":{"field":"f"}})", "", "clustering",
       R"({"fields":["a"]})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    JobConfigurationQuery q;
    // One old parameter and one old property let the rows tell kept, cleared and replaced lists
    // apart.
    q.query_parameters.resize(1);
    q.query_parameters[0].name = "old";
    q.connection_properties = {{"k", "v"}};
    EXPECT_THAT(ReadInto(q, c.in), EndsWith(c.error));
    EXPECT_EQ(nlohmann::json(q)[c.key], J(c.value));
  }
  nlohmann::json const written = JobConfigurationQuery{};
  EXPECT_EQ(written.size(), 23u);
  // The "fields" array makes this a non-empty object, so FilterJsonPayload keeps it unless one of
  // its names is listed.
  EXPECT_EQ(written["clustering"], J(R"({"fields":[]})"));
  // Differs from the -1 that reading {} gives.
  EXPECT_EQ(written["maximumBytesBilled"], "0");

  JobConfigurationQuery q;
  q.connection_properties = {{"a", "1"}, {"b", "2"}};
  q.query_parameters.resize(1);
  auto const text = q.DebugString("query_config");
  auto const max = text.find("maximum_bytes_billed");
  auto const first = text.find("connection_properties {");
  // Starts one past the first match, so the second property is found and not the first again.
  auto const second = text.find("connection_properties {", first + 1);
  auto const param = text.find("query_parameters {");
  // A failed find gives npos, which is larger than any position, so a missing last marker would
  // pass these comparisons. The exact text checked at the end shows that the markers are present.
  EXPECT_LT(max, first);
  EXPECT_LT(first, second);
  EXPECT_LT(second, param);
  // Each element repeats the field name with its own braces; there is no enclosing list.
  EXPECT_THAT(text, HasSubstr(R"(connection_properties { key: "a" value: "1" } connection_properties { key: "b" value: "2" } query_parameters {)"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
