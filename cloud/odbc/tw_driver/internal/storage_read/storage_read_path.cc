/*
 * Moves a large SELECT result from paged reading to parallel storage streams, then passes the
 * decoded blocks on through the statement's row cache. StartStorageReadIfLarge is a chain of
 * checks, with settings and row counts tested before the first request is sent, and a failed check
 * returns false with the paged result untouched. After the last check it empties the row cache and
 * the page token and stores the reader on the statement. FetchNextStorageBlock works on that
 * stored reader, so it needs a start that returned true before it.
 */
#include "cloud/odbc/tw_driver/internal/storage_read/storage_read_path.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud/grpc_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_call.h"
#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"
#include "cloud/odbc/tw_driver/internal/storage_read/parallel_stream_reader.h"
#include "cloud/odbc/tw_driver/internal/storage_read/storage_read_rule.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
using odbc_internal::StatusRecord;

void Fallback(const std::string& reason) {
  TW_LOG(WARNING) << "StorageRead:: Reading the result by pages instead of "
                     "through the storage read service: "
                  << reason;
}

// A template because the two answer alternatives of the holder are different types that share only
// these member names.
template <typename Results>
FirstAnswer AnswerOf(const Results& r) {
  FirstAnswer first;
  first.total_rows = r.total_rows;
  first.rows = r.rows.size();
  first.job = r.job_reference;
  return first;
}

// Returns a copy, so the caller can later move the list into the reader without disturbing the
// statement's query results. A holder with neither alternative gives an empty list, which the
// start turns into a fallback.
std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> FieldsOf(
    const QueryResultsHolder& results) {
  if (const auto* post = std::get_if<1>(&results.results)) return post->schema.fields;
  if (const auto* page = std::get_if<2>(&results.results)) return page->schema.fields;
  return {};
}

}  // namespace

FirstAnswer FirstAnswerOf(const QueryResultsHolder& results) {
  FirstAnswer first;
  // std::get_if gives null for an alternative that is not held, so at most one of these two
  // assignments runs. With neither, the counts stay 0 and ChooseStorageRead declines, as 0 total
  // rows are not more than 0 rows in the answer.
  if (const auto* post = std::get_if<1>(&results.results)) first = AnswerOf(*post);
  if (const auto* page = std::get_if<2>(&results.results)) first = AnswerOf(*page);
  // The job named by the answer itself wins; the holder's reference is used only when the answer
  // has none or its job id is empty.
  if (results.job_reference && (!first.job || first.job->job_id.empty())) {
    first.job = results.job_reference;
  }
  return first;
}

bool StartStorageReadIfLarge(StatementHandle* statement, const FirstAnswer& first,
                             const std::string& statement_type) {
  if (statement->connection == nullptr) return false;
  const DsnConfiguration& settings = statement->connection->dsn_configuration;
  StorageReadInputs inputs;
  inputs.allowed = settings.AllowHtapiForLargeResults;
  inputs.statement_type = statement_type;
  inputs.total_rows = first.total_rows;
  inputs.rows_in_answer = first.rows;
  inputs.min_rows = settings.LargeResultsMinRows;
  inputs.private_endpoints = settings.PrivateEndpointLinkUris;
  const StorageReadChoice choice = ChooseStorageRead(inputs);
  if (!choice.use) {
    // A refusal without a reason is the ordinary case, such as a small result or the setting being
    // off, and is not logged.
    if (!choice.fallback_reason.empty()) Fallback(choice.fallback_reason);
    return false;
  }
  const auto client = statement->connection->client;
  tarnwell_storage_v1::TarnwellReadClient* read =
      client ? client->ReadClient() : nullptr;
  if (read == nullptr) {
    Fallback("the connection has no storage read client");
    return false;
  }
  if (!first.job || first.job->job_id.empty()) {
    Fallback("the answer names no job");
    return false;
  }
  const auto& job_reference = *first.job;
  // The retry setting goes to jobs.get only; CreateReadSession below gets a deadline as its option
  // instead.
  const auto options = ci::WithCallBound(
      Options{}.set<ci::MaxRetriesOption>(settings.MaxRetries));
  auto job = client->GetJob(job_reference.project_id, job_reference.job_id,
                            job_reference.location, options);
  if (!job.ok()) {
    Fallback("jobs.get failed: " + job.record_or_success().message);
    return false;
  }
  const auto& table = job->configuration.query.destination_table;
  // All three parts go into the table path of the request below, so a single empty one already
  // rules the session out.
  if (table.project_id.empty() || table.dataset_id.empty() || table.table_id.empty()) {
    Fallback("the job has no destination table");
    return false;
  }
  // The same list serves three times: its names select the session's columns, it is checked
  // against the Avro schema, and it is finally moved into the reader.
  auto fields = FieldsOf(statement->query_results);
  if (fields.empty()) {
    Fallback("the result has no columns");
    return false;
  }

  storage::CreateReadSessionRequest request;
  request.set_parent("projects/" + job_reference.project_id);
  auto* session = request.mutable_read_session();
  session->set_table("projects/" + table.project_id + "/datasets/" +
                     table.dataset_id + "/tables/" + table.table_id);
  session->set_data_format(storage::AVRO);
  for (const auto& field : fields) {
    session->mutable_read_options()->add_selected_fields(field.name);
  }
  // Kept in a variable because it is both the limit sent and the limit the answer is checked
  // against. With MaxThreads 8 it is 8, or 1 if the SQL has ORDER BY.
  const int streams_asked = StreamCountFor(statement->statement_text, settings.MaxThreads);
  request.set_max_stream_count(streams_asked);
  // Taken only now, after jobs.get has returned, so the time that call took does not shorten the
  // wait for the session.
  auto deadline = std::chrono::system_clock::now() +
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(
                      kReadSessionTimeout);
  const std::uint64_t query_timeout = QueryTimeoutSeconds(*statement);
  // A time-out of 10 gives a deadline 10 seconds from now, while 45 leaves the 30 seconds in
  // place. The test for 0 is needed because 0 is also less than 30 and would make the deadline
  // expire at once.
  if (query_timeout > 0 &&
      std::chrono::seconds(query_timeout) < kReadSessionTimeout) {
    deadline = std::chrono::system_clock::now() + std::chrono::seconds(query_timeout);
  }
  auto created = read->CreateReadSession(
      request, Options{}.set<internal::GrpcSetupOption>(
                   [deadline](grpc::ClientContext& context) {
                     // The lambda holds a fixed point in time, not a duration, so running it again
                     // for another context would not extend the total wait.
                     context.set_deadline(deadline);
                   }));
  if (!created.ok()) {
    Fallback("the read session was refused: " + created.status().message());
    return false;
  }
  if (created->streams_size() == 0) {
    Fallback("the read session has no streams");
    return false;
  }
  // Every stream gets a receiving thread: no more than asked for are read.
  if (created->streams_size() > streams_asked) {
    Fallback("the read session has " + std::to_string(created->streams_size()) +
             " streams, more than the " + std::to_string(streams_asked) + " asked for");
    return false;
  }
  const std::string avro_schema = created->avro_schema().schema();
  // This decoder is built only to learn whether schema and columns fit while paging is still
  // possible, and is not used further. Once the cached rows are dropped below there is no way back
  // to the pages.
  auto check = AvroBlockDecoder::Make(avro_schema, fields);
  if (!check.ok()) {
    Fallback(check.record_or_success().message);
    return false;
  }
  std::vector<std::string> streams;
  for (const auto& s : created->streams()) streams.push_back(s.name());
  TW_LOG(INFO) << "StorageRead:: Reading " << first.total_rows
               << " rows through the storage read service in " << streams.size()
               << " streams";
  // The connection's client stays alive while its readers run.
  auto opener = [client](const storage::ReadRowsRequest& r, Options o) {
    return client->ReadClient()->ReadRows(r, std::move(o));
  };
  // MaxThreads asks for decode threads; the reader starts no more than the
  // streams' blocks and the cores can keep busy.
  const std::size_t decode_threads =
      settings.MaxThreads > 0 ? static_cast<std::size_t>(settings.MaxThreads) : 1;
  auto reader = std::make_shared<ParallelStreamReader>(
      std::move(streams), std::move(opener), avro_schema, std::move(fields),
      decode_threads);
  // Nothing has been fetched yet: every row comes from the streams.
  statement->result_set.rows.clear();
  // Puts the cursor before the first row of the now empty cache. These resets come after the last
  // check that can return false, so a fallback never finds its rows or page token gone.
  statement->result_set.cursor = -1;
  statement->page_token.clear();
  statement->storage_reader = reader;
  statement->SetPrefetchStop(reader->stop());
  return true;
}

StatusRecord FetchNextStorageBlock(StatementHandle* statement) {
  // A local shared owner keeps the reader alive to the end of this call, whatever happens to the
  // statement's own pointer when the cursor is closed.
  std::shared_ptr<ParallelStreamReader> reader = statement->storage_reader;
  // The rows of the block read through serve a block to come.
  reader->Recycle(std::move(statement->result_set.rows));
  // A moved-from container is only sure to be valid, not empty, so it is cleared explicitly. Old
  // rows then cannot remain when Next fails or reports the end.
  statement->result_set.rows.clear();
  StatementCall bounded(statement);
  auto next = reader->Next(ci::CurrentCallBound());
  if (!next.ok()) {
    statement->CloseCursor();
    return next.record_or_success();
  }
  // There are two layers: a failed status was handled above and closed the cursor, while a good
  // status with an empty optional is the normal end of the data.
  if (!next->has_value()) {
    statement->DropPagePrefetch();
    return StatusRecord(odbc_internal::kSqlNoDataState, "No more data to return.");
  }
  // Replaces the whole result set and not just its rows, so the cursor position also comes from
  // the new block.
  statement->result_set = std::move(**next);
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
