// The KVSR token-exchange endpoint of the fake service, as a route that
// mounts on an `HttpTestServer`.
//
// It accepts a JSON body whose five members come in the order audience,
// grant_type, requested_token_type, subject_token, subject_token_type, with
// the exchange's fixed type names, and whose subject token is an ES256 JWT
// of a registered account: signature checked with the account's public key
// (EVP_DigestVerify), "kid", "iss" and "sub" naming the account, "aud" the
// endpoint URL and "exp" = "iat" + 3600. Requests are recorded.
#ifndef KORVEL_TESTING_FAKE_SERVICE_AUTH_KVSR_EXCHANGE_H
#define KORVEL_TESTING_FAKE_SERVICE_AUTH_KVSR_EXCHANGE_H

#include <mutex>
#include <string>
#include <vector>

#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeKvsrExchange {
 public:
  enum class Answer {
    kValid,                // 200 with all four members, 3600 s
    kNoIssuedTokenType,    // 200 without "issued_token_type"
    kUnauthorized,         // 401 with an OAuth2 error body
  };

  struct Account {
    std::string project;
    std::string name;
    std::string key_id;
    std::string public_key_pem;
    std::string audience;      // the body's "audience"
    std::string endpoint_url;  // the JWT's "aud"
  };

  struct Request {
    std::string content_type;
    std::string body;
    // Empty when the exchange was accepted, else why it was refused.
    std::string rejection;
  };

  FakeKvsrExchange() = default;
  FakeKvsrExchange(FakeKvsrExchange const&) = delete;
  FakeKvsrExchange& operator=(FakeKvsrExchange const&) = delete;

  void AddAccount(Account account);
  void SetAnswer(Answer answer);
  // Mounts the endpoint at POST `path`; the endpoint must outlive the server.
  void Mount(HttpTestServer& server, std::string const& path = "/kvsr/token");
  HttpTestResponse Handle(HttpTestRequest const& request);

  std::vector<Request> Requests() const;
  // The token text of the n-th accepted exchange (from 1).
  static std::string TokenText(int n);

 private:
  std::string Check(Request const& r) const;

  mutable std::mutex mu_;
  std::vector<Account> accounts_;
  Answer answer_ = Answer::kValid;
  std::vector<Request> requests_;
  int issued_ = 0;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_AUTH_KVSR_EXCHANGE_H
