// A stand-in for the service client in tests of the code that calls it.
//
// Each operation answers from its own queue of scripted answers (a value or
// a failure record), then, when the queue is empty, from its handler (which
// may hold the call, for instance on a latch); with neither it fails with
// HY000 "FakeTWClient: nothing scripted for <Operation>". Every call is
// recorded with its arguments and the `MaxRetriesOption` it carried. Safe
// to use from several threads.
//
//   FakeTWClient fake;
//   fake.list_all_tables().Queue(std::vector<tw::ListFormatTable>{...});
//   ... code under test calls fake.ListAllTables(...) ...
//   EXPECT_EQ(fake.calls()[0].operation, "ListAllTables");
#ifndef TW_TESTING_DRIVER_FAKE_TW_CLIENT_H_
#define TW_TESTING_DRIVER_FAKE_TW_CLIENT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

struct FakeTWCall {
  std::string operation;
  std::vector<std::string> arguments;  // as texts, in call order
  std::int32_t max_retries = 0;        // the call's MaxRetriesOption
  // Query and PostQuery: the request's parameter mode and its parameters as
  // "name=TYPE:value" texts, in request order.
  std::string parameter_mode;
  std::vector<std::string> parameters;
};

namespace fake_tw_client_internal {
template <typename Result>
Result Unscripted(const std::string& operation);
}  // namespace fake_tw_client_internal

// The script of one operation; `Result` is a `RecordOr` or, for
// `QueryResults`, a `StatusOr`.
template <typename ResultType>
class FakeTWScriptOf {
 public:
  using Result = ResultType;
  using Handler = std::function<Result(const FakeTWCall&)>;

  explicit FakeTWScriptOf(std::string operation)
      : operation_(std::move(operation)) {}

  FakeTWScriptOf& Queue(Result answer) {
    std::lock_guard<std::mutex> lock(mu_);
    answers_.push_back(std::make_shared<const Result>(std::move(answer)));
    return *this;
  }
  FakeTWScriptOf& SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(mu_);
    handler_ = std::move(handler);
    return *this;
  }

  // The next answer; the handler runs without the lock held.
  Result Next(const FakeTWCall& call) {
    Handler handler;
    std::shared_ptr<const Result> answer;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      } else {
        handler = handler_;
      }
    }
    if (answer) return *answer;
    if (handler) return handler(call);
    return fake_tw_client_internal::Unscripted<Result>(operation_);
  }

 private:
  const std::string operation_;
  std::mutex mu_;
  std::deque<std::shared_ptr<const Result>> answers_;
  Handler handler_;
};

template <typename T>
using FakeTWScript = FakeTWScriptOf<ci::RecordOr<T>>;

namespace fake_tw_client_internal {
template <typename Result>
Result Unscripted(const std::string& operation) {
  return Result(odbc_internal::StatusRecord(
      "HY000", "FakeTWClient: nothing scripted for " + operation));
}
template <>
inline StatusOr<tw::GetQueryResults> Unscripted(const std::string& operation) {
  return Status(StatusCode::kUnknown,
                "FakeTWClient: nothing scripted for " + operation);
}
}  // namespace fake_tw_client_internal

class FakeTWClient : public ci::ODBCTWClient {
 public:
  explicit FakeTWClient(ci::Sleeper sleeper = {},
                        std::shared_ptr<internal::SteadyClock> clock = {})
      : ODBCTWClient(std::move(sleeper), std::move(clock)) {}

  ci::RecordOr<std::vector<tw::ListFormatDataset>> FilterDatasets(
      const std::string& project_id, const ci::DatasetFilter& filter,
      Options options) override;
  ci::RecordOr<tw::Table> GetTable(
      const std::string& project_id, const std::string& dataset_id,
      const std::string& table_id,
      const std::vector<std::string>& selected_fields,
      const tw::TableMetadataView& view, Options options) override;
  ci::RecordOr<std::vector<tw::ListFormatTable>> ListAllTables(
      const std::string& project_id, const std::string& dataset_id,
      Options options) override;
  ci::RecordOr<std::vector<tw::Project>> ListAllProjects(
      Options options) override;
  ci::RecordOr<AccessToken> GetOAuth2Token() override;
  ci::RecordOr<tw::PostQueryResults> Query(const std::string& project_id,
                                           const tw::QueryRequest& request,
                                           Options options) override;
  ci::RecordOr<tw::PostQueryResults> PostQuery(
      const tw::PostQueryRequest& request, Options options) override;
  ci::RecordOr<tw::Job> InsertJob(const std::string& project_id,
                                  const tw::Job& job, Options options) override;
  ci::RecordOr<tw::Job> GetJob(const std::string& project_id,
                               const std::string& job_id,
                               const std::string& location,
                               Options options) override;
  ci::RecordOr<tw::Job> CancelJob(const std::string& project_id,
                                  const std::string& job_id,
                                  const std::string& location,
                                  Options options) override;
  ci::RecordOr<std::vector<tw::ListFormatJob>> ListAllJobs(
      const std::string& project_id, const std::string& parent_job_id,
      Options options) override;
  StatusOr<tw::GetQueryResults> QueryResults(
      const tw::GetQueryResultsRequest& request, Options options) override;
  // Arguments: project, job, location, time-out; the handler can call
  // `cancelled` through `last_cancelled()`.
  ci::RecordOr<tw::GetQueryResults> GetAllQueryResults(
      const std::string& project_id, const std::string& job_id,
      const std::string& location, std::int64_t timeout_ms, Options options,
      std::function<bool()> cancelled = {}) override;

  FakeTWScript<tw::PostQueryResults>& query() { return query_; }
  FakeTWScript<tw::PostQueryResults>& post_query() { return post_query_; }
  FakeTWScript<tw::Job>& insert_job() { return insert_job_; }
  FakeTWScript<tw::Job>& get_job() { return get_job_; }
  FakeTWScript<tw::Job>& cancel_job() { return cancel_job_; }
  FakeTWScript<std::vector<tw::ListFormatJob>>& list_all_jobs() {
    return list_all_jobs_;
  }
  FakeTWScriptOf<StatusOr<tw::GetQueryResults>>& query_results() {
    return query_results_;
  }
  FakeTWScript<tw::GetQueryResults>& get_all_query_results() {
    return get_all_query_results_;
  }
  // The `cancelled` argument of the latest GetAllQueryResults call.
  std::function<bool()> last_cancelled() const;

  FakeTWScript<std::vector<tw::ListFormatDataset>>& filter_datasets() {
    return filter_datasets_;
  }
  FakeTWScript<tw::Table>& get_table() { return get_table_; }
  FakeTWScript<std::vector<tw::ListFormatTable>>& list_all_tables() {
    return list_all_tables_;
  }
  FakeTWScript<std::vector<tw::Project>>& list_all_projects() {
    return list_all_projects_;
  }
  FakeTWScript<AccessToken>& get_oauth2_token() { return get_oauth2_token_; }

  std::vector<FakeTWCall> calls() const;
  // The whole request of every PostQuery call, in call order.
  std::vector<tw::PostQueryRequest> posted() const;
  // The whole job of every InsertJob call, in call order.
  std::vector<tw::Job> inserted() const;

 private:
  FakeTWCall Record(std::string operation, std::vector<std::string> arguments,
                    const Options& options,
                    const tw::QueryRequest* request = nullptr);

  mutable std::mutex mu_;
  std::vector<FakeTWCall> calls_;
  FakeTWScript<std::vector<tw::ListFormatDataset>> filter_datasets_{
      "FilterDatasets"};
  FakeTWScript<tw::Table> get_table_{"GetTable"};
  FakeTWScript<std::vector<tw::ListFormatTable>> list_all_tables_{
      "ListAllTables"};
  FakeTWScript<std::vector<tw::Project>> list_all_projects_{"ListAllProjects"};
  FakeTWScript<AccessToken> get_oauth2_token_{"GetOAuth2Token"};
  FakeTWScript<tw::PostQueryResults> query_{"Query"};
  FakeTWScript<tw::PostQueryResults> post_query_{"PostQuery"};
  FakeTWScript<tw::Job> insert_job_{"InsertJob"};
  FakeTWScript<tw::Job> get_job_{"GetJob"};
  FakeTWScript<tw::Job> cancel_job_{"CancelJob"};
  FakeTWScript<std::vector<tw::ListFormatJob>> list_all_jobs_{"ListAllJobs"};
  FakeTWScriptOf<StatusOr<tw::GetQueryResults>> query_results_{
      "QueryResults"};
  FakeTWScript<tw::GetQueryResults> get_all_query_results_{
      "GetAllQueryResults"};
  std::function<bool()> last_cancelled_;  // guarded by mu_
  std::vector<tw::PostQueryRequest> posted_;  // guarded by mu_
  std::vector<tw::Job> inserted_;             // guarded by mu_
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_FAKE_TW_CLIENT_H_
