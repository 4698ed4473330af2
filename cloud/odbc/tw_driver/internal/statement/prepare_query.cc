// Preparing a statement through a dry-run job.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"
#include "cloud/odbc/tw_driver/internal/statement/parameter_markers.h"
#include "cloud/odbc/tw_driver/internal/statement/service_statement_text.h"
#include "cloud/odbc/tw_driver/internal/statement/transactions.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;

// Hands the record back unchanged, so that a failing step can log and return in one statement.
// `step` tells the log which call failed.
StatusRecord Logged(const char* step, StatusRecord record) {
  TW_LOG(ERROR) << "StatementHandle::PrepareQuery::" << step
                << ":: " << record.message;
  return record;
}

// Builds the job from the connection's settings and the final text. It changes nothing on the
// connection, so a session has to be open before the call for its id to be included.
tw::Job DryRunJob(const ConnectionHandle& connection, const std::string& text) {
  const DsnConfiguration& settings = connection.dsn_configuration;
  tw::Job job;
  job.configuration.dry_run = true;
  tw::JobConfigurationQuery& query = job.configuration.query;
  query.query = text;
  query.use_query_cache = settings.UseQueryCache;
  query.use_legacy_sql = settings.UseLegacySql;
  // A dataset name alone is ambiguous, so it goes out together with the project that the
  // connection queries.
  if (!settings.DefaultDataset.empty()) {
    query.default_dataset.project_id = connection.QueryProject();
    query.default_dataset.dataset_id = settings.DefaultDataset;
  }
  // The key is attached only to INSERT and SELECT. The comparison is with lower-case words, so it
  // relies on GetFirstKeyword to fold the case: "  Insert INTO t" has to arrive here as "insert".
  const std::string keyword = GetFirstKeyword(text);
  if (!settings.KMSKeyName.empty() &&
      (keyword == "insert" || keyword == "select")) {
    query.destination_encryption_configuration.kms_key_name =
        settings.KMSKeyName;
  }
  // Legacy SQL gets no parameter mode at all, even when the text contains a "?".
  if (!settings.UseLegacySql) query.parameter_mode = ParameterModeOf(text);
  for (const auto& property : settings.QueryProperties) {
    query.connection_properties.push_back(
        tw::ConnectionProperty{property.first, property.second});
  }
  // An open session wins over the setting: its id is sent and no new one is requested, also when
  // EnableSession is off. Only without an id does EnableSession ask for a session, in the
  // configured location. The id goes after the configured properties.
  if (const std::string session = connection.session.id(); !session.empty()) {
    query.connection_properties.push_back(
        tw::ConnectionProperty{"session_id", session});
  } else if (settings.EnableSession) {
    query.create_session = true;
    job.job_reference.location = settings.SessionLocation;
  }
  // A limit of zero or less is not sent.
  if (settings.MaximumBytesBilled > 0) {
    query.maximum_bytes_billed = settings.MaximumBytesBilled;
  }
  return job;
}

// The implementation parameter records the application described, by
// number.
std::map<SQLSMALLINT, DescriptorRecord> ApplicationDescribedRecords(
    const DescriptorHandle& ipd) {
  // The records are copied, because the caller unbinds the descriptor before it puts them back.
  std::map<SQLSMALLINT, DescriptorRecord> described;
  // The check for `number > 0` ends the loop when the count is 32767: the increment then wraps to
  // a negative number, which would still be below the count. Record 0 is the bookmark record and
  // no parameter, so counting starts at 1.
  for (SQLSMALLINT number = 1; number > 0 && number <= ipd.header.count;
       ++number) {
    // The count is the highest record number, not a promise that each lower one exists. With only
    // parameter 3 bound, 1 and 2 are skipped here instead of being saved as defaults.
    if (!ipd.HasRecord(number)) continue;
    const DescriptorRecord& record = ipd.RecordOrDefault(number);
    if (record.described_by_application) described.emplace(number, record);
  }
  return described;
}

}  // namespace

// Appends one column per field, so the caller has to start from an empty result set. It stops at
// the first type it can't convert and leaves the columns before it in place: a failure in the
// third field leaves two.
StatusRecord StatementHandle::PopulateResultSet(
    const std::vector<tw::TableFieldSchema>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto type = ConvertDSType(fields[i].type);
    if (!type.ok()) {
      StatusRecord failure = type.record_or_success();
      TW_LOG(ERROR) << "StatementHandle::PopulateResultSet::ConvertDSType:: "
                    << failure.message;
      return failure;
    }
    ColumnSchema column;
    // Column indexes count from 0, whereas descriptor records for columns count from 1.
    column.col_index = static_cast<std::int32_t>(i);
    column.ds_type = *type;
    column.is_repeated = false;
    result_set.schema.push_back(column);
  }
  return StatusRecord();
}

// Sends the text as a dry run and rebuilds the statement's schema, parameters and descriptors from
// the answer. `scan` asks for the rewriting into the service's text, which SQL_ATTR_NOSCAN can
// still turn off. Failures are logged with the step's name and returned. The new text and job are
// stored only at the end, so a failure halfway leaves the earlier ones beside descriptors that
// have already changed.
StatusRecord StatementHandle::PrepareQuery(const std::string& text, bool scan) {
  std::string processed = text;
  if (scan) {
    auto noscan = GetAttribute(SQL_ATTR_NOSCAN);
    // An attribute that can't be read counts as scanning being on.
    if (!noscan.ok() || *noscan != SQL_NOSCAN_ON) {
      auto rewritten =
          ServiceStatementText(processed, connection->QueryProject());
      if (!rewritten.ok()) {
        return Logged("ServiceStatementText", rewritten.record_or_success());
      }
      processed = *std::move(rewritten);
    }
  }
  // Comes before the job is built, so that whatever session id the connection has by then goes
  // into the dry run.
  StatusRecord begun = BeginTransactionIfNeeded(connection);
  if (!begun.IsEmpty()) return Logged("BeginTransactionIfNeeded", begun);

  if (connection == nullptr || !connection->connected) {
    return Logged("InsertJob",
                  StatusRecord(odbc_internal::SqlState08S01(),
                               "Connection to the data source is broken"));
  }
  // The local copy of the pointer keeps the client alive for the whole call.
  std::shared_ptr<ci::ODBCTWClient> client = connection->client;
  if (!client) {
    return Logged(
        "InsertJob",
        StatusRecord(odbc_internal::SqlStateHY000(),
                     "Invalid or null TW Client within the connection "
                     "handle"));
  }
  const DsnConfiguration& settings = connection->dsn_configuration;
  auto inserted = client->InsertJob(
      connection->QueryProject(), DryRunJob(*connection, processed),
      Options{}.set<ci::MaxRetriesOption>(settings.MaxRetries));
  // Up to this point the statement's own results are untouched, so a refused text leaves the
  // previous description standing.
  if (!inserted.ok()) return Logged("InsertJob", inserted.record_or_success());
  // `job` and `statistics` refer into `inserted`. Both are valid only until the job is moved away
  // at the end.
  tw::Job& job = *inserted;
  const tw::JobQueryStatistics& statistics = job.statistics.job_query_stats;

  // A new preparation describes its own result only; pages of an earlier
  // result are no longer read.
  DropPagePrefetch();
  page_token.clear();
  // PopulateResultSet only appends, so without this reset a second preparation would add its
  // columns to those of the first.
  result_set = ResultSet();
  StatusRecord described = PopulateResultSet(statistics.schema.fields);
  if (!described.IsEmpty()) return Logged("PopulateResultSet", described);
  parameters = statistics.undeclared_query_parameters;
  // A "?" the dry run reported nothing for is a parameter all the same; its
  // type is the one the application declares.
  const ParameterMarkers markers = FindParameterMarkers(processed);
  // The list only grows: for "SELECT ?, '?', ?" with one reported parameter it goes from 1 to 2,
  // and the added entry has an empty type. Named parameters are left as reported, since counting
  // "?" says nothing about them.
  if (!markers.named && parameters.size() < markers.positional_count) {
    parameters.resize(markers.positional_count);
  }
  // With several referenced tables only the first is handed to PopulateIrd; with none it is the
  // job's destination table.
  const tw::TableReference table =
      statistics.referenced_tables.empty()
          ? job.configuration.query.destination_table
          : statistics.referenced_tables.front();
  DescriptorHandle* ird = GetDescriptorHandle(kImplementationRowDescriptor);
  ird->connection = connection;
  ird->UnbindAllDescriptorRecordsFrom(0);
  StatusRecord rows = PopulateIrd(ird, statistics.schema.fields, table, false);
  if (!rows.IsEmpty()) return Logged("PopulateIrd", rows);
  DescriptorHandle* ipd = GetDescriptorHandle(kImplementationParamDescriptor);
  // Has to be collected before the next call, which removes all the records, the application's
  // included.
  const std::map<SQLSMALLINT, DescriptorRecord> application_records =
      ApplicationDescribedRecords(*ipd);
  ipd->UnbindAllDescriptorRecordsFrom(0);
  StatusRecord params = PopulateIpd(ipd, statistics);
  // What the application said about a parameter stands over the dry run.
  for (const auto& entry : application_records) {
    ipd->SetDescriptorRecord(entry.first, entry.second);
  }
  // Checked only after the application's records are back, so that a failed PopulateIpd doesn't
  // lose them.
  if (!params.IsEmpty()) return Logged("PopulateIpd", params);
  // Later jobs on this connection send the adopted id instead of asking for another session.
  connection->session.Adopt(job.statistics.session_info.session_id);
  statement_text = std::move(processed);
  // Must stay last: the move empties the object that `statistics` and the session id above are
  // read from.
  prepared_job = std::move(job);
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
