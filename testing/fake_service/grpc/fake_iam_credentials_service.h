// Default handlers of the IAM credentials service for a `FakeGrpcServer`.
//
// GenerateAccessToken answers a fresh token text ("iam-token-1",
// "iam-token-2", ...) for calls whose "authorization" is "Bearer " + a base
// token the service accepts or a token it issued (so an impersonation may
// be based on another); other calls get UNAUTHENTICATED. The expiry is
// now + the configured lifetime, or absent when so configured. SignBlob
// answers the key id "fake-key" and the payload reversed as the signature.
// Every token request is remembered with the authorization it carried.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_IAM_CREDENTIALS_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_IAM_CREDENTIALS_SERVICE_H_

#include "korvel/iam/credentials/v1/iam_credentials.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

inline constexpr char kIamCredentialsService[] =
    "/korvel.iam.credentials.v1.IAMCredentials/";

class FakeIamCredentialsService {
 public:
  struct TokenRequest {
    korvel::iam::credentials::v1::GenerateAccessTokenRequest request;
    std::string authorization;
    std::string token;  // empty when refused
  };

  // Installs the handlers on `server`; `base_tokens` are the tokens of the
  // base credentials the service accepts.
  static std::shared_ptr<FakeIamCredentialsService> Install(
      FakeGrpcServer& server, std::set<std::string> base_tokens);
  // The same with a test of base tokens (thread-safe).
  static std::shared_ptr<FakeIamCredentialsService> Install(
      FakeGrpcServer& server, std::function<bool(std::string const&)> accept);

  // Tokens issued from now on expire this long after they are issued.
  void SetLifetime(std::chrono::seconds lifetime);
  // Tokens issued from now on carry no expiry time.
  void OmitExpireTime();

  std::vector<TokenRequest> TokenRequests() const;

 private:
  FakeGrpcReply GenerateAccessToken(FakeGrpcCall const& call);

  mutable std::mutex mu_;
  std::function<bool(std::string const&)> accept_;
  std::set<std::string> issued_tokens_;
  std::chrono::seconds lifetime_{3600};
  bool omit_expire_time_ = false;
  int issued_ = 0;
  std::vector<TokenRequest> requests_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_IAM_CREDENTIALS_SERVICE_H_
