#include "testing/fake_service/auth/kvsr_exchange.h"

#include <nlohmann/json.hpp>

#include "absl/strings/str_split.h"
#include "cloud/internal/base64_transforms.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

std::string Text(nlohmann::ordered_json const& j, char const* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::string();
  return it->get<std::string>();
}

bool DecodePart(std::string const& part, std::string& out) {
  auto bytes = internal::UrlsafeBase64Decode(part);
  if (!bytes) return false;
  out.assign(bytes->begin(), bytes->end());
  return true;
}

}  // namespace

void FakeKvsrExchange::AddAccount(Account account) {
  std::lock_guard<std::mutex> lk(mu_);
  accounts_.push_back(std::move(account));
}

void FakeKvsrExchange::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> lk(mu_);
  answer_ = answer;
}

void FakeKvsrExchange::Mount(HttpTestServer& server, std::string const& path) {
  server.Route("POST", path,
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::string FakeKvsrExchange::TokenText(int n) {
  return "kvsr-access-token-" + std::to_string(n);
}

std::vector<FakeKvsrExchange::Request> FakeKvsrExchange::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

std::string FakeKvsrExchange::Check(Request const& r) const {
  if (r.content_type != "application/json") return "bad content type";
  auto const body = nlohmann::ordered_json::parse(r.body, nullptr, false);
  if (!body.is_object()) return "not a JSON object";
  std::vector<std::string> keys;
  for (auto const& kv : body.items()) keys.push_back(kv.key());
  if (keys != std::vector<std::string>{"audience", "grant_type",
                                       "requested_token_type", "subject_token",
                                       "subject_token_type"}) {
    return "bad member order";
  }
  if (Text(body, "grant_type") !=
          "urn:ietf:params:oauth:token-type:token-exchange" ||
      Text(body, "requested_token_type") !=
          "urn:ietf:params:oauth:token-type:access_token" ||
      Text(body, "subject_token_type") !=
          "urn:k8s:params:oauth:token-type:serviceaccount") {
    return "bad type names";
  }
  std::vector<std::string> parts =
      absl::StrSplit(Text(body, "subject_token"), '.');
  if (parts.size() != 3) return "subject token is not a JWT";
  std::string header_text;
  std::string claims_text;
  std::string signature;
  if (!DecodePart(parts[0], header_text) || !DecodePart(parts[1], claims_text) ||
      !DecodePart(parts[2], signature)) {
    return "bad base64";
  }
  auto const header = nlohmann::ordered_json::parse(header_text, nullptr, false);
  auto const claims = nlohmann::ordered_json::parse(claims_text, nullptr, false);
  if (!header.is_object() || !claims.is_object()) return "bad JWT parts";
  if (Text(header, "alg") != "ES256" || Text(header, "typ") != "JWT") {
    return "bad JWT header";
  }
  for (auto const& a : accounts_) {
    auto const subject = "system:serviceaccount:" + a.project + ":" + a.name;
    if (Text(claims, "iss") != subject) continue;
    if (Text(header, "kid") != a.key_id) return "bad key id";
    if (!VerifySha256Signature(a.public_key_pem, parts[0] + "." + parts[1],
                               signature)) {
      return "bad signature";
    }
    if (Text(claims, "sub") != subject) return "bad subject";
    if (Text(claims, "aud") != a.endpoint_url) return "bad JWT audience";
    if (Text(body, "audience") != a.audience) return "bad audience";
    auto const iat = claims.find("iat");
    auto const exp = claims.find("exp");
    if (iat == claims.end() || exp == claims.end() ||
        !iat->is_number_integer() || !exp->is_number_integer() ||
        exp->get<std::int64_t>() != iat->get<std::int64_t>() + 3600) {
      return "bad lifetime";
    }
    return std::string();
  }
  return "unknown account";
}

HttpTestResponse FakeKvsrExchange::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  Request r{request.Header("content-type"), request.body, {}};
  r.rejection = Check(r);
  requests_.push_back(r);
  if (!r.rejection.empty()) {
    nlohmann::json body = {{"error", "invalid_request"},
                           {"error_description", r.rejection}};
    return HttpTestResponse::Json(400, body.dump());
  }
  if (answer_ == Answer::kUnauthorized) {
    return HttpTestResponse::Json(
        401, R"({"error":"unauthorized_client","error_description":"no"})");
  }
  nlohmann::json answer = {{"access_token", TokenText(++issued_)},
                           {"expires_in", 3600},
                           {"token_type", "Bearer"}};
  if (answer_ == Answer::kValid) {
    answer["issued_token_type"] = "urn:ietf:params:oauth:token-type:access_token";
  }
  return HttpTestResponse::Json(200, answer.dump());
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
