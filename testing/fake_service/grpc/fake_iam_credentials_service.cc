#include "testing/fake_service/grpc/fake_iam_credentials_service.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace iamc = ::korvel::iam::credentials::v1;

std::shared_ptr<FakeIamCredentialsService> FakeIamCredentialsService::Install(
    FakeGrpcServer& server, std::set<std::string> base_tokens) {
  return Install(server, [tokens = std::move(base_tokens)](
                             std::string const& t) { return tokens.count(t) != 0; });
}

std::shared_ptr<FakeIamCredentialsService> FakeIamCredentialsService::Install(
    FakeGrpcServer& server, std::function<bool(std::string const&)> accept) {
  auto self = std::make_shared<FakeIamCredentialsService>();
  self->accept_ = std::move(accept);
  std::string const s = kIamCredentialsService;
  server.SetHandler(s + "GenerateAccessToken", [self](FakeGrpcCall const& c) {
    return self->GenerateAccessToken(c);
  });
  server.SetHandler(s + "SignBlob", [](FakeGrpcCall const& call) {
    auto r = call.RequestAs<iamc::SignBlobRequest>();
    iamc::SignBlobResponse response;
    response.set_key_id("fake-key");
    std::string blob = r.payload();
    std::reverse(blob.begin(), blob.end());
    response.set_signed_blob(std::move(blob));
    return FakeGrpcReply::Response(response);
  });
  return self;
}

void FakeIamCredentialsService::SetLifetime(std::chrono::seconds lifetime) {
  std::lock_guard<std::mutex> lk(mu_);
  lifetime_ = lifetime;
}

void FakeIamCredentialsService::OmitExpireTime() {
  std::lock_guard<std::mutex> lk(mu_);
  omit_expire_time_ = true;
}

std::vector<FakeIamCredentialsService::TokenRequest>
FakeIamCredentialsService::TokenRequests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

FakeGrpcReply FakeIamCredentialsService::GenerateAccessToken(
    FakeGrpcCall const& call) {
  TokenRequest record;
  record.request = call.RequestAs<iamc::GenerateAccessTokenRequest>();
  record.authorization = call.Header("authorization");
  std::string const bearer = "Bearer ";
  std::lock_guard<std::mutex> lk(mu_);
  auto const presented = record.authorization.rfind(bearer, 0) == 0
                             ? record.authorization.substr(bearer.size())
                             : std::string();
  if (presented.empty() ||
      (issued_tokens_.count(presented) == 0 && !accept_(presented))) {
    requests_.push_back(std::move(record));
    return FakeGrpcReply::Error(grpc::StatusCode::UNAUTHENTICATED,
                                "the caller's token is not accepted");
  }
  iamc::GenerateAccessTokenResponse response;
  record.token = "iam-token-" + std::to_string(++issued_);
  issued_tokens_.insert(record.token);
  response.set_access_token(record.token);
  if (!omit_expire_time_) {
    auto const expiry = std::chrono::system_clock::now() + lifetime_;
    response.mutable_expire_time()->set_seconds(
        std::chrono::duration_cast<std::chrono::seconds>(
            expiry.time_since_epoch())
            .count());
  }
  requests_.push_back(std::move(record));
  return FakeGrpcReply::Response(response);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
