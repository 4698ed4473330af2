#include "testing/fake_service/auth/aws_metadata.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "absl/strings/match.h"
#include "absl/strings/strip.h"

namespace korvel {
namespace cloud {
namespace testing_util {

void FakeAwsMetadata::RequireSessionToken(std::string token) {
  std::lock_guard<std::mutex> lk(mu_);
  session_token_ = std::move(token);
}

void FakeAwsMetadata::SetZone(std::string zone) {
  std::lock_guard<std::mutex> lk(mu_);
  zone_ = std::move(zone);
}

void FakeAwsMetadata::SetRole(std::string role) {
  std::lock_guard<std::mutex> lk(mu_);
  role_ = std::move(role);
}

void FakeAwsMetadata::SetCredentialsBody(std::string body) {
  std::lock_guard<std::mutex> lk(mu_);
  credentials_body_ = std::move(body);
}

std::string FakeAwsMetadata::CredentialsJson(
    std::string const& access_key_id, std::string const& secret_access_key,
    std::string const& token) {
  return nlohmann::json{{"Code", "Success"},
                        {"Type", "AWS-HMAC"},
                        {"AccessKeyId", access_key_id},
                        {"SecretAccessKey", secret_access_key},
                        {"Token", token}}
      .dump();
}

void FakeAwsMetadata::Mount(HttpTestServer& server) {
  server.Route("", "/latest/*",
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::vector<HttpTestRequest> FakeAwsMetadata::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

HttpTestResponse FakeAwsMetadata::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  requests_.push_back(request);
  if (request.path == kSessionTokenPath) {
    if (request.method != "PUT") return HttpTestResponse::Text(405, "PUT only");
    if (request.Header("x-aws-ec2-metadata-token-ttl-seconds").empty()) {
      return HttpTestResponse::Text(400, "missing session lifetime");
    }
    return HttpTestResponse::Text(200, session_token_);
  }
  if (request.method != "GET") return HttpTestResponse::Text(405, "GET only");
  if (!session_token_.empty() &&
      request.Header("x-aws-ec2-metadata-token") != session_token_) {
    return HttpTestResponse::Text(401, "missing or wrong session token");
  }
  absl::string_view path = request.path;
  if (path == kZonePath) return HttpTestResponse::Text(200, zone_);
  if (!absl::ConsumePrefix(&path, kRolesPath)) {
    return HttpTestResponse::Text(404, "not found");
  }
  if (path.empty() || path == "/") return HttpTestResponse::Text(200, role_);
  if (path == "/" + role_) {
    return HttpTestResponse::Json(200, credentials_body_);
  }
  return HttpTestResponse::Text(404, "no such role");
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
