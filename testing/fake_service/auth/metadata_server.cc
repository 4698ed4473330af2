#include "testing/fake_service/auth/metadata_server.h"

#include <nlohmann/json.hpp>

#include "absl/strings/match.h"
#include "absl/strings/str_join.h"
#include "absl/strings/strip.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

constexpr char kRoot[] = "/computeMetadata/v1/";
constexpr char kAccounts[] = "/computeMetadata/v1/instance/service-accounts/";

}  // namespace

void FakeMetadataServer::SetDefaultAccount(std::string email,
                                           std::vector<std::string> scopes,
                                           ScopesForm form) {
  std::lock_guard<std::mutex> lk(mu_);
  email_ = std::move(email);
  scopes_ = std::move(scopes);
  form_ = form;
}

void FakeMetadataServer::SetAccountInfoStatus(int status) {
  std::lock_guard<std::mutex> lk(mu_);
  account_info_status_ = status;
}

void FakeMetadataServer::SetProjectId(std::string project_id) {
  std::lock_guard<std::mutex> lk(mu_);
  project_id_ = std::move(project_id);
}

void FakeMetadataServer::SetUniverseDomain(UniverseDomainAnswer answer,
                                           std::string value) {
  std::lock_guard<std::mutex> lk(mu_);
  universe_domain_answer_ = answer;
  universe_domain_ = std::move(value);
}

void FakeMetadataServer::Mount(HttpTestServer& server) {
  server.Route("GET", std::string(kRoot) + "*",
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::string FakeMetadataServer::TokenText(std::string const& email) {
  return "metadata-token-for-" + email;
}

std::vector<HttpTestRequest> FakeMetadataServer::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

HttpTestResponse FakeMetadataServer::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  requests_.push_back(request);
  if (request.Header("metadata-flavor") != "Korvel") {
    return HttpTestResponse::Text(403, "missing metadata-flavor");
  }
  absl::string_view path = request.path;
  if (path == std::string(kRoot) + "project/project-id") {
    return HttpTestResponse::Text(200, project_id_);
  }
  if (path == std::string(kRoot) + "universe/universe-domain") {
    switch (universe_domain_answer_) {
      case UniverseDomainAnswer::kValue:
        return HttpTestResponse::Text(200, universe_domain_);
      case UniverseDomainAnswer::kNotFound:
        return HttpTestResponse::Text(404, "not found");
      case UniverseDomainAnswer::kDropped: {
        auto r = HttpTestResponse::Text(200, universe_domain_ + "-cut");
        r.drop_after_body_bytes = 0;
        return r;
      }
    }
  }
  if (!absl::ConsumePrefix(&path, kAccounts)) {
    return HttpTestResponse::Text(404, "not found");
  }
  auto const slash = path.find('/');
  if (slash == absl::string_view::npos) {
    return HttpTestResponse::Text(404, "not found");
  }
  auto const account = std::string(path.substr(0, slash));
  auto const rest = path.substr(slash);
  if (rest == "/token") {
    auto const email = account == "default" ? email_ : account;
    nlohmann::json body{{"access_token", TokenText(email)},
                        {"expires_in", 3600},
                        {"token_type", "Bearer"}};
    return HttpTestResponse::Json(200, body.dump());
  }
  if (rest == "/") {
    if (account_info_status_ != 0) {
      return HttpTestResponse::Text(account_info_status_, "scripted");
    }
    if (request.query != "recursive=true") {
      return HttpTestResponse::Text(400, "expected recursive=true");
    }
    nlohmann::json body = nlohmann::json::object();
    if (!email_.empty()) body["email"] = email_;
    if (form_ == ScopesForm::kString) {
      body["scopes"] = absl::StrJoin(scopes_, "\n") + "\n";
    } else {
      body["scopes"] = scopes_;
    }
    return HttpTestResponse::Json(200, body.dump());
  }
  return HttpTestResponse::Text(404, "not found");
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
