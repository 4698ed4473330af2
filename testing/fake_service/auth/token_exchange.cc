/*
 * Plays two servers for tests of a token exchange: one hands out a subject token, the other takes
 * a form that holds one and answers an access token. For the exchange, Expect stores the wanted
 * values, and Handle compares each form with them, logs it and then answers. The subject-token
 * server logs the request, checks the required header and answers in the chosen form. Each class
 * guards its settings and its log with its own mutex.
 */
#include "testing/fake_service/auth/token_exchange.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "testing/fake_service/auth/token_endpoint.h"

namespace korvel {
namespace cloud {
namespace testing_util {

void FakeTokenExchange::Expect(std::string audience,
                               std::string subject_token_type,
                               std::string subject_token,
                               std::optional<std::string> options) {
  std::lock_guard<std::mutex> lk(mu_);
  audience_ = std::move(audience);
  subject_token_type_ = std::move(subject_token_type);
  subject_token_ = std::move(subject_token);
  // Goes back to an exact match, so ExpectSubjectTokenPrefix has to come after Expect; the other
  // way round, its prefix is lost.
  subject_token_is_prefix_ = false;
  options_ = std::move(options);
}

void FakeTokenExchange::ExpectSubjectTokenPrefix(std::string prefix) {
  std::lock_guard<std::mutex> lk(mu_);
  subject_token_ = std::move(prefix);
  subject_token_is_prefix_ = true;
}

void FakeTokenExchange::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> lk(mu_);
  answer_ = answer;
}

void FakeTokenExchange::Mount(HttpTestServer& server, std::string const& path) {
  server.Route("POST", path,
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::vector<FakeTokenExchange::Request> FakeTokenExchange::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

std::string FakeTokenExchange::TokenText(int n) {
  return "exchanged-token-" + std::to_string(n);
}

HttpTestResponse FakeTokenExchange::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  Request r{DecodeFormBody(request.body), {}};
  std::vector<std::pair<std::string, std::string>> expected{
      {"grant_type", "urn:ietf:params:oauth:grant-type:token-exchange"},
      {"requested_token_type", "urn:ietf:params:oauth:token-type:access_token"},
      {"scope", "https://auth.korvel.cloud/cloud-platform"},
      {"audience", audience_},
      {"subject_token_type", subject_token_type_},
      {"subject_token", subject_token_}};
  // Without expected options, a form that carries an "options" field has one field too many and is
  // refused.
  if (options_) expected.emplace_back("options", *options_);
  // The steps below change a copy, so the log keeps the order and the values that the client sent.
  auto form = r.form;
  if (subject_token_is_prefix_) {
    for (auto& [name, value] : form) {
      if (name == "subject_token" && value.rfind(subject_token_, 0) == 0) {
        // Cuts the token down to its prefix so that the whole form can be compared at once: with
        // the prefix "abc", "abcdef" becomes "abc". A token that starts differently is left alone
        // and fails the comparison.
        value = subject_token_;
      }
    }
  }
  if (request.Header("content-type") != "application/x-www-form-urlencoded") {
    r.rejection = "bad content type";
  } else if (request.HasHeader("authorization")) {
    r.rejection = "unexpected client authentication";
  } else {
    // A form's field order carries no meaning: clients differ in it.
    std::sort(form.begin(), form.end());
    // Both sides are sorted by name and value, so the comparison also catches missing, extra and
    // repeated fields.
    std::sort(expected.begin(), expected.end());
    if (form != expected) r.rejection = "unexpected form";
  }
  requests_.push_back(r);
  // kDenied refuses even a grant that passed, and the log then shows an empty rejection. No
  // refusal reaches ++issued_, so the token numbers count successful answers only.
  if (!r.rejection.empty() || answer_ == Answer::kDenied) {
    nlohmann::json body{{"error", "invalid_grant"},
                        {"error_description",
                         r.rejection.empty() ? "denied" : r.rejection}};
    return HttpTestResponse::Json(400, body.dump());
  }
  nlohmann::json body{
      {"access_token", TokenText(++issued_)},
      {"issued_token_type", "urn:ietf:params:oauth:token-type:access_token"},
      {"token_type", "Bearer"},
      {"expires_in", 3600}};
  switch (answer_) {
    case Answer::kLowerBearer:
      body["token_type"] = "bearer";
      break;
    case Answer::kNoExpiresIn:
      body.erase("expires_in");
      break;
    case Answer::kFractionalExpiresIn:
      body["expires_in"] = 3599.5;
      break;
    default:
      break;
  }
  return HttpTestResponse::Json(200, body.dump());
}

void FakeSubjectTokenServer::Set(Form form, std::string token) {
  std::lock_guard<std::mutex> lk(mu_);
  form_ = form;
  token_ = std::move(token);
}

void FakeSubjectTokenServer::RequireHeader(std::string name,
                                           std::string value) {
  std::lock_guard<std::mutex> lk(mu_);
  header_name_ = std::move(name);
  header_value_ = std::move(value);
}

void FakeSubjectTokenServer::Mount(HttpTestServer& server,
                                   std::string const& path) {
  server.Route("GET", path,
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::vector<HttpTestRequest> FakeSubjectTokenServer::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

HttpTestResponse FakeSubjectTokenServer::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  // Logged before the checks, so requests answered with 401 or 403 are recorded as well.
  requests_.push_back(request);
  // An empty name means that no header is required. This test comes before the switch, so a
  // request without the required header gets 401 even under kForbidden.
  if (!header_name_.empty() && request.Header(header_name_) != header_value_) {
    return HttpTestResponse::Text(401, "missing header");
  }
  switch (form_) {
    case Form::kForbidden:
      return HttpTestResponse::Text(403, "forbidden");
    case Form::kJson:
      return HttpTestResponse::Json(200,
                                    nlohmann::json{{"id_token", token_}}.dump());
    case Form::kText:
      break;
  }
  return HttpTestResponse::Text(200, token_);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
