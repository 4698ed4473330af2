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
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"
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

// One set of a batch: its index and its values.
struct PendingSet {
  SQLULEN index = 0;
  std::vector<tw::QueryParameter> values;
};

// The sets of one batch and their size, in order.
struct Batch {
  std::vector<PendingSet> sets;
  std::size_t bytes = 0;

  void Start(std::size_t base_bytes) {
    sets.clear();
    bytes = base_bytes;
  }
  void Add(SQLULEN set, std::vector<tw::QueryParameter> values,
           std::size_t set_bytes) {
    sets.push_back(PendingSet{set, std::move(values)});
    bytes += set_bytes;
  }
};

// Sends the batches of one execution and keeps their tally. A batch the
// service refuses for its values stores nothing, so it is sent again in
// halves, and halves of those, down to single sets: every set that runs
// alone is stored, and only the sets refused alone fail.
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

  // Sends the batch, splitting it when refused. False once the execution
  // stops (a cancel, or the service ended the transaction).
  bool Send(const Batch& batch) {
    const std::vector<PendingSet>& sets = batch.sets;
    std::optional<StatusRecord> failure = Post(sets, 0, sets.size());
    if (failure) Split(sets, 0, sets.size(), std::move(*failure));
    return !tally_.stopped;
  }

  // A set whose values could not be converted fails alone.
  void Refuse(SQLULEN set, StatusRecord failure) {
    TW_LOG(ERROR) << "ActuallyProcessExecute::"
                     "ConstructPositionalQueryParams:: "
                  << failure.message;
    RecordSetFailure(plan_, set, std::move(failure), tally_);
    Count(1);
  }

  std::size_t requests() const { return requests_; }

 private:
  // Sends sets [begin, end) as one INSERT; the failure when it is refused
  // (recorded already when it stops the execution).
  std::optional<StatusRecord> Post(const std::vector<PendingSet>& sets,
                                   std::size_t begin, std::size_t end) {
    tw::PostQueryRequest request = ConstructPostQueryRequest(
        *statement_->connection, RepeatValuesTuple(insert_, end - begin),
        plan_.timeout_seconds, plan_.location);
    request.query_request.max_results = plan_.first_page_rows;
    request.query_request.parameter_mode = "POSITIONAL";
    std::vector<tw::QueryParameter>& parameters =
        request.query_request.query_parameters;
    parameters.reserve((end - begin) * plan_.parameters.size());
    std::vector<SQLULEN> indexes;
    indexes.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      parameters.insert(parameters.end(), sets[i].values.begin(),
                        sets[i].values.end());
      indexes.push_back(sets[i].index);
    }
    request.query_request.request_id = MakeBatchRequestId(indexes.front());
    // Complete as sent, so the call sends it without copying its values.
    request.json_keys_to_omit =
        odbc_tarnwell_client_interface::GetQueryRequestKeysToRemove(
            request.query_request);
    statement_->query_request = RequestKeptByStatement(request);
    const JobWaitLimits limits = MakeStatementWaitLimits(
        *statement_, request.query_request.timeout, cancelled_);
    ++requests_;
    auto outcome =
        RunQuery(statement_, request, plan_.statement_type, limits);
    if (outcome.ok()) {
      RecordSetsSuccess(plan_, indexes, *std::move(outcome), tally_);
      Count(indexes.size());
      return std::nullopt;
    }
    StatusRecord failure = outcome.record_or_success();
    TW_LOG(ERROR) << "ActuallyProcessExecute::RunQuery:: " << failure.message;
    if (failure.sql_state == "HY008") {
      FailAll(sets, begin, end, failure);
      tally_.stopped = true;
    } else if (plan_.in_transaction && IsRefusedStatement(failure)) {
      EndTransaction(statement_->connection, plan_, indexes.front(),
                     failure, tally_);
      Count(end - begin);
    }
    return failure;
  }

  // Sets [begin, end), refused together with `failure`, go again in
  // halves. A half that runs means the other holds the refused set: it is
  // split at once, without sending it whole.
  void Split(const std::vector<PendingSet>& sets, std::size_t begin,
             std::size_t end, StatusRecord failure) {
    if (tally_.stopped) return;
    if (end - begin == 1 || !MaySucceedInParts(failure)) {
      FailAll(sets, begin, end, failure);
      return;
    }
    const std::size_t middle = begin + (end - begin) / 2;
    std::optional<StatusRecord> left = Post(sets, begin, middle);
    if (tally_.stopped) return;
    if (left) {
      Split(sets, begin, middle, std::move(*left));
      if (tally_.stopped) return;
    } else if (end - middle > 1) {
      Split(sets, middle, end, std::move(failure));
      return;
    }
    std::optional<StatusRecord> right = Post(sets, middle, end);
    if (right) Split(sets, middle, end, std::move(*right));
  }

  void FailAll(const std::vector<PendingSet>& sets, std::size_t begin,
               std::size_t end, const StatusRecord& failure) {
    for (std::size_t i = begin; i < end; ++i) {
      RecordSetFailure(plan_, sets[i].index, failure, tally_);
    }
    Count(end - begin);
  }

  void Count(std::size_t sets) {
    processed_ += sets;
    plan_.SetProcessed(processed_);
  }

  StatementHandle* statement_;
  const ExecutionPlan& plan_;
  const ValuesInsert& insert_;
  const std::function<bool()>& cancelled_;
  ExecutionTally& tally_;
  SQLULEN processed_ = 0;
  std::size_t requests_ = 0;
};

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
  const CollectedValues* collected =
      from_param_data ? &statement->data_at_exec_values : nullptr;
  const std::size_t per_set = plan.parameters.size();
  const std::size_t sets_per_batch =
      std::max<std::size_t>(1, limits.max_parameters / per_set);
  const std::size_t base_bytes = kRequestBaseBytes + insert.head.size();
  const std::size_t tuple_bytes = insert.tuple.size() + 2;
  BatchRun run(statement, plan, insert, cancelled, tally);
  Batch batch;
  batch.Start(base_bytes);
  for (SQLULEN i = 0; i < plan.set_count; ++i) {
    if (plan.Ignored(i)) continue;
    std::vector<tw::QueryParameter> values = plan.parameters;
    StatusRecord built = ConstructPositionalQueryParams(
        *plan.apd, *plan.ipd, values, from_param_data, i, collected);
    if (!built.IsEmpty()) {
      if (built.sql_state == odbc_internal::kSqlNeedDataState) return built;
      run.Refuse(i, std::move(built));
      continue;
    }
    const std::size_t bytes = SetBytes(values, tuple_bytes);
    if (!batch.sets.empty() &&
        (batch.sets.size() >= sets_per_batch ||
         batch.bytes + bytes > limits.max_request_bytes)) {
      // Sets after a stop keep SQL_PARAM_UNUSED (or the error the end of
      // the transaction gave them).
      if (!run.Send(batch)) break;
      batch.Start(base_bytes);
    }
    batch.Add(i, std::move(values), bytes);
  }
  if (!tally.stopped && !batch.sets.empty()) run.Send(batch);
  TW_LOG(INFO) << "RunInsertBatches:: " << run.requests()
               << " requests for " << plan.set_count << " parameter sets";
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
