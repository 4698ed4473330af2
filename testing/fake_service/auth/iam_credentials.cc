#include "testing/fake_service/auth/iam_credentials.h"

#include <nlohmann/json.hpp>

#include "absl/strings/match.h"
#include "absl/strings/strip.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

HttpTestResponse Error(int status, std::string const& message) {
  nlohmann::json body{{"error", {{"code", status}, {"message", message}}}};
  return HttpTestResponse::Json(status, body.dump());
}

}  // namespace

void FakeIamCredentials::SetExpectedBearer(std::string token) {
  std::lock_guard<std::mutex> lk(mu_);
  bearer_ = std::move(token);
}

void FakeIamCredentials::SetExpectedBody(std::string body) {
  std::lock_guard<std::mutex> lk(mu_);
  body_ = std::move(body);
}

void FakeIamCredentials::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> lk(mu_);
  answer_ = answer;
}

void FakeIamCredentials::SetExpireTime(std::string rfc3339) {
  std::lock_guard<std::mutex> lk(mu_);
  expire_time_ = std::move(rfc3339);
}

void FakeIamCredentials::Mount(HttpTestServer& server) {
  server.Route("", "/v1/*",
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::vector<HttpTestRequest> FakeIamCredentials::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

std::string FakeIamCredentials::TokenText(std::string const& account, int n) {
  return "iam-token-" + std::to_string(n) + "-for-" + account;
}

HttpTestResponse FakeIamCredentials::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  requests_.push_back(request);
  if (request.Header("authorization") != "Bearer " + bearer_) {
    return Error(401, "bad bearer token");
  }
  absl::string_view path = request.path;
  if (request.method == "GET" && absl::EndsWith(path, "/allowedLocations")) {
    if (absl::StartsWith(path, "/v1/projects/-/serviceAccounts/") ||
        absl::StartsWith(path, "/v1/locations/global/workforcePools/") ||
        (absl::StartsWith(path, "/v1/projects/") &&
         absl::StrContains(path, "/locations/global/workloadIdentityPools/"))) {
      nlohmann::json body{{"locations", {"xx-east1", "xx-west2"}},
                          {"encodedLocations", "0x3"}};
      return HttpTestResponse::Json(200, body.dump());
    }
    return Error(404, "unknown principal kind");
  }
  if (request.method != "POST" ||
      !absl::ConsumePrefix(&path, "/v1/projects/-/serviceAccounts/") ||
      !absl::ConsumeSuffix(&path, ":generateAccessToken")) {
    return Error(404, "not found");
  }
  if (request.Header("content-type") != "application/json") {
    return Error(400, "expected a JSON body");
  }
  if (!body_.empty() && request.body != body_) {
    return Error(400, "unexpected body");
  }
  switch (answer_) {
    case Answer::kDenied:
      return Error(403, "caller may not impersonate " + std::string(path));
    case Answer::kBadExpireTime:
      return HttpTestResponse::Json(
          200, R"({"accessToken": "t", "expireTime": "tomorrow"})");
    case Answer::kNoExpireTime:
      return HttpTestResponse::Json(200, R"({"accessToken": "t"})");
    case Answer::kValid:
      break;
  }
  nlohmann::json body{{"accessToken", TokenText(std::string(path), ++issued_)},
                      {"expireTime", expire_time_}};
  return HttpTestResponse::Json(200, body.dump());
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
