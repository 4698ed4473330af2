// The retry cases every REST family's connection is tested with: scripted
// answers of a `FakeRestClient`, the retry policy to install (200 ms or
// 0 ms) and the outcome expected from one call. The backoff of these cases
// waits 1 to 5 ms, so no case sleeps more than a few milliseconds; the
// 200 ms policy bounds the number of attempts.
#ifndef KORVEL_TESTING_CLIENT_REST_RETRY_CASES_H
#define KORVEL_TESTING_CLIENT_REST_RETRY_CASES_H

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "cloud/status.h"
#include "testing/client/fake_rest_client.h"

namespace korvel {
namespace cloud {
namespace testing_util {

struct RestRetryCase {
  std::string name;
  std::vector<FakeRestAnswer> answers;
  std::chrono::milliseconds retry_duration;
  StatusCode code;             // kOk for success
  std::string message_prefix;  // of the final status
  std::string reason;          // "kvtool-cpp.retry.reason", "" for success
  std::size_t min_requests;
  std::size_t max_requests;
};

// `valid_body` is a body the family's reader accepts.
inline std::vector<RestRetryCase> RestRetryCases(
    std::string const& valid_body) {
  using std::chrono::milliseconds;
  auto http = [](int code, std::string body) {
    return FakeRestAnswer{code, {}, std::move(body), Status()};
  };
  auto transport = [](Status s) {
    FakeRestAnswer a;
    a.transport_error = std::move(s);
    return a;
  };
  // More 429 answers than a 200 ms policy with 1 ms waits can use.
  std::vector<FakeRestAnswer> throttled(400, http(429, ""));
  return {
      {"503 then 200",
       {http(503, ""), http(200, valid_body)},
       milliseconds(200),
       StatusCode::kOk,
       "",
       "",
       2,
       2},
      {"429 every time", throttled, milliseconds(200), StatusCode::kUnavailable,
       "Retry policy exhausted, with a last message of ",
       "retry-policy-exhausted", 2, 201},
      {"transport deadline",
       {transport(Status(StatusCode::kDeadlineExceeded, "too slow"))},
       milliseconds(200),
       StatusCode::kDeadlineExceeded,
       "Permanent error, with a last message of too slow",
       "permanent-error",
       1,
       1},
      {"401",
       {http(401, "")},
       milliseconds(200),
       StatusCode::kUnauthenticated,
       "Permanent error, with a last message of ",
       "permanent-error",
       1,
       1},
      {"403",
       {http(403, "")},
       milliseconds(200),
       StatusCode::kPermissionDenied,
       "Permanent error, with a last message of ",
       "permanent-error",
       1,
       1},
      {"404",
       {http(404, "")},
       milliseconds(200),
       StatusCode::kNotFound,
       "Permanent error, with a last message of ",
       "permanent-error",
       1,
       1},
      {"200 with a bad body",
       {http(200, "not json")},
       milliseconds(200),
       StatusCode::kInternal,
       "Permanent error, with a last message of Error parsing Json",
       "permanent-error",
       1,
       1},
      {"0 ms policy",
       {http(200, valid_body)},
       milliseconds(0),
       StatusCode::kDeadlineExceeded,
       "Retry policy exhausted before first request attempt",
       "retry-policy-exhausted",
       0,
       0},
  };
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_REST_RETRY_CASES_H
