/*
 * Plays an OAuth2 token endpoint for tests: a form body is decoded, checked against the registered
 * accounts, logged and answered with a numbered token or a JSON error. Each POST to the mounted
 * path reaches Handle, which picks the refresh-token or the JWT-bearer check by the grant type in
 * the first field. Both checks return an empty string for an accepted grant and the refusal text
 * otherwise. One mutex guards the accounts, the scripted answer, the request log and the token
 * counter, so tests may change settings while the server is answering.
 */
#include "testing/fake_service/auth/token_endpoint.h"

#include <nlohmann/json.hpp>

#include "absl/strings/str_split.h"
#include "cloud/internal/base64_transforms.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

constexpr char kJwtBearer[] = "urn:ietf:params:oauth:grant-type:jwt-bearer";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding: '+' becomes a space, and "%2B" becomes 2 * 16 + 11 = 43, a literal '+'. A
// '%' without two hex digits after it is kept, so "5%" stays "5%".
std::string PercentDecode(absl::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Only ever clears `ok`, so a caller can decode several parts with one flag and test it once at
// the end.
std::string Base64UrlText(absl::string_view part, bool& ok) {
  auto bytes = internal::UrlsafeBase64Decode(part);
  if (!bytes) {
    ok = false;
    return std::string();
  }
  return std::string(bytes->begin(), bytes->end());
}

// The string member `key` of `j`, or `fallback` when absent or not a string.
std::string Text(nlohmann::json const& j, char const* key,
                 std::string fallback = std::string()) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

HttpTestResponse Refused(std::string const& description) {
  nlohmann::json body = {{"error", "invalid_grant"},
                         {"error_description", description}};
  return HttpTestResponse::Json(400, body.dump());
}

std::string CheckAssertion(FakeTokenEndpoint::ServiceAccount const& sa,
                           std::vector<std::string> const& parts,
                           std::string const& signature,
                           nlohmann::json const& claims) {
  // A JWT signature covers the encoded header and claims joined by a dot, exactly as sent. Text
  // rebuilt from the parsed JSON could differ in its bytes and fail the check.
  if (!VerifySha256Signature(sa.public_key_pem, parts[0] + "." + parts[1],
                             signature)) {
    return "bad signature";
  }
  if (Text(claims, "aud") != sa.audience) return "bad audience";
  // The fallback makes an absent scope differ from an empty one.
  if (Text(claims, "scope", "<none>") != sa.scope) return "bad scope";
  // Both times must be JSON integers; an "iat" of 1000 passes only with an "exp" of 4600. Neither
  // is compared with the clock, so tests can use fixed times.
  auto const iat = claims.find("iat");
  auto const exp = claims.find("exp");
  if (iat == claims.end() || exp == claims.end() ||
      !iat->is_number_integer() || !exp->is_number_integer() ||
      exp->get<std::int64_t>() != iat->get<std::int64_t>() + 3600) {
    return "bad lifetime";
  }
  return std::string();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DecodeFormBody(
    std::string const& body) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Splitting an empty string yields one empty piece, which would come back as a pair of empty
  // strings.
  if (body.empty()) return pairs;
  for (absl::string_view piece : absl::StrSplit(body, '&')) {
    // Splits at the first '=' only, so "a=b=c" gives "a" and "b=c", and a piece without '=' gets
    // an empty value. Decoding comes after both splits, so an encoded '&' or '=' stays part of its
    // text.
    std::pair<absl::string_view, absl::string_view> kv =
        absl::StrSplit(piece, absl::MaxSplits('=', 1));
    pairs.emplace_back(PercentDecode(kv.first), PercentDecode(kv.second));
  }
  return pairs;
}

void FakeTokenEndpoint::AddUserAccount(UserAccount account) {
  std::lock_guard<std::mutex> lk(mu_);
  users_.push_back(std::move(account));
}

void FakeTokenEndpoint::AddServiceAccount(ServiceAccount account) {
  std::lock_guard<std::mutex> lk(mu_);
  service_accounts_.push_back(std::move(account));
}

void FakeTokenEndpoint::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> lk(mu_);
  answer_ = answer;
}

void FakeTokenEndpoint::Mount(HttpTestServer& server, std::string const& path) {
  server.Route("POST", path,
               [this](HttpTestRequest const& r) { return Handle(r); });
}

std::vector<FakeTokenEndpoint::Request> FakeTokenEndpoint::Requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

std::string FakeTokenEndpoint::TokenText(int n) {
  return "fake-access-token-" + std::to_string(n);
}

// Handle calls this and CheckJwtBearerGrant with mu_ held and form[0] already checked; locking
// again here would deadlock.
std::string FakeTokenEndpoint::CheckRefreshGrant(Request const& r) const {
  if (r.form.size() != 4 || r.form[1].first != "client_id" ||
      r.form[2].first != "client_secret" ||
      r.form[3].first != "refresh_token") {
    return "expected grant_type, client_id, client_secret, refresh_token";
  }
  for (auto const& u : users_) {
    if (u.client_id == r.form[1].second &&
        u.client_secret == r.form[2].second &&
        u.refresh_token == r.form[3].second) {
      return std::string();
    }
  }
  return "unknown client or refresh token";
}

std::string FakeTokenEndpoint::CheckJwtBearerGrant(Request const& r) const {
  if (r.form.size() != 2 || r.form[1].first != "assertion") {
    return "expected grant_type, assertion";
  }
  std::vector<std::string> parts = absl::StrSplit(r.form[1].second, '.');
  if (parts.size() != 3) return "the assertion is not a JWT";
  bool ok = true;
  // With exceptions off, a parse error gives a discarded value, which is not an object, so bad
  // JSON ends in the same refusal as bad Base64.
  auto const header = nlohmann::json::parse(Base64UrlText(parts[0], ok),
                                            nullptr, false);
  auto const claims = nlohmann::json::parse(Base64UrlText(parts[1], ok),
                                            nullptr, false);
  auto const signature = Base64UrlText(parts[2], ok);
  if (!ok || !header.is_object() || !claims.is_object()) {
    return "the assertion is not a JWT";
  }
  if (Text(header, "alg") != "RS256" || Text(header, "typ") != "JWT") {
    return "unexpected JWT header";
  }
  auto const iss = Text(claims, "iss");
  // Several accounts may share an issuer (one per endpoint URL): the grant
  // is accepted when one of them accepts it.
  std::string first_rejection;
  for (auto const& sa : service_accounts_) {
    if (sa.client_email != iss) continue;
    auto rejection = CheckAssertion(sa, parts, signature, claims);
    if (rejection.empty()) return rejection;
    // Keeps the earliest refusal: when two accounts share the issuer and both refuse, the answer
    // gives the reason of the one added first.
    if (first_rejection.empty()) first_rejection = std::move(rejection);
  }
  if (!first_rejection.empty()) return first_rejection;
  return "unknown issuer";
}

HttpTestResponse FakeTokenEndpoint::Handle(HttpTestRequest const& request) {
  std::lock_guard<std::mutex> lk(mu_);
  Request r;
  r.content_type = request.Header("content-type");
  r.form = DecodeFormBody(request.body);
  if (r.content_type != "application/x-www-form-urlencoded") {
    r.rejection = "unexpected content type: " + r.content_type;
  } else if (r.form.empty() || r.form[0].first != "grant_type") {
    r.rejection = "grant_type must come first";
  } else if (r.form[0].second == "refresh_token") {
    r.rejection = CheckRefreshGrant(r);
  } else if (r.form[0].second == kJwtBearer) {
    r.rejection = CheckJwtBearerGrant(r);
  } else {
    r.rejection = "unsupported grant type";
  }
  // Logged before the answer is chosen, so refused grants show up in Requests too. A scripted
  // kBadRequest or kBadGateway leaves `rejection` empty, as the grant itself passed.
  requests_.push_back(r);
  if (!r.rejection.empty()) return Refused(r.rejection);

  // Counts each accepted grant, whatever the scripted answer: if the first one is answered with
  // kBadGateway, the next valid one gets "fake-access-token-2".
  auto const token = TokenText(++issued_);
  nlohmann::json body = {{"access_token", token},
                         {"expires_in", 3600},
                         {"token_type", "Bearer"}};
  switch (answer_) {
    case Answer::kValid:
      break;
    case Answer::kNoTokenType:
      body.erase("token_type");
      break;
    case Answer::kExpiresInString:
      body["expires_in"] = "3600";
      break;
    case Answer::kExpiresInFraction:
      body["expires_in"] = 3599.5;
      break;
    case Answer::kExpiresInHuge:
      // 1099511627776, past the range of a 32-bit integer, hence the 64-bit operand for the shift.
      body["expires_in"] = std::int64_t{1} << 40;
      break;
    case Answer::kExpiresInNegative:
      body["expires_in"] = -1;
      break;
    case Answer::kBadRequest:
      return Refused("the grant was refused as scripted");
    case Answer::kBadGateway: {
      auto response = HttpTestResponse::Text(
          502, "<html><body><h1>502 Bad Gateway</h1></body></html>");
      response.headers = {{"content-type", "text/html"}};
      return response;
    }
  }
  return HttpTestResponse::Json(200, body.dump());
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
