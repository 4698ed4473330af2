#include "cloud/odbc/tw_driver/internal/statement/insert_batches.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/job_operations.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;

// What a request holds besides the query text and the parameters: the
// settings, the connection properties and the JSON around them.
constexpr std::size_t kRequestBaseBytes = 4096;
// The member names and punctuation around one parameter's type and value.
constexpr std::size_t kParameterJsonBytes = 112;

// The bytes of `text` as a JSON string's content.
std::size_t EscapedSize(const std::string& text) {
  std::size_t size = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      size += 2;
    } else if (byte < 0x20) {
      size += 6;
    } else {
      size += 1;
    }
  }
  return size;
}

// The bytes one set adds to a batch's request: its tuple and its values.
std::size_t SetBytes(const std::vector<tw::QueryParameter>& values,
                     std::size_t tuple_bytes) {
  std::size_t bytes = tuple_bytes;
  for (const tw::QueryParameter& p : values) {
    bytes += kParameterJsonBytes + p.parameter_type.type.size();
    if (!p.parameter_value.is_null) {
      bytes += EscapedSize(p.parameter_value.value);
    }
  }
  return bytes;
}

bool IsDataAtExecutionIndicator(SQLLEN indicator) {
  return indicator == SQL_DATA_AT_EXEC ||
         indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

// Whether a set that runs takes one of its values at execution: the
// values are asked for before any batch is sent.
bool AnySetAtExecution(const ExecutionPlan& plan) {
  const DescriptorHandle& apd = *plan.apd;
  const SQLLEN offset =
      apd.header.bind_offset_ptr == nullptr ? 0 : *apd.header.bind_offset_ptr;
  const SQLLEN stride = apd.header.bind_type != SQL_BIND_BY_COLUMN
                            ? static_cast<SQLLEN>(apd.header.bind_type)
                            : static_cast<SQLLEN>(sizeof(SQLLEN));
  for (std::size_t p = 1; p <= plan.parameters.size() && p <= 0x7FFF; ++p) {
    const auto number = static_cast<SQLSMALLINT>(p);
    if (!apd.HasRecord(number)) continue;
    const SQLLEN* indicators = apd.RecordOrDefault(number).indicator_ptr;
    if (indicators == nullptr) continue;
    for (SQLULEN i = 0; i < plan.set_count; ++i) {
      if (plan.Ignored(i)) continue;
      const auto* indicator = reinterpret_cast<const SQLLEN*>(
          reinterpret_cast<const char*>(indicators) +
          static_cast<SQLLEN>(i) * stride + offset);
      if (IsDataAtExecutionIndicator(*indicator)) return true;
    }
  }
  return false;
}

// The sets of one batch and their values, in order.
struct Batch {
  std::vector<SQLULEN> sets;
  std::vector<tw::QueryParameter> parameters;
  std::size_t bytes = 0;

  void Start(std::size_t base_bytes) {
    sets.clear();
    parameters.clear();
    bytes = base_bytes;
  }
  void Add(SQLULEN set, std::vector<tw::QueryParameter> values,
           std::size_t set_bytes) {
    sets.push_back(set);
    parameters.insert(parameters.end(),
                      std::make_move_iterator(values.begin()),
                      std::make_move_iterator(values.end()));
    bytes += set_bytes;
  }
};

// Sends the batches of one execution and keeps their tally.
class BatchRun {
 public:
  BatchRun(StatementHandle* statement, const ExecutionPlan& plan,
           const ValuesInsert& insert,
           const std::function<bool()>& cancelled, ExecutionTally& tally)
      : statement_(statement),
        plan_(plan),
        insert_(insert),
        cancelled_(cancelled),
        tally_(tally) {}

  // Sends the batch; false when it failed.
  bool Send(Batch& batch) {
    tw::PostQueryRequest request = ConstructPostQueryRequest(
        *statement_->connection,
        RepeatValuesTuple(insert_, batch.sets.size()), plan_.timeout_seconds,
        plan_.location);
    request.query_request.max_results = plan_.first_page_rows;
    request.query_request.parameter_mode = "POSITIONAL";
    request.query_request.query_parameters = std::move(batch.parameters);
    request.query_request.request_id = MakeBatchRequestId(batch.sets.front());
    // Complete as sent, so the call sends it without copying its values.
    request.json_keys_to_omit =
        odbc_tarnwell_client_interface::GetQueryRequestKeysToRemove(
            request.query_request);
    statement_->query_request = RequestKeptByStatement(request);
    const JobWaitLimits limits = MakeStatementWaitLimits(
        *statement_, request.query_request.timeout, cancelled_);
    auto outcome =
        RunQuery(statement_, request, plan_.statement_type, limits);
    Count(batch);
    if (!outcome.ok()) {
      Fail(batch, outcome.record_or_success(), "RunQuery");
      return false;
    }
    for (SQLULEN set : batch.sets) plan_.SetStatus(set, SQL_PARAM_SUCCESS);
    RecordSetSuccess(plan_, batch.sets.front(), *std::move(outcome), tally_);
    return true;
  }

  // The batch fails before it is sent: a value of its last set could not
  // be converted.
  void Refuse(const Batch& batch, StatusRecord failure) {
    Count(batch);
    Fail(batch, std::move(failure), "ConstructPositionalQueryParams");
  }

 private:
  void Count(const Batch& batch) {
    processed_ += batch.sets.size();
    plan_.SetProcessed(processed_);
  }

  void Fail(const Batch& batch, StatusRecord failure, const char* step) {
    TW_LOG(ERROR) << "ActuallyProcessExecute::" << step << ":: "
                  << failure.message;
    const SQLULEN row = batch.sets.front() + 1;
    failure.row_number = static_cast<std::int32_t>(std::min<SQLULEN>(
        row, static_cast<SQLULEN>(std::numeric_limits<std::int32_t>::max())));
    for (SQLULEN set : batch.sets) plan_.SetStatus(set, SQL_PARAM_ERROR);
    // Beside batches that ran the execution reports "01S01"; the batch's
    // own record goes before it.
    if (tally_.any_success) statement_->execution_records.push_back(failure);
    tally_.any_error = true;
    tally_.last_error = std::move(failure);
  }

  StatementHandle* statement_;
  const ExecutionPlan& plan_;
  const ValuesInsert& insert_;
  const std::function<bool()>& cancelled_;
  ExecutionTally& tally_;
  SQLULEN processed_ = 0;
};

// The sets from `first` on are not run.
void MarkUnused(const ExecutionPlan& plan, SQLULEN first) {
  for (SQLULEN i = first; i < plan.set_count; ++i) {
    plan.SetStatus(i, SQL_PARAM_UNUSED);
  }
}

}  // namespace

std::optional<ValuesInsert> PlanInsertBatches(const ExecutionPlan& plan) {
  if (plan.set_count <= 1 || plan.parameters.empty()) return std::nullopt;
  if (!plan.statement_type.empty() && plan.statement_type != "INSERT") {
    return std::nullopt;
  }
  for (const tw::QueryParameter& p : plan.parameters) {
    if (!p.name.empty()) return std::nullopt;
  }
  std::optional<ValuesInsert> insert = ParseValuesInsert(plan.query);
  if (!insert || insert->markers != plan.parameters.size()) {
    return std::nullopt;
  }
  return insert;
}

StatusRecord RunInsertBatches(StatementHandle* statement,
                              const ExecutionPlan& plan,
                              const ValuesInsert& insert, bool from_param_data,
                              const std::function<bool()>& cancelled,
                              const InsertBatchLimits& limits,
                              ExecutionTally& tally) {
  if (!from_param_data && AnySetAtExecution(plan)) {
    TW_LOG(INFO) << "RunInsertBatches:: A parameter requires "
                    "data-at-execution.";
    return StatusRecord(
        odbc_internal::kSqlNeedDataState,
        "The bound param is set for SQL_DATA_AT_EXEC/SQL_LEN_DATA_AT_EXEC");
  }
  const std::size_t per_set = plan.parameters.size();
  const std::size_t sets_per_batch =
      std::max<std::size_t>(1, limits.max_parameters / per_set);
  const std::size_t base_bytes = kRequestBaseBytes + insert.head.size();
  const std::size_t tuple_bytes = insert.tuple.size() + 2;
  BatchRun run(statement, plan, insert, cancelled, tally);
  Batch batch;
  batch.Start(base_bytes);
  for (SQLULEN i = 0; i < plan.set_count; ++i) {
    if (plan.Ignored(i)) {
      plan.SetStatus(i, SQL_PARAM_UNUSED);
      continue;
    }
    std::vector<tw::QueryParameter> values = plan.parameters;
    StatusRecord built = ConstructPositionalQueryParams(
        *plan.apd, *plan.ipd, values, from_param_data, i);
    if (!built.IsEmpty()) {
      if (built.sql_state == odbc_internal::kSqlNeedDataState) return built;
      batch.Add(i, {}, 0);
      run.Refuse(batch, std::move(built));
      MarkUnused(plan, i + 1);
      return StatusRecord();
    }
    const std::size_t bytes = SetBytes(values, tuple_bytes);
    if (!batch.sets.empty() &&
        (batch.sets.size() >= sets_per_batch ||
         batch.bytes + bytes > limits.max_request_bytes)) {
      if (!run.Send(batch)) {
        MarkUnused(plan, i);
        return StatusRecord();
      }
      batch.Start(base_bytes);
    }
    batch.Add(i, std::move(values), bytes);
  }
  if (!batch.sets.empty()) run.Send(batch);
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
