/*
 * Turns the answer to a posted query into a `CompletedJob`, either directly or by polling for the
 * first page of results. `WaitForJobCompletion` picks the road: a complete post goes through
 * `FromPost`, any other through `PollFirstPage`, which blocks the calling thread between requests.
 * The limits are read by the polling loop alone, against the client's clock, so a deadline has to
 * be made from that same clock. Failures come back as status records.
 */
#include "cloud/odbc/tw_driver/internal/statement/job_wait.h"

#include <thread>
#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// The answer's own statement type wins: with "SELECT" known and "INSERT" answered, the result says
// "INSERT". If both are empty the type stays empty, as this road never reads the job.
CompletedJob FromPost(tw::PostQueryResults answer,
                      const std::string& known_statement_type) {
  CompletedJob done;
  done.job_reference = answer.job_reference;
  done.statement_type = answer.statement_type.empty() ? known_statement_type
                                                      : answer.statement_type;
  done.schema = answer.schema;
  done.num_dml_affected_rows = answer.num_dml_affected_rows;
  done.page_token = answer.page_token;
  done.total_rows = answer.total_rows;
  // Moved last, because the fields above are read from `answer` and would be lost after the move.
  done.first_page = std::move(answer);
  return done;
}

// The first page of the job's results once the service says the job is
// complete.
StatusRecordOr<tw::GetQueryResults> PollFirstPage(const JobWaitTarget& target,
                                                  const JobWaitLimits& limits) {
  tw::GetQueryResultsRequest request;
  request.project_id = target.job.project_id;
  request.job_id = target.job.job_id;
  request.location = target.job.location;
  request.timeout = std::chrono::milliseconds(target.request_timeout_ms);
  internal::ExponentialBackoffPolicy backoff(kPagePollInitialDelay,
                                             kPagePollMaximumDelay, 2.0);
  auto clock = target.client->clock();
  // A client without a clock is timed by the real steady clock, so the loop below can call `Now()`
  // without a null check.
  if (!clock) clock = std::make_shared<internal::SteadyClock>();
  const auto& sleeper = target.client->sleeper();
  for (;;) {
    // The deadline is tested before the cancel, so when both hold the caller gets HYT00. Both
    // tests come before the request: a wait that starts out expired or cancelled sends nothing.
    if (limits.Expired(clock->Now())) {
      const auto message =
          absl::StrCat("The query timeout period of ", limits.timeout.count(),
                       "ms has expired");
      TW_LOG(ERROR) << "WaitForJobCompletion:: " << message;
      return StatusRecord(odbc_internal::SqlStateHYT00(), message);
    }
    if (limits.CancelRequested()) {
      TW_LOG(INFO) << "WaitForJobCompletion:: Operation canceled";
      return MakeCanceledRecord();
    }
    auto page = target.client->QueryResults(request, Options{});
    // A failed request ends the wait at once; this loop backs off only for jobs that are still
    // running.
    if (!page.ok()) {
      TW_LOG(ERROR) << "WaitForJobCompletion::QueryResults failed: "
                    << page.status().message();
      return odbc_tarnwell_client_interface::ConvertStatusToStatusRecord(
          page.status());
    }
    if (page->job_complete) return *std::move(page);
    // The delay is not cut to the time left. A deadline or cancel that falls within the sleep is
    // noticed when the loop comes round again.
    const auto delay = backoff.OnCompletion();
    if (sleeper) {
      sleeper(delay);
    } else {
      std::this_thread::sleep_for(delay);
    }
  }
}

}  // namespace

bool JobWaitLimits::CancelRequested() const {
  // Both sources are optional, and calling an empty `std::function` would throw, hence the test
  // before each use.
  return (cancel_flag != nullptr && cancel_flag->load()) ||
         (cancelled && cancelled());
}

JobWaitLimits MakeJobWaitLimits(internal::SteadyClock& clock,
                                std::chrono::milliseconds timeout,
                                const std::atomic<bool>* cancel_flag,
                                std::function<bool()> cancelled) {
  JobWaitLimits limits;
  limits.cancel_flag = cancel_flag;
  limits.cancelled = std::move(cancelled);
  if (timeout.count() > 0) {
    const auto now = clock.Now();
    // A time-out too long for the clock is no deadline.
    if (timeout < JobWaitLimits::TimePoint::max() - now) {
      limits.deadline = now + timeout;
    }
    limits.timeout = timeout;
  }
  return limits;
}

StatusRecordOr<CompletedJob> WaitForJobCompletion(
    const JobWaitTarget& target, tw::PostQueryResults posted,
    const std::string& known_statement_type, const JobWaitLimits& limits) {
  // Taken before the client and the limits are looked at, so a complete post succeeds even with a
  // null client or a passed deadline.
  if (posted.job_complete) {
    return FromPost(std::move(posted), known_statement_type);
  }
  if (!target.client) {
    return StatusRecord(
        odbc_internal::SqlStateHY000(),
        "Invalid or null TW Client within the connection handle");
  }
  auto page = PollFirstPage(target, limits);
  if (!page.ok()) return page.record_or_success();
  CompletedJob done;
  // The reference comes from the target, not from `posted`, so the caller must have set
  // `target.job` to the posted job.
  done.job_reference = target.job;
  done.statement_type = known_statement_type;
  done.schema = page->schema;
  done.num_dml_affected_rows = page->num_dml_affected_rows;
  done.page_token = page->page_token;
  done.total_rows = page->total_rows;
  done.first_page = *std::move(page);
  if (done.statement_type.empty()) {
    // A page of results names no statement type: the job does.
    auto job = target.client->GetJob(target.job.project_id, target.job.job_id,
                                     target.job.location, target.options);
    if (!job.ok()) {
      TW_LOG(ERROR) << "WaitForJobCompletion::GetJob:: "
                    << job.record_or_success().message;
      return job.record_or_success();
    }
    done.statement_type = job->statistics.job_query_stats.statement_type;
  }
  return done;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
