// The token exchange of the fake service (an RFC 8693 grant on the token
// endpoint) and a subject-token server, as routes that mount on an
// `HttpTestServer`. Both record their requests.
//
// The exchange checks the form fields in order (grant type, requested
// token type, scope, audience, subject token type, subject token, and the
// optional "options") and the expected subject token; it answers a Bearer
// access token or a scripted answer. The subject-token server answers the
// token as text or as JSON, checks a required header, or refuses with 403.
#ifndef KORVEL_TESTING_FAKE_SERVICE_AUTH_TOKEN_EXCHANGE_H
#define KORVEL_TESTING_FAKE_SERVICE_AUTH_TOKEN_EXCHANGE_H

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeTokenExchange {
 public:
  enum class Answer {
    kValid,          // 200, Bearer access token for 3600 s
    kLowerBearer,    // "token_type": "bearer"
    kNoExpiresIn,    // no "expires_in"
    kFractionalExpiresIn,
    kDenied,         // 400 with OAuth2 error details
  };
  struct Request {
    std::vector<std::pair<std::string, std::string>> form;
    // Empty when accepted, else why it was refused.
    std::string rejection;
  };

  FakeTokenExchange() = default;
  FakeTokenExchange(FakeTokenExchange const&) = delete;
  FakeTokenExchange& operator=(FakeTokenExchange const&) = delete;

  void Expect(std::string audience, std::string subject_token_type,
              std::string subject_token,
              std::optional<std::string> options = std::nullopt);
  // Subject tokens that change with every call (a signed request) are
  // checked by their beginning only.
  void ExpectSubjectTokenPrefix(std::string prefix);
  void SetAnswer(Answer answer);

  // Mounts POST `path`.
  void Mount(HttpTestServer& server, std::string const& path = "/v1/token");
  HttpTestResponse Handle(HttpTestRequest const& request);
  std::vector<Request> Requests() const;

  static std::string TokenText(int n);

 private:
  mutable std::mutex mu_;
  std::string audience_;
  std::string subject_token_type_;
  std::string subject_token_;
  std::optional<std::string> options_;
  bool subject_token_is_prefix_ = false;
  Answer answer_ = Answer::kValid;
  std::vector<Request> requests_;
  int issued_ = 0;
};

class FakeSubjectTokenServer {
 public:
  enum class Form { kText, kJson, kForbidden };

  FakeSubjectTokenServer() = default;
  FakeSubjectTokenServer(FakeSubjectTokenServer const&) = delete;
  FakeSubjectTokenServer& operator=(FakeSubjectTokenServer const&) = delete;

  // Answers `token` (as JSON under "id_token" for kJson).
  void Set(Form form, std::string token);
  // A header every request must carry (else 401).
  void RequireHeader(std::string name, std::string value);

  // Mounts GET `path`.
  void Mount(HttpTestServer& server, std::string const& path = "/subject");
  HttpTestResponse Handle(HttpTestRequest const& request);
  std::vector<HttpTestRequest> Requests() const;

 private:
  mutable std::mutex mu_;
  Form form_ = Form::kText;
  std::string token_;
  std::string header_name_;
  std::string header_value_;
  std::vector<HttpTestRequest> requests_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_AUTH_TOKEN_EXCHANGE_H
