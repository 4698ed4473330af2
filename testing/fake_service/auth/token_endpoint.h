// The OAuth2 token endpoint of the fake service, as routes that mount on an
// `HttpTestServer` (the standalone fake serves them at "/token").
//
// It checks the refresh-token grant (the four fields in order and the form
// content type) and the JWT-bearer grant (the assertion's signature with
// the account's public key, "aud", "iss", "scope" and "exp" = "iat" + 3600),
// answers as scripted, and records every request.
#ifndef KORVEL_TESTING_FAKE_SERVICE_AUTH_TOKEN_ENDPOINT_H
#define KORVEL_TESTING_FAKE_SERVICE_AUTH_TOKEN_ENDPOINT_H

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeTokenEndpoint {
 public:
  // What an accepted grant is answered with.
  enum class Answer {
    kValid,               // 200, a token for 3600 s
    kNoTokenType,         // 200 without "token_type"
    kExpiresInString,     // "expires_in": "3600"
    kExpiresInFraction,   // "expires_in": 3599.5
    kExpiresInHuge,       // "expires_in": 2^40
    kExpiresInNegative,   // "expires_in": -1
    kBadRequest,          // 400 with OAuth2 error details
    kBadGateway,          // 502 with an HTML page
  };

  struct UserAccount {
    std::string client_id;
    std::string client_secret;
    std::string refresh_token;
  };

  struct ServiceAccount {
    std::string client_email;  // the assertion's "iss"
    std::string public_key_pem;
    std::string audience;  // the token endpoint URL, the assertion's "aud"
    std::string scope;
  };

  struct Request {
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> form;
    // Empty when the grant was accepted, else why it was refused.
    std::string rejection;
  };

  FakeTokenEndpoint() = default;
  FakeTokenEndpoint(FakeTokenEndpoint const&) = delete;
  FakeTokenEndpoint& operator=(FakeTokenEndpoint const&) = delete;

  void AddUserAccount(UserAccount account);
  void AddServiceAccount(ServiceAccount account);
  // Applies to every later accepted grant.
  void SetAnswer(Answer answer);

  // Mounts the endpoint at POST `path`; the endpoint must outlive the server.
  void Mount(HttpTestServer& server, std::string const& path = "/token");
  HttpTestResponse Handle(HttpTestRequest const& request);

  std::vector<Request> Requests() const;
  // The token text of the n-th accepted grant (from 1).
  static std::string TokenText(int n);

 private:
  std::string CheckRefreshGrant(Request const& r) const;
  std::string CheckJwtBearerGrant(Request const& r) const;

  mutable std::mutex mu_;
  std::vector<UserAccount> users_;
  std::vector<ServiceAccount> service_accounts_;
  Answer answer_ = Answer::kValid;
  std::vector<Request> requests_;
  int issued_ = 0;
};

// Splits an "application/x-www-form-urlencoded" body into its pairs.
std::vector<std::pair<std::string, std::string>> DecodeFormBody(
    std::string const& body);

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_AUTH_TOKEN_ENDPOINT_H
