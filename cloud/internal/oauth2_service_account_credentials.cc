/*
 * Turns a service-account key into access tokens and blob signatures. The loaders read a key from
 * JSON text, a JSON file or a PKCS#12 file, lay the caller's scopes and subject over it and hand
 * the record to one credentials object. GetToken then asks UseOAuth which way to go: sign a JWT
 * locally and use it as the token, or sign an assertion and post it to the token endpoint. Both
 * ways take their time from the caller and read the record without changing it, and neither keeps
 * a token between calls.
 */
#include "cloud/internal/oauth2_service_account_credentials.h"

#include <nlohmann/json.hpp>

#include "absl/strings/str_join.h"
#include "cloud/internal/crypto/parse_service_account_p12_file.h"
#include "cloud/internal/crypto/secure_wipe.h"
#include "cloud/internal/crypto/sign_using_sha256.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/make_jwt_assertion.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_token_response.h"
#include "cloud/internal/oauth2_token_uri.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/read_capped_file.h"
#include "cloud/internal/rest_context.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// Sets the exp claim of both JWT kinds and the expiration reported with a self-signed token, so
// these move together.
constexpr auto kTokenLifetime = seconds(3600);
constexpr char kGrantType[] = "urn:ietf:params:oauth:grant-type:jwt-bearer";

// Drops the fraction of a second: 100.9 s after the epoch gives 100, and 100.9 s + 3600 s gives
// 3700.
std::int64_t EpochSeconds(system_clock::time_point tp) {
  return std::chrono::duration_cast<seconds>(tp.time_since_epoch()).count();
}

// Compact JSON, members in ascending order of their names. Texts that came
// from options are not checked for UTF-8: invalid bytes are replaced, never
// thrown about.
std::string Compact(nlohmann::json const& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The set is sorted and free of duplicates, so the text does not depend on the order the caller
// gave: {s2, s1} gives "s1 s2". An empty set gives an empty text.
std::string JoinScopes(std::set<std::string> const& scopes) {
  return absl::StrJoin(scopes, " ");
}

StatusOr<std::shared_ptr<Credentials>> Make(ServiceAccountCredentialsInfo info,
                                            Options const& options,
                                            HttpClientFactory client_factory) {
  return std::shared_ptr<Credentials>(std::make_shared<ServiceAccountCredentials>(
      std::move(info), options, std::move(client_factory)));
}

}  // namespace

// info_ is declared before options_ in the class and so is initialized first; the default endpoint
// is read from info_ because info has been moved from by then.
ServiceAccountCredentials::ServiceAccountCredentials(
    ServiceAccountCredentialsInfo info, Options options,
    HttpClientFactory client_factory)
    : info_(std::move(info)),
      options_(internal::MergeOptions(
          std::move(options),
          Options{}.set<ServiceAccountCredentialsTokenUriOption>(
              info_.token_uri))),
      client_factory_(std::move(client_factory)) {}

StatusOr<std::vector<std::uint8_t>> ServiceAccountCredentials::SignBlob(
    std::optional<std::string> const& signing_service_account,
    std::string const& string_to_sign) const {
  // No account named means the key's own account, so only a different name is refused.
  if (signing_service_account.has_value() &&
      *signing_service_account != info_.client_email) {
    return internal::InvalidArgumentError(
        "The current_credentials cannot sign blobs for " +
            *signing_service_account,
        KV_ERROR_INFO());
  }
  return internal::SignUsingSha256(string_to_sign, info_.private_key);
}

std::string ServiceAccountCredentials::AccountEmail() const {
  return info_.client_email;
}

std::string ServiceAccountCredentials::KeyId() const {
  return info_.private_key_id;
}

StatusOr<std::string> ServiceAccountCredentials::universe_domain() const {
  if (info_.universe_domain) return *info_.universe_domain;
  return Status(StatusCode::kNotFound,
                "universe_domain is not present in the credentials");
}

StatusOr<std::string> ServiceAccountCredentials::project_id() const {
  if (info_.project_id) return *info_.project_id;
  return Status(StatusCode::kNotFound,
                "project_id is not present in the credentials");
}

StatusOr<AccessToken> ServiceAccountCredentials::GetToken(TimePoint now) {
  if (UseOAuth()) return GetTokenOAuth(now);
  return GetTokenSelfSigned(now);
}

// The order of the tests is the rule. The option beats everything; a universe other than the
// default beats the marker, the key's flag and the environment variable. With such a universe and
// the variable set the result is false; add the option and it is true.
bool ServiceAccountCredentials::UseOAuth() const {
  // Only the presence of the option counts, so setting it to false also selects the token
  // endpoint.
  if (options_.has<DisableSelfSignedJWTOption>()) return true;
  if (info_.universe_domain.has_value() &&
      *info_.universe_domain != DefaultUniverseDomain()) {
    return false;
  }
  if (info_.private_key_id == P12PrivateKeyIdMarker()) return true;
  if (!info_.enable_self_signed_jwt) return true;
  return internal::GetEnv(
             "KORVEL_CLOUD_CPP_EXPERIMENTAL_DISABLE_SELF_SIGNED_JWT")
      .has_value();
}

StatusOr<AccessToken> ServiceAccountCredentials::GetTokenOAuth(
    TimePoint now) const {
  auto const& token_uri =
      options_.get<ServiceAccountCredentialsTokenUriOption>();
  // Runs before anything is signed or sent. The second argument names the setting to blame: an
  // address equal to the key's own counts as token_uri, and a different one can only have come
  // from the option.
  auto valid = ValidateTokenUri(
      token_uri, token_uri == info_.token_uri
                     ? "token_uri"
                     : "ServiceAccountCredentialsTokenUriOption");
  if (!valid.ok()) return valid;
  auto form = CreateServiceAccountRefreshPayload(info_, now);
  if (!form) return std::move(form).status();
  // An empty factory and a factory that returns null end in the same error instead of a null
  // dereference. The client is made anew for each token.
  auto client = client_factory_ ? client_factory_(options_) : nullptr;
  if (!client) {
    return internal::InternalError("no HTTP client for the token request",
                                   KV_ERROR_INFO());
  }
  rest_internal::RestContext context;
  auto response =
      client->Post(context, rest_internal::RestRequest(token_uri), *form);
  if (!response) return std::move(response).status();
  // A response that arrived can still carry an HTTP error; it becomes a status here, so that the
  // parser below sees only answers without one.
  if (rest_internal::IsHttpError(**response)) {
    return TokenEndpointErrorStatus(*std::move(response));
  }
  return ParseServiceAccountRefreshResponse(**response, now);
}

StatusOr<AccessToken> ServiceAccountCredentials::GetTokenSelfSigned(
    TimePoint now) const {
  auto jwt = MakeSelfSignedJWT(info_, now);
  if (!jwt) return std::move(jwt).status();
  return AccessToken{*std::move(jwt), now + kTokenLifetime};
}

StatusOr<std::string> MakeSelfSignedJWT(
    ServiceAccountCredentialsInfo const& info, system_clock::time_point tp) {
  nlohmann::json const header = {
      {"alg", "RS256"}, {"typ", "JWT"}, {"kid", info.private_key_id}};
  // Here an empty scope set counts as no scopes and falls back to the cloud-platform scope;
  // AssertionComponentsFromInfo keeps an empty set as an empty scope.
  auto const scope = info.scopes && !info.scopes->empty()
                         ? JoinScopes(*info.scopes)
                         : std::string(internal::kCloudPlatformScope);
  // Unlike the grant's assertion, these claims carry no aud, and sub is the account itself rather
  // than info.subject.
  nlohmann::json const claims = {
      {"iss", info.client_email},
      {"sub", info.client_email},
      {"iat", EpochSeconds(tp)},
      {"exp", EpochSeconds(tp + kTokenLifetime)},
      {"scope", scope},
  };
  return internal::MakeJWTAssertionNoThrow(Compact(header), Compact(claims),
                                           info.private_key);
}

std::pair<std::string, std::string> AssertionComponentsFromInfo(
    ServiceAccountCredentialsInfo const& info, system_clock::time_point tp) {
  nlohmann::json header = {{"alg", "RS256"}, {"typ", "JWT"}};
  // An empty key id is left out of the header here, whereas the self-signed JWT names it even
  // then.
  if (!info.private_key_id.empty()) header["kid"] = info.private_key_id;
  // The audience is the key's own token_uri, even when an option sends the post to another
  // address.
  nlohmann::json claims = {
      {"iss", info.client_email},
      {"scope", info.scopes ? JoinScopes(*info.scopes)
                            : std::string(internal::kCloudPlatformScope)},
      {"aud", info.token_uri},
      {"iat", EpochSeconds(tp)},
      {"exp", EpochSeconds(tp + kTokenLifetime)},
  };
  if (info.subject) claims["sub"] = *info.subject;
  return {Compact(header), Compact(claims)};
}

StatusOr<rest_internal::FormData> CreateServiceAccountRefreshPayload(
    ServiceAccountCredentialsInfo const& info, system_clock::time_point tp) {
  auto const components = AssertionComponentsFromInfo(info, tp);
  auto jwt = internal::MakeJWTAssertionNoThrow(
      components.first, components.second, info.private_key);
  if (!jwt) return std::move(jwt).status();
  return rest_internal::FormData{{"grant_type", kGrantType},
                                 {"assertion", *std::move(jwt)}};
}

StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromJsonContents(
    std::string const& contents, Options const& options,
    HttpClientFactory client_factory) {
  auto info = ParseServiceAccountCredentials(contents, "memory",
                                             internal::kOAuth2TokenEndpoint);
  if (!info) return std::move(info).status();
  ApplyServiceAccountOptions(options, *info);
  // A key that cannot sign fails here rather than on the first token
  // request; checking it takes no signature.
  auto usable = internal::ValidateSigningKey(info->private_key);
  if (!usable.ok()) return usable;
  return Make(*std::move(info), options, std::move(client_factory));
}

StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromJsonFilePath(
    std::string const& path, Options const& options,
    HttpClientFactory client_factory) {
  auto file =
      internal::ReadCappedFile(path, internal::kMaxCredentialsFileBytes);
  // Declared after file, so it is destroyed first, while the string still exists. It clears the
  // key text on each way out, including the error returns, and the final call has finished reading
  // the text by then.
  struct WipeOnExit {
    std::string& s;
    ~WipeOnExit() { internal::WipeString(s); }
  } wipe{file.contents};
  switch (file.error) {
    case internal::FileReadError::kNone:
      break;
    case internal::FileReadError::kTooLarge:
      return internal::InvalidArgumentError(
          "Credentials file " + path + " is larger than " +
              std::to_string(internal::kMaxCredentialsFileBytes) + " bytes",
          KV_ERROR_INFO());
    case internal::FileReadError::kOpen:
    case internal::FileReadError::kNotRegularFile:
    case internal::FileReadError::kRead:
      return internal::UnknownError("Cannot open credentials file " + path,
                                    KV_ERROR_INFO());
  }
  return CreateServiceAccountCredentialsFromJsonContents(
      file.contents, options, std::move(client_factory));
}

StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromP12FilePath(
    std::string const& path, Options const& options,
    HttpClientFactory client_factory) {
  auto info = ParseServiceAccountP12File(path, ServiceAccountP12Password(options));
  if (!info) return std::move(info).status();
  ApplyServiceAccountOptions(options, *info);
  return Make(*std::move(info), options, std::move(client_factory));
}

StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromFilePath(std::string const& path,
                                            Options const& options,
                                            HttpClientFactory client_factory) {
  // The factory is copied here because the second attempt still needs it. Any failure of the JSON
  // attempt, even a well-formed key that cannot sign, leads to the PKCS#12 attempt, whose error
  // then replaces the first.
  auto credentials =
      CreateServiceAccountCredentialsFromJsonFilePath(path, options,
                                                      client_factory);
  if (credentials) return credentials;
  return CreateServiceAccountCredentialsFromP12FilePath(
      path, options, std::move(client_factory));
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
