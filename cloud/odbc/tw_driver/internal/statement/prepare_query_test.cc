// Preparing through a dry run, and the first query of an execution, over
// the fake service client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_workers.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::testing::ElementsAre;
using testing::StatementFixture;

class PrepareQueryTest : public StatementFixture {
 protected:
  DsnConfiguration& settings() { return connection().dsn_configuration; }
};

TEST_F(PrepareQueryTest, ParameterModeFromRealMarkersOnly) {
  struct Case {
    const char* text;
    bool legacy;
    const char* mode;
  };
  // A "?" beside a named marker still gives NAMED. In the last row the colon and the "@" stand
  // inside string literals and "@@session_id" is a system variable, so none of them is a marker
  // and no mode is sent.
  const Case cases[] = {
      {"SELECT * FROM t WHERE a = ?", false, "POSITIONAL"},
      {"SELECT * FROM t WHERE a = @a", false, "NAMED"},
      {"SELECT ?, :b", false, "NAMED"},
      {"SELECT * FROM t WHERE a = ?", true, ""},
      {"SELECT '10:30', 'a@b.com', @@session_id", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Set in every round, because the connection is shared and the legacy row would otherwise
    // affect the one after it.
    settings().UseLegacySql = c.legacy;
    tw::Job answer;
    answer.statistics.job_query_stats.statement_type = "SELECT";
    fake().insert_job().Queue(answer);
    ASSERT_TRUE(statement().PrepareQuery(c.text).IsEmpty());
    ASSERT_FALSE(fake().inserted().empty());
    const tw::Job sent = fake().inserted().back();
    EXPECT_TRUE(sent.configuration.dry_run);
    EXPECT_EQ(sent.configuration.query.parameter_mode, c.mode);
    EXPECT_EQ(sent.configuration.query.use_legacy_sql, c.legacy);
  }
}

// SQLDescribeParam answers from the dry run until the application binds
// the parameter, and from the binding after it, also across a new
// preparation; unbinding the parameters gives the dry run's answer back.
TEST_F(PrepareQueryTest, ThePreparationKeepsWhatTheApplicationDescribed) {
  // Prepares the same two-marker text each time and changes only the type that the dry run
  // reports, for both parameters alike. Any difference between them afterwards comes from a
  // binding.
  const auto prepare = [this](const char* dry_run_type) {
    tw::Job answer;
    answer.statistics.job_query_stats.statement_type = "SELECT";
    tw::QueryParameter parameter;
    parameter.parameter_type.type = dry_run_type;
    answer.statistics.job_query_stats.undeclared_query_parameters = {
        parameter, parameter};
    fake().insert_job().Queue(answer);
    ASSERT_EQ(SQLPrepareInternal(statement_handle(),
                                 const_cast<SQLCHAR*>(
                                     reinterpret_cast<const SQLCHAR*>(
                                         "SELECT ?, ?")),
                                 SQL_NTS),
              SQL_SUCCESS);
  };
  // The three outputs are widened to one type so that a single matcher can compare them. EXPECT is
  // used because ASSERT can't be used in a function that returns a value.
  const auto described = [this](SQLUSMALLINT number) {
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    EXPECT_EQ(SQLDescribeParamInternal(statement_handle(), number, &type,
                                       &size, &digits, nullptr),
              SQL_SUCCESS);
    return std::vector<SQLULEN>{static_cast<SQLULEN>(type), size,
                                static_cast<SQLULEN>(digits)};
  };
  prepare("STRING");
  EXPECT_EQ(described(1)[0], static_cast<SQLULEN>(SQL_VARCHAR));

  SQL_TIMESTAMP_STRUCT stamp{};
  SQLLEN length = sizeof stamp;
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                     23, 3, &stamp, sizeof stamp, &length),
            SQL_SUCCESS);
  // The binding replaces the dry run's SQL_VARCHAR at once, without a new preparation.
  EXPECT_THAT(described(1),
              ElementsAre(SQL_TYPE_TIMESTAMP, 23u, 3u));
  // The dry run reports STRING for parameter 1 again, and the bound timestamp with size 23 and 3
  // digits must still win.
  prepare("STRING");
  EXPECT_THAT(described(1), ElementsAre(SQL_TYPE_TIMESTAMP, 23u, 3u));
  // The parameter nobody bound is the dry run's.
  EXPECT_EQ(described(2)[0], static_cast<SQLULEN>(SQL_VARCHAR));

  ASSERT_EQ(SQLFreeStmtInternal(statement_handle(), SQL_RESET_PARAMS),
            SQL_SUCCESS);
  // A different type from before, so that SQL_BIGINT can only come from this dry run and not from
  // an older record or the released binding.
  prepare("INT64");
  EXPECT_EQ(described(1)[0], static_cast<SQLULEN>(SQL_BIGINT));
}

// A record the application set with SQLSetDescField is its description
// too.
TEST_F(PrepareQueryTest, AnIpdRecordSetThroughTheDescriptorIsKept) {
  // Fetched once and used again after the preparation, which refills this descriptor in place.
  DescriptorHandle* ipd =
      statement().GetDescriptorHandle(kImplementationParamDescriptor);
  // The descriptor call takes small integers in the pointer argument itself, so the cast carries
  // the value SQL_BIGINT and not an address.
  ASSERT_EQ(SQLSetDescFieldInternal(ipd, 1, SQL_DESC_CONCISE_TYPE,
                                    reinterpret_cast<SQLPOINTER>(SQL_BIGINT),
                                    SQL_IS_SMALLINT),
            SQL_SUCCESS);
  tw::Job answer;
  answer.statistics.job_query_stats.statement_type = "SELECT";
  tw::QueryParameter parameter;
  parameter.parameter_type.type = "STRING";
  answer.statistics.job_query_stats.undeclared_query_parameters = {parameter};
  fake().insert_job().Queue(answer);
  ASSERT_TRUE(statement().PrepareQuery("SELECT ?").IsEmpty());
  // The dry run said STRING, so SQL_BIGINT shows that the record was put back after the descriptor
  // was refilled.
  EXPECT_EQ(ipd->RecordOrDefault(1).concise_type, SQL_BIGINT);
}

// A dry run that reports fewer parameters than the text has "?" still
// leaves one parameter per marker, without a type: execution sends the
// declared one.
TEST_F(PrepareQueryTest, MarkersTheDryRunDidNotReportAreParameters) {
  tw::Job answer;
  answer.statistics.job_query_stats.statement_type = "SELECT";
  tw::QueryParameter reported;
  reported.parameter_type.type = "INT64";
  answer.statistics.job_query_stats.undeclared_query_parameters = {reported};
  fake().insert_job().Queue(answer);
  // The "?" in quotes is a literal, so the text has two markers and not three. The reported type
  // stays with the first of them.
  ASSERT_TRUE(statement().PrepareQuery("SELECT ?, '?', ?").IsEmpty());
  ASSERT_EQ(statement().parameters.size(), 2u);
  EXPECT_EQ(statement().parameters[0].parameter_type.type, "INT64");
  EXPECT_EQ(statement().parameters[1].parameter_type.type, "");
}

TEST_F(PrepareQueryTest, DryRunCarriesTheSettingsAndFillsTheDescriptors) {
  settings().Catalog = "proj";
  settings().DefaultDataset = "shop";
  settings().KMSKeyName = "key-1";
  settings().MaximumBytesBilled = 99;
  settings().EnableSession = true;
  settings().SessionLocation = "EU";
  settings().QueryProperties = {{"time_zone", "UTC"}};
  tw::Job answer;
  auto& stats = answer.statistics.job_query_stats;
  stats.statement_type = "SELECT";
  tw::TableFieldSchema field;
  field.name = "n";
  field.type = "INT64";
  stats.schema.fields = {field};
  tw::QueryParameter parameter;
  parameter.parameter_type.type = "STRING";
  stats.undeclared_query_parameters = {parameter};
  answer.statistics.session_info.session_id = "s-9";
  fake().insert_job().Queue(answer);
  // Leading blanks and mixed case are deliberate: the KMS key is expected below, so the keyword
  // has to be recognised as INSERT all the same.
  ASSERT_TRUE(statement().PrepareQuery("  Insert INTO t SELECT ?").IsEmpty());
  const tw::Job sent = fake().inserted().back();
  const auto& query = sent.configuration.query;
  // The first argument of the recorded call is the project, which comes from the Catalog setting.
  EXPECT_EQ(fake().calls().back().arguments[0], "proj");
  EXPECT_EQ(query.default_dataset.dataset_id, "shop");
  EXPECT_EQ(query.destination_encryption_configuration.kms_key_name, "key-1");
  EXPECT_EQ(query.maximum_bytes_billed, 99);
  EXPECT_TRUE(query.create_session);
  EXPECT_EQ(sent.job_reference.location, "EU");
  // Only the time zone: no session was open when this job was built, so there is no session id
  // among the properties.
  ASSERT_EQ(query.connection_properties.size(), 1U);
  // What the dry run found describes the statement.
  EXPECT_EQ(statement().parameters.size(), 1U);
  EXPECT_EQ(statement().result_set.schema.size(), 1U);
  EXPECT_TRUE(statement()
                  .GetDescriptorHandle(kImplementationRowDescriptor)
                  ->HasRecord(1));
  EXPECT_TRUE(statement()
                  .GetDescriptorHandle(kImplementationParamDescriptor)
                  ->HasRecord(1));
  // The id came with the dry run's answer and is what the second preparation has to send.
  EXPECT_EQ(connection().session.id(), "s-9");
  // The stored text keeps its blanks and case; the keyword is folded only for the comparison.
  EXPECT_EQ(statement().statement_text, "  Insert INTO t SELECT ?");

  // With a session open: its id, no new one, and the KMS key only for
  // INSERT and SELECT.
  fake().insert_job().Queue(answer);
  ASSERT_TRUE(statement().PrepareQuery("UPDATE t SET a = 1").IsEmpty());
  const tw::Job again = fake().inserted().back();
  EXPECT_FALSE(again.configuration.query.create_session);
  EXPECT_TRUE(again.configuration.query.destination_encryption_configuration
                  .kms_key_name.empty());
  // The configured property comes first and the session id second, which is why index 1 is
  // checked. EnableSession is still on here, so the missing create_session above comes from the
  // open session.
  ASSERT_EQ(again.configuration.query.connection_properties.size(), 2U);
  EXPECT_EQ(again.configuration.query.connection_properties[1].value, "s-9");
}

class RunQueryTest : public StatementFixture {};

TEST_F(RunQueryTest, TheAnswersJobIsUsedWhereverItRuns) {
  // A prepared statement whose dry run ran in "EU"; the query's job runs in
  // "US" and its first page is read there.
  tw::Job dry;
  dry.job_reference.location = "EU";
  dry.statistics.job_query_stats.statement_type = "SELECT";
  // Set directly instead of through PrepareQuery, so the calls counted below belong to the
  // execution alone.
  statement().prepared_job = dry;
  tw::PostQueryResults started;
  // An incomplete answer makes RunQuery fetch the results by job reference, and that is the call
  // whose arguments are under test.
  started.job_complete = false;
  started.job_reference = {"other-project", "job-7", "US"};
  started.session_info.session_id = "s-1";
  fake().post_query().Queue(started);
  tw::GetQueryResults page;
  page.job_complete = true;
  fake().query_results().Queue(page);
  // The request asks for "EU" while the answer names "US", so a follow-up call that used the
  // request's location would be noticed.
  auto request = ConstructPostQueryRequest(connection(), "SELECT 1", 0, "EU");
  auto holder = RunQuery(&statement(), request, "SELECT",
                         MakeStatementWaitLimits(statement(), {}));
  ASSERT_TRUE(holder.ok()) << holder.record()->message;
  const auto calls = fake().calls();
  // One call posts the query and one reads its results. The indexes 2 and 3 further down count on
  // this number.
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_THAT(calls[1].arguments,
              ElementsAre("other-project", "job-7", "US", ""));
  EXPECT_EQ(statement().job_reference->location, "US");
  // The prepared job stays; the connection adopts the new session.
  EXPECT_EQ(statement().prepared_job->job_reference.location, "EU");
  EXPECT_EQ(connection().session.id(), "s-1");

  // A cancel through the job's own reference; the catalog only without one.
  fake().cancel_job().Queue(tw::Job()).Queue(tw::Job());
  ASSERT_TRUE(CancelTWJob(&connection(), *statement().job_reference).ok());
  ASSERT_TRUE(CancelTWJob(&connection(), {"", "job-8", ""}).ok());
  auto cancels = fake().calls();
  EXPECT_THAT(cancels[2].arguments,
              ElementsAre("other-project", "job-7", "US"));
  // A missing project is filled in from the connection, but a missing location stays empty and
  // isn't taken from the prepared job's "EU".
  EXPECT_THAT(cancels[3].arguments, ElementsAre("test-project", "job-8", ""));
  auto empty = CancelTWJob(&connection(), {});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.record()->message, "Invalid or empty job id");
  // Still two calls for the query and two for the cancels: the empty reference is refused before
  // the client is called.
  EXPECT_EQ(fake().calls().size(), 4U);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
