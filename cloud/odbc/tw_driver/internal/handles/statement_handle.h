// The ODBC statement handle.
//
// A statement belongs to a connection (which keeps it in its statement set)
// and owns its four implicit descriptors. The application may replace the
// application row and parameter descriptors with explicit ones; the
// implementation descriptors cannot be replaced. It keeps its own attribute
// map (seeded with the defaults every statement starts with), the result
// being fetched and the page token of its next page. Statement execution
// grows this class with its request and job.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/call_control.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/statement/async_task.h"
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/descriptor_set.h"
#include "cloud/odbc/tw_driver/internal/statement/page_trail.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"
#include "cloud/tarnwell/v2/minimal/internal/job_query_statistics.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;
class PagePrefetch;
class RowRangeReader;

// Where a statement is in its life; every statement operation moves it.
enum StatementState : int {
  STMT_ALLOCATED = 0,
  STMT_PREPARED = 1,
  STMT_PREPARE_RUNNING = 2,
  STMT_EXECUTE_RUNNING = 3,
  STMT_EXECUTING = 4,
  STMT_EXECUTED = 5,
  STMT_CURSOR_OPEN = 6,
  STMT_NEED_DATA = 7,
  STMT_PUT_DATA = 8,
};

class ParallelStreamReader;

// A child job of a script: where it ran (project, id, location) and the
// kind of its statement.
struct ChildJob {
  tarnwell_v2_minimal_internal::JobReference job_reference;
  std::string statement_type;
};

class StatementHandle : public HandleHeader {
 public:
  explicit StatementHandle(ConnectionHandle* connection_in);
  ~StatementHandle();
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;

  // The descriptor in `role` (1 to 4, 0 meaning the row descriptor): for
  // the application descriptors the explicit one when set, else the
  // implicit one. Null for other roles.
  DescriptorHandle* GetDescriptorHandle(int role) const;

  // Makes `descriptor` the statement's descriptor in `role`; null, or the
  // statement's own implicit descriptor of that role, goes back to the
  // implicit one. Roles 1 and 2 give "HY017" "Invalid try to set
  // implementation descriptor"; any other implicit descriptor (another
  // statement's, or one of another role) "HY017" too, and nothing changes:
  // a borrowed implicit descriptor would dangle once its statement is freed.
  odbc_internal::StatusRecord SetDescriptorHandle(int role,
                                                  DescriptorHandle* descriptor);

  // The implicit descriptor of `role` (1 to 4), else null.
  DescriptorHandle* GetImplicitDescriptor(int role) const;

  // Stores `value` under `attribute` once `ValidateStatementAttributeToSet`
  // accepts it; a refused value leaves the stored one.
  odbc_internal::StatusRecord SetAttribute(SQLINTEGER attribute,
                                           SQLULEN value);
  // The stored value of an attribute that can be set (0 when never set);
  // "HY092" for any other attribute.
  odbc_internal::StatusRecordOr<SQLULEN> GetAttribute(
      SQLINTEGER attribute) const;

  // Drops the result (a default `ResultSet`), the page token and any page
  // prefetch; the state goes back to prepared or allocated. Descriptors,
  // attributes and the prepared statement stay.
  void CloseCursor();
  // Stops reading pages or row ranges ahead (waiting for the reads in
  // progress) and drops what was read; stops a storage read the same way. Execution calls it (through CloseCursor) before a new
  // result replaces the old one.
  void DropPagePrefetch();

  // The bound of the execution or fetch in progress (see
  // statement/statement_call.h), which SQLCancel reaches from another
  // thread. `SetCallBound(nullptr)` ends it.
  void SetCallBound(std::shared_ptr<internal::CallControl> bound);
  // The stop of the running page prefetch's reads (null: none runs).
  void SetPrefetchStop(std::shared_ptr<internal::CallControl> stop);
  // SQLCancel: stops the call in progress, and the prefetch it may wait on.
  // Without a call in progress nothing is stopped.
  void CancelCallInProgress();

  // Describes one result column per field in `ird` (records 1, 2, ...),
  // with the names of `table` as catalog, schema and table names. With
  // `catalog_columns` each record is then set up as the catalog column of
  // its name. STRING and BYTES columns take their length from the
  // connection recorded in `ird`. An `ird` that is not an implementation
  // row descriptor gives "HY024"; an unknown field type ends the fill with
  // its record, keeping the records stored before it.
  static odbc_internal::StatusRecord PopulateIrd(
      DescriptorHandle* ird,
      const std::vector<tarnwell_v2_minimal_internal::TableFieldSchema>&
          fields,
      const tarnwell_v2_minimal_internal::TableReference& table,
      bool catalog_columns);
  // Describes the parameters a dry run found (`undeclared_query_parameters`)
  // in `ipd` (records 1, 2, ...). An `ipd` that is not an implementation
  // parameter descriptor gives "HY024".
  static odbc_internal::StatusRecord PopulateIpd(
      DescriptorHandle* ipd,
      const tarnwell_v2_minimal_internal::JobQueryStatistics& statistics);

  // Prepares `text`: opens a transaction when one is needed, rewrites the
  // escape clauses (only with `scan` and SQL_ATTR_NOSCAN off), and inserts
  // a dry-run job whose schema and parameters describe the result columns
  // (`result_set`'s schema and the IRD) and the parameters (`parameters`
  // and the IPD). Keeps the processed text as `statement_text` and the job
  // as `prepared_job`. Changes neither `state` nor `is_prepared`; a failure
  // undoes nothing done before it.
  odbc_internal::StatusRecord PrepareQuery(const std::string& text,
                                           bool scan = true);
  // Appends one column per field (position, type, not repeated) to
  // `result_set`'s schema; an unknown type ends it with its record.
  odbc_internal::StatusRecord PopulateResultSet(
      const std::vector<tarnwell_v2_minimal_internal::TableFieldSchema>&
          fields);

  // Starts a data-at-execution exchange afresh: no parameter handed out,
  // nothing put, and the bytes collected in the application parameter
  // descriptor's records dropped.
  void ResetDataAtExecution();

  // Whether asynchronous work of SQLPrepare, SQLExecute, SQLExecDirect or
  // SQLMoreResults is pending.
  bool HasPendingTask() const;
  // Waits for work whose poll reported it canceled and puts back the state
  // that poll set; every statement call (but SQLCancel and the diagnostic
  // functions) starts with it. Nothing to do when there is none.
  void FinishAbandonedTask();
  // Cancels every pending task and waits for each to end (freeing the
  // statement does this first).
  void CancelAndWaitForTasks();

  ConnectionHandle* connection;
  // Atomic: asynchronous work writes it while the application's thread
  // polls.
  std::atomic<StatementState> state{STMT_ALLOCATED};
  // The pending asynchronous work of each function; empty when none.
  AsyncTask<odbc_internal::StatusRecord> prepare_task;
  AsyncTask<odbc_internal::StatusRecord> execute_task;
  AsyncTask<odbc_internal::StatusRecord> exec_direct_task;
  AsyncTask<odbc_internal::StatusRecord> more_results_task;
  // Work a poll reported as canceled, still ending, and the state that
  // poll left.
  AsyncTask<odbc_internal::StatusRecord> abandoned_task;
  StatementState state_after_abandoned = STMT_ALLOCATED;
  ResultSet result_set;
  // The SQL of the last prepare or direct execution.
  std::string statement_text;
  // The parameter whose data-at-execution value is being supplied (0: none).
  SQLSMALLINT data_at_exec_param = 0;
  // Whether SQLPutData supplied data for that parameter.
  bool data_at_exec_put = false;
  // The parameter set of that parameter.
  SQLULEN data_at_exec_set = 0;
  // The data-at-execution values of the sets handed over so far.
  CollectedValues data_at_exec_values;
  std::map<SQLINTEGER, SQLULEN> attributes;
  // "SQL_CUR" and the handle's address in decimal until the application
  // names the cursor.
  std::string cursor_name;
  QueryResultsHolder query_results;
  // Rows affected by the last data-manipulation statement.
  std::int64_t dml_affected_rows = 0;
  // Records the last execution posts before the one it returns (the
  // failure of a batch of parameter sets beside batches that ran); the
  // call that reports the execution's outcome takes them.
  std::vector<odbc_internal::StatusRecord> execution_records;
  std::optional<tarnwell_v2_minimal_internal::JobReference> job_reference;
  std::mutex mutex;
  // The request built for execution.
  tarnwell_v2_minimal_internal::PostQueryRequest query_request;
  // The parameters the dry run of the prepared statement found.
  std::vector<tarnwell_v2_minimal_internal::QueryParameter> parameters;
  // The dry-run job of the prepared statement.
  std::optional<tarnwell_v2_minimal_internal::Job> prepared_job;
  // Set by SQLCancel, possibly from another thread while a call holds the
  // statement's lock; consumed by execution.
  std::atomic<bool> cancel_requested{false};
  // Child jobs of a script still to be reached; the one whose result is
  // current is the last element.
  std::vector<ChildJob> child_jobs;
  bool is_prepared = false;
  std::string page_token;
  // The page tokens of the current result followed so far.
  PageTrail page_trail;
  // The job whose results are being paged.
  std::string job_id;
  // The pages after `page_token`, read ahead on a thread of their own.
  std::unique_ptr<PagePrefetch> page_prefetch;
  // The rows after the cached page of a complete result, read as row
  // ranges on threads of their own (instead of `page_prefetch`).
  std::unique_ptr<RowRangeReader> row_ranges;
  // The streams of a large result read through the storage read service
  // (instead of pages); null when the result is read by pages.
  std::shared_ptr<ParallelStreamReader> storage_reader;

 private:
  DescriptorSet descriptors_;
  // Guards `attributes`: asynchronous work reads them while the
  // application may switch asynchronous execution off.
  mutable std::mutex attributes_mutex_;
  std::mutex bound_mutex_;
  std::shared_ptr<internal::CallControl> call_bound_;
  std::shared_ptr<internal::CallControl> prefetch_stop_;
};

// "HY092" "Invalid attribute" for an attribute the statement does not keep,
// "HY024" "Invalid attribute value" for a value outside its accepted list;
// else success.
odbc_internal::StatusRecord ValidateStatementAttributeToSet(
    SQLINTEGER attribute, SQLULEN value);

// Describes the 19 columns of the SQLGetTypeInfo result in `ird`, by their
// ODBC names, as catalog columns.
odbc_internal::StatusRecord PopulateTypeInfoIrd(DescriptorHandle* ird);

// "HY017" "Invalid use of an automatically allocated descriptor handle".
odbc_internal::StatusRecord MakeImplicitDescriptorRecord();
// "HY017" "Invalid try to set implementation descriptor".
odbc_internal::StatusRecord MakeImplementationDescriptorRecord();

// The statement-attribute branch for SQL_ATTR_APP_ROW_DESC,
// SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC and SQL_ATTR_IMP_PARAM_DESC:
// the implementation attributes give "HY017" "Invalid try to set
// implementation descriptor", a value that is neither null nor a descriptor
// handle "HY024", and the application attributes go through
// `StatementHandle::SetDescriptorHandle`. Records go to the statement.
SQLRETURN SetDescriptorHandle(StatementHandle* statement,
                              SQLINTEGER attribute, SQLPOINTER value);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_
