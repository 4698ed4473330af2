// The IAM credentials service of the fake service, as routes that mount on
// an `HttpTestServer`: generateAccessToken (checks the bearer token and the
// compact request body, answers "accessToken" and an RFC 3339 "expireTime"
// or a scripted error) and the three allowedLocations paths. Every request
// is recorded.
#ifndef KORVEL_TESTING_FAKE_SERVICE_AUTH_IAM_CREDENTIALS_H
#define KORVEL_TESTING_FAKE_SERVICE_AUTH_IAM_CREDENTIALS_H

#include <mutex>
#include <string>
#include <vector>

#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeIamCredentials {
 public:
  enum class Answer {
    kValid,           // 200 with a token that expires at `expire_time`
    kDenied,          // 403 with a JSON error body
    kBadExpireTime,   // 200, "expireTime" not a time stamp
    kNoExpireTime,    // 200 without "expireTime"
  };

  FakeIamCredentials() = default;
  FakeIamCredentials(FakeIamCredentials const&) = delete;
  FakeIamCredentials& operator=(FakeIamCredentials const&) = delete;

  // The bearer token every request must carry ("authorization: Bearer ...").
  void SetExpectedBearer(std::string token);
  // The exact body generateAccessToken must receive; empty accepts any.
  void SetExpectedBody(std::string body);
  void SetAnswer(Answer answer);
  void SetExpireTime(std::string rfc3339);

  // Mounts "/v1/*".
  void Mount(HttpTestServer& server);
  HttpTestResponse Handle(HttpTestRequest const& request);
  std::vector<HttpTestRequest> Requests() const;

  // The token issued for the n-th accepted call (from 1) for `account`.
  static std::string TokenText(std::string const& account, int n);

 private:
  mutable std::mutex mu_;
  std::string bearer_;
  std::string body_;
  Answer answer_ = Answer::kValid;
  std::string expire_time_ = "2030-01-02T03:04:05Z";
  std::vector<HttpTestRequest> requests_;
  int issued_ = 0;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_AUTH_IAM_CREDENTIALS_H
