// The instance metadata server of the fake service, as routes that mount on
// an `HttpTestServer`.
//
// Every request must carry "metadata-flavor: Korvel" (else 403). It answers
// tokens per service-account e-mail, the account information (scopes as a
// string or an array, with or without the e-mail), the project id and the
// universe domain (200, 404 or a dropped connection), and records every
// request.
#ifndef KORVEL_TESTING_FAKE_SERVICE_AUTH_METADATA_SERVER_H
#define KORVEL_TESTING_FAKE_SERVICE_AUTH_METADATA_SERVER_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeMetadataServer {
 public:
  enum class ScopesForm { kString, kArray };
  enum class UniverseDomainAnswer { kValue, kNotFound, kDropped };

  FakeMetadataServer() = default;
  FakeMetadataServer(FakeMetadataServer const&) = delete;
  FakeMetadataServer& operator=(FakeMetadataServer const&) = delete;

  // The account behind "default"; an empty e-mail leaves "email" out of
  // the account information.
  void SetDefaultAccount(std::string email, std::vector<std::string> scopes,
                         ScopesForm form = ScopesForm::kString);
  // Answers the account information with this status instead (0: normal).
  void SetAccountInfoStatus(int status);
  void SetProjectId(std::string project_id);
  void SetUniverseDomain(UniverseDomainAnswer answer, std::string value = "");

  // Mounts the routes under "/computeMetadata/v1/".
  void Mount(HttpTestServer& server);
  HttpTestResponse Handle(HttpTestRequest const& request);

  std::vector<HttpTestRequest> Requests() const;
  // The token text issued for `email` (the default account's e-mail and
  // "default" get the same).
  static std::string TokenText(std::string const& email);

 private:
  mutable std::mutex mu_;
  std::string email_;
  std::vector<std::string> scopes_;
  ScopesForm form_ = ScopesForm::kString;
  int account_info_status_ = 0;
  std::string project_id_ = "fake-project";
  UniverseDomainAnswer universe_domain_answer_ = UniverseDomainAnswer::kValue;
  std::string universe_domain_ = "korvel.cloud";
  std::vector<HttpTestRequest> requests_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_AUTH_METADATA_SERVER_H
