// The retry and paging cases every retrying gRPC connection is tested with.
//
// Retry cases: the stub answers in order (the last answer repeats), the
// call runs under a limited-time policy of the case's budget and a zero
// backoff, and one call's outcome is checked: attempts, final code,
// message prefix and the retry details ("kvtool-cpp.retry.reason",
// "kvtool-cpp.retry.function" and, where the case names it,
// "kvtool-cpp.retry.on-entry").
//
// Paging cases: the pages a list call's stub answers (an element is a page
// of item ids and the next token, or a failure) and the items, errors and
// requests the walk of the range must show.
#ifndef KORVEL_TESTING_CLIENT_GRPC_CONNECTION_CASES_H
#define KORVEL_TESTING_CLIENT_GRPC_CONNECTION_CASES_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/backoff_policy.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace testing_util {

struct GrpcRetryCase {
  std::string name;
  std::chrono::milliseconds budget;
  std::vector<Status> answers;  // OK: the call succeeds; the last repeats
  int min_attempts;
  int max_attempts;
  StatusCode code;             // kOk for success
  std::string message_prefix;  // of the final status
  std::string reason;          // "" for success
  std::string on_entry;        // "" when not checked
};

// The cases of an idempotent operation.
std::vector<GrpcRetryCase> IdempotentGrpcRetryCases();
// The case of a non-idempotent operation: one UNAVAILABLE is final.
GrpcRetryCase NonIdempotentGrpcRetryCase();

// Checks one call's outcome against `c`; `location` is the operation's
// retry function name.
void ExpectGrpcRetryOutcome(GrpcRetryCase const& c, int attempts,
                            Status const& result, std::string const& location);

// Waits nothing, and counts how often it was asked.
class ZeroBackoffPolicy : public internal::BackoffPolicy {
 public:
  explicit ZeroBackoffPolicy(std::shared_ptr<int> waits = std::make_shared<int>())
      : waits_(std::move(waits)) {}
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    return std::make_unique<ZeroBackoffPolicy>(waits_);
  }
  std::chrono::milliseconds OnCompletion() override {
    ++*waits_;
    return std::chrono::milliseconds(0);
  }

 private:
  std::shared_ptr<int> waits_;
};

struct GrpcPage {
  std::vector<std::string> ids;  // the page's items
  std::string next_page_token;
  Status failure;  // not OK: the page load fails with it
};

struct GrpcPagingCase {
  std::string name;
  std::vector<GrpcPage> pages;
  std::vector<std::string> ids;            // walked items
  std::vector<StatusCode> errors;          // walked error elements
  std::vector<std::string> tokens_sent;    // page_token of every request
  std::string error_prefix;                // of the one error, if any
};

// `operation` names the list call (in the repeated-token error).
std::vector<GrpcPagingCase> GrpcPagingCases(std::string const& operation);

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_GRPC_CONNECTION_CASES_H
