/*
 * Holds the retry and paging expectations as plain data, plus the check that compares a finished
 * retry call with its row. A test feeds a row's answers or pages to its stub, makes the call and
 * compares what it saw; for retry rows ExpectGrpcRetryOutcome does the comparing. Rows are filled
 * by position, so a change to the field order of the structs must be carried through the rows
 * here.
 */
#include "testing/client/grpc_connection_cases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace testing_util {

using ::std::chrono::milliseconds;
using ::testing::Contains;
using ::testing::Pair;
using ::testing::StartsWith;

namespace {
Status Unavailable() { return Status(StatusCode::kUnavailable, "try later"); }
Status UnavailableWithRetryInfo() {
  auto s = Unavailable();
  // An hour is far beyond the 60000 ms budget of the case that uses this status, so a retry loop
  // that honoured the delay could not finish within it.
  internal::SetRetryInfo(s, internal::RetryInfo(std::chrono::hours(1)));
  return s;
}
}  // namespace

std::vector<GrpcRetryCase> IdempotentGrpcRetryCases() {
  // With zero backoff, the number of attempts that fit in 20 ms depends on the machine, so the
  // upper bound of 1 << 30 (1073741824) is in effect no limit. With a budget of 0 the loop must
  // give up before it calls the stub, hence 0 attempts although an OK answer is ready.
  return {
      {"UNAVAILABLE twice then OK",
       milliseconds(60000),
       {Unavailable(), Unavailable(), Status()},
       3,
       3,
       StatusCode::kOk,
       "",
       "",
       ""},
      {"PERMISSION_DENIED once",
       milliseconds(60000),
       {Status(StatusCode::kPermissionDenied, "go away")},
       1,
       1,
       StatusCode::kPermissionDenied,
       "Permanent error, with a last message of go away",
       "permanent-error",
       ""},
      // A short budget met by UNAVAILABLE on every attempt.
      {"budget spent", milliseconds(20), {Unavailable()}, 1, 1 << 30,
       StatusCode::kUnavailable,
       "Retry policy exhausted, with a last message of try later",
       "retry-policy-exhausted", "false"},
      {"exhausted before the first attempt",
       milliseconds(0),
       {Status()},
       0,
       0,
       StatusCode::kDeadlineExceeded,
       "Retry policy exhausted before first request attempt",
       "retry-policy-exhausted",
       "true"},
      // Server retries stay off: the hour-long delay is not taken.
      {"a RetryInfo changes nothing",
       milliseconds(60000),
       {UnavailableWithRetryInfo(), Status()},
       2,
       2,
       StatusCode::kOk,
       "",
       "",
       ""},
  };
}

GrpcRetryCase NonIdempotentGrpcRetryCase() {
  return {"non-idempotent",
          milliseconds(60000),
          {Unavailable()},
          1,
          1,
          StatusCode::kUnavailable,
          "Error in non-idempotent operation: try later",
          "non-idempotent",
          ""};
}

void ExpectGrpcRetryOutcome(GrpcRetryCase const& c, int attempts,
                            Status const& result,
                            std::string const& location) {
  EXPECT_GE(attempts, c.min_attempts);
  EXPECT_LE(attempts, c.max_attempts);
  EXPECT_EQ(result.code(), c.code) << result;
  // A success row has no message or retry details to compare, so the checks below are for
  // failures.
  if (c.code == StatusCode::kOk) return;
  EXPECT_THAT(result.message(), StartsWith(c.message_prefix));
  auto const& metadata = result.error_info().metadata();
  EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
  EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.function", location)));
  if (!c.on_entry.empty()) {
    EXPECT_THAT(metadata,
                Contains(Pair("kvtool-cpp.retry.on-entry", c.on_entry)));
  }
}

std::vector<GrpcPagingCase> GrpcPagingCases(std::string const& operation) {
  Status const unavailable(StatusCode::kUnavailable, "try later");
  Status const denied(StatusCode::kPermissionDenied, "go away");
  // A request sends the token of the page before it, starting with "". In the retried row the
  // second request fails and its token is sent again, giving "", "t1", "t1". In the last row the
  // request for "t1" is answered with "t1" again: "b" is still walked, then kInternal ends a range
  // that would otherwise go round for ever.
  return {
      {"pages in order",
       {{{"a", "b"}, "t1", {}}, {{"c"}, "", {}}},
       {"a", "b", "c"},
       {},
       {"", "t1"},
       ""},
      {"an empty page with a token is followed in the same step",
       {{{}, "t1", {}}, {{"a", "b"}, "", {}}},
       {"a", "b"},
       {},
       {"", "t1"},
       ""},
      {"items then a failure",
       {{{"a"}, "t1", {}}, {{}, "", denied}},
       {"a"},
       {StatusCode::kPermissionDenied},
       {"", "t1"},
       "Permanent error, with a last message of go away"},
      {"a failed page is retried on its own budget",
       {{{"a"}, "t1", {}}, {{}, "", unavailable}, {{"b"}, "", {}}},
       {"a", "b"},
       {},
       {"", "t1", "t1"},
       ""},
      {"an empty first page", {{{}, "", {}}}, {}, {}, {""}, ""},
      {"a repeated token ends the range",
       {{{"a"}, "t1", {}}, {{"b"}, "t1", {}}},
       {"a", "b"},
       {StatusCode::kInternal},
       {"", "t1"},
       "Repeated page token in " + operation},
  };
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
