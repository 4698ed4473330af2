/*
 * Sends requests to the IAM credentials service and turns the answers into values or statuses. A
 * call on the stub checks the names that go into the URL, gets an authorization header from the
 * source credentials, makes a client, sends, and passes the response to a parser that reads the
 * body and validates its JSON fields. A refused name, a failed header or a missing client ends the
 * call before anything is sent. The logging class wraps the same interface and hands results
 * through unchanged, and the factory at the end decides whether it goes in front of the stub.
 */
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "cloud/common_options.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/format_time_point.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/parse_rfc3339.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/rest_context.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

// Names the answer in the field validators' messages, as in "cannot find `expireTime` field in
// `GenerateAccessToken() response`".
constexpr char kGenerateObject[] = "GenerateAccessToken() response";
constexpr char kLocationsObject[] = "AllowedLocations() response";

// A principal name that goes into a URL path segment unescaped.
Status CheckSegment(std::string const& value, char const* what) {
  if (IsSafePathSegment(value)) return Status();
  // The message tells which kind of name was refused but does not repeat its text.
  return internal::InvalidArgumentError(
      absl::StrCat("the ", what,
                   " cannot be part of an IAM credentials URL path"),
      KV_ERROR_INFO());
}

// Moves the payload out of the response, so call it once for a response and take whatever else is
// needed from that response beforehand.
StatusOr<std::string> ReadBody(rest_internal::RestResponse& response) {
  return rest_internal::ReadAllCapped(std::move(response).ExtractPayload(),
                                      rest_internal::kMaxTokenResponseBytes);
}

}  // namespace

StatusOr<std::string> GenerateAccessTokenBody(
    GenerateAccessTokenRequest const& request) {
  // The library keeps object keys sorted, so the text comes out as delegates, lifetime, scope
  // whatever the order here. Empty vectors are written as [], and a lifetime of 3600 seconds as
  // "3600s".
  nlohmann::json body{
      {"delegates", request.delegates},
      {"scope", request.scopes},
      {"lifetime", std::to_string(request.lifetime.count()) + "s"}};
  try {
    // Invalid UTF-8 shows up only here: building the value stores strings unchecked, and dump()
    // throws when it meets bad bytes. The catch turns that into a status.
    return body.dump();
  } catch (nlohmann::json::exception const&) {
    return internal::InvalidArgumentError(
        "the generateAccessToken request holds text that is not valid UTF-8",
        KV_ERROR_INFO());
  }
}

StatusOr<AccessToken> ParseGenerateAccessTokenResponseBody(
    absl::string_view body, internal::ErrorContext const& context) {
  // The last argument turns exceptions off, so malformed text gives a discarded value. That is not
  // an object either, which is why "", "[]" and broken JSON share one error below.
  auto const json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) {
    return internal::InvalidArgumentError(
        "cannot parse response as a JSON object",
        internal::WithContext(KV_ERROR_INFO(), context));
  }
  // Checked before expireTime, so an answer lacking both fields is reported for accessToken.
  auto token =
      internal::ValidateStringField(json, "accessToken", kGenerateObject, context);
  if (!token) return std::move(token).status();
  auto expire =
      internal::ValidateStringField(json, "expireTime", kGenerateObject, context);
  if (!expire) return std::move(expire).status();
  // The offset is applied, so "2030-01-02T03:04:05+01:00" becomes the instant 02:04:05Z.
  auto tp = internal::ParseRfc3339(*expire);
  if (!tp) {
    return internal::InvalidArgumentError(
        "invalid format for `expireTime` field in `GenerateAccessToken() "
        "response`",
        internal::WithContext(KV_ERROR_INFO(), context));
  }
  return AccessToken{*std::move(token), *tp};
}

StatusOr<AccessToken> ParseGenerateAccessTokenResponse(
    rest_internal::RestResponse& response,
    internal::ErrorContext const& context) {
  if (rest_internal::IsHttpError(response)) {
    // The code is taken first: a response gives it up with its payload.
    auto const code = response.StatusCode();
    // A body that cannot be read is replaced by an empty one, so the caller still gets the status
    // for the HTTP code and not the read error.
    auto body = ReadBody(response);
    return rest_internal::AsHttpErrorStatus(
        code, body ? *std::move(body) : std::string());
  }
  auto body = ReadBody(response);
  // Here the body is the answer itself, so a failed read is the result of the call.
  if (!body) return std::move(body).status();
  return ParseGenerateAccessTokenResponseBody(*body, context);
}

StatusOr<AllowedLocationsResponse> ParseAllowedLocationsResponseBody(
    absl::string_view body, internal::ErrorContext const& context) {
  auto const json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) {
    return internal::InvalidArgumentError(
        "cannot parse response as a JSON object",
        internal::WithContext(KV_ERROR_INFO(), context));
  }
  // Both fields must be present with the right types, but they may be empty: no locations with an
  // empty encoding is a valid answer, while [1] fails because the element is not a string.
  auto locations = internal::ValidateStringArrayField(
      json, "locations", kLocationsObject, context);
  if (!locations) return std::move(locations).status();
  auto encoded = internal::ValidateStringField(json, "encodedLocations",
                                               kLocationsObject, context);
  if (!encoded) return std::move(encoded).status();
  return AllowedLocationsResponse{*std::move(locations), *std::move(encoded)};
}

StatusOr<AllowedLocationsResponse> ParseAllowedLocationsResponse(
    rest_internal::RestResponse& response,
    internal::ErrorContext const& context) {
  // Follows the same order as the token answer: HTTP errors first, then the read, then the fields.
  if (rest_internal::IsHttpError(response)) {
    // The code is taken first: a response gives it up with its payload.
    auto const code = response.StatusCode();
    auto body = ReadBody(response);
    return rest_internal::AsHttpErrorStatus(
        code, body ? *std::move(body) : std::string());
  }
  auto body = ReadBody(response);
  if (!body) return std::move(body).status();
  return ParseAllowedLocationsResponseBody(*body, context);
}

// The credentials must not be null, as calls dereference them. An empty client factory is accepted
// here and reported by MakeClient() when a call needs a client.
MinimalIamCredentialsRestStub::MinimalIamCredentialsRestStub(
    std::shared_ptr<Credentials> credentials, Options options,
    HttpClientFactory client_factory)
    : credentials_(std::move(credentials)),
      options_(std::move(options)),
      client_factory_(std::move(client_factory)) {}

StatusOr<std::string> MinimalIamCredentialsRestStub::universe_domain(
    Options const& options) const {
  return credentials_->universe_domain(options);
}

std::string MinimalIamCredentialsRestStub::Endpoint() const {
  auto ud = universe_domain(Options{});
  return absl::StrCat("https://", internal::kIamCredentialsHostPrefix,
                      ud ? *ud : DefaultUniverseDomain());
}

StatusOr<std::unique_ptr<rest_internal::RestClient>>
MinimalIamCredentialsRestStub::MakeClient() const {
  // An empty factory and, below, a null client become INTERNAL statuses, so callers can
  // dereference the client once the status is ok.
  if (!client_factory_) {
    return internal::InternalError("no HTTP client factory", KV_ERROR_INFO());
  }
  auto client = client_factory_(options_);
  if (!client) {
    return internal::InternalError("the HTTP client factory made no client",
                                   KV_ERROR_INFO());
  }
  return client;
}

StatusOr<AccessToken> MinimalIamCredentialsRestStub::GenerateAccessToken(
    GenerateAccessTokenRequest const& request) {
  // Comes first because the account is pasted into the URL as it stands.
  auto segment = CheckSegment(request.service_account, "service account");
  if (!segment.ok()) return segment;
  // Built before the credentials are asked, so text that cannot be encoded is refused without
  // fetching a source token.
  auto body = GenerateAccessTokenBody(request);
  if (!body) return std::move(body).status();
  auto header =
      credentials_->AuthenticationHeader(std::chrono::system_clock::now());
  if (!header) return std::move(header).status();
  rest_internal::RestRequest rest_request;
  // An empty header means there is nothing to authorise with, and the request then goes out
  // without that line.
  if (!header->empty()) rest_request.AddHeader(*std::move(header));
  rest_request.AddHeader("Content-Type", "application/json");
  rest_request.SetPath(absl::StrCat(Endpoint(), "/v1/projects/-/serviceAccounts/",
                                    request.service_account,
                                    ":generateAccessToken"));
  auto client = MakeClient();
  if (!client) return std::move(client).status();
  rest_internal::RestContext context;
  // The payload is a view into *body and not a copy, so body has to stay alive and unchanged until
  // Post() returns.
  auto response = (*client)->Post(
      context, rest_request,
      rest_internal::RestPayload{absl::Span<char const>(*body)});
  if (!response) return std::move(response).status();
  // The context travels into the metadata of parsing errors, so a bad answer can be traced to the
  // account it was for.
  return ParseGenerateAccessTokenResponse(
      **response,
      internal::ErrorContext(
          {{"kvtool-cpp.root.class", "MinimalIamCredentialsRestStub"},
           {"kvtool-cpp.root.function", "GenerateAccessToken"},
           {"serviceAccount", request.service_account}}));
}

// Shared by the three AllowedLocations() overloads. The url is used unchecked, so each caller has
// to pass its variable parts through CheckSegment() first. A GET carries no body, hence no
// Content-Type.
StatusOr<AllowedLocationsResponse>
MinimalIamCredentialsRestStub::AllowedLocationsHelper(std::string const& url) {
  auto header =
      credentials_->AuthenticationHeader(std::chrono::system_clock::now());
  if (!header) return std::move(header).status();
  rest_internal::RestRequest rest_request;
  if (!header->empty()) rest_request.AddHeader(*std::move(header));
  rest_request.SetPath(url);
  auto client = MakeClient();
  if (!client) return std::move(client).status();
  rest_internal::RestContext context;
  auto response = (*client)->Get(context, rest_request);
  if (!response) return std::move(response).status();
  // Here the "path" entry holds the full URL, host included, which also tells the three kinds of
  // principal apart.
  return ParseAllowedLocationsResponse(
      **response,
      internal::ErrorContext(
          {{"kvtool-cpp.root.class", "MinimalIamCredentialsRestStub"},
           {"kvtool-cpp.root.function", "AllowedLocationsHelper"},
           {"path", url}}));
}

StatusOr<AllowedLocationsResponse> MinimalIamCredentialsRestStub::AllowedLocations(
    ServiceAccountAllowedLocationsRequest const& request) {
  auto s = CheckSegment(request.service_account_email, "service account");
  if (!s.ok()) return s;
  return AllowedLocationsHelper(
      absl::StrCat(Endpoint(), "/v1/projects/-/serviceAccounts/",
                   request.service_account_email, "/allowedLocations"));
}

StatusOr<AllowedLocationsResponse> MinimalIamCredentialsRestStub::AllowedLocations(
    WorkforcePoolAllowedLocationsRequest const& request) {
  auto s = CheckSegment(request.pool_id, "pool id");
  if (!s.ok()) return s;
  return AllowedLocationsHelper(
      absl::StrCat(Endpoint(), "/v1/locations/global/workforcePools/",
                   request.pool_id, "/allowedLocations"));
}

StatusOr<AllowedLocationsResponse> MinimalIamCredentialsRestStub::AllowedLocations(
    WorkloadIdentityPoolAllowedLocationsRequest const& request) {
  auto s = CheckSegment(request.project_id, "project id");
  // The pool is checked only once the project has passed, so if both are bad the error names the
  // project id and is not overwritten.
  if (s.ok()) s = CheckSegment(request.pool_id, "pool id");
  if (!s.ok()) return s;
  return AllowedLocationsHelper(absl::StrCat(
      Endpoint(), "/v1/projects/", request.project_id,
      "/locations/global/workloadIdentityPools/", request.pool_id,
      "/allowedLocations"));
}

namespace {

// Logs failures only; callers log successes first, in a format that fits their type. The result
// comes in by value and is handed back, so this can wrap a return statement.
template <typename T>
T LogResult(T result, char const* op) {
  if (!result) {
    KV_LOG(INFO) << op << "() >> status={" << result.status() << "}";
  }
  return result;
}

}  // namespace

StatusOr<AccessToken> MinimalIamCredentialsRestLogging::GenerateAccessToken(
    GenerateAccessTokenRequest const& request) {
  // Written before the child is called, so the request is on record even when the call fails or
  // does not come back.
  KV_LOG(INFO) << "GenerateAccessToken() << {service_account="
               << request.service_account
               << ", lifetime=" << request.lifetime.count()
               << "s, scopes=[" << absl::StrJoin(request.scopes, ",")
               << "], delegates=[" << absl::StrJoin(request.delegates, ",")
               << "]}";
  auto r = child_->GenerateAccessToken(request);
  if (r) {
    // The token is replaced by a fixed word and only its expiration is shown. This must run before
    // the move below, which empties r.
    KV_LOG(INFO) << "GenerateAccessToken() >> response={access_token=[censored], "
                    "expiration="
                 << internal::FormatRfc3339(r->expiration) << "}";
  }
  return LogResult(std::move(r), "GenerateAccessToken");
}

namespace {

// Gives the three overloads one result format, so only their request lines differ. Exactly one
// result line is written: the response or the status.
StatusOr<AllowedLocationsResponse> LogLocations(
    StatusOr<AllowedLocationsResponse> r) {
  if (r) {
    KV_LOG(INFO) << "AllowedLocations() >> response={locations="
                 << absl::StrJoin(r->locations, ",")
                 << ", encoded_locations=" << r->encoded_locations << "}";
  }
  return LogResult(std::move(r), "AllowedLocations");
}

}  // namespace

StatusOr<AllowedLocationsResponse> MinimalIamCredentialsRestLogging::AllowedLocations(
    ServiceAccountAllowedLocationsRequest const& request) {
  KV_LOG(INFO) << "AllowedLocations() << {service_account_email="
               << request.service_account_email << "}";
  // The overload of the child is chosen by the request's type, so the principal kind is kept
  // through the decorator.
  return LogLocations(child_->AllowedLocations(request));
}

StatusOr<AllowedLocationsResponse> MinimalIamCredentialsRestLogging::AllowedLocations(
    WorkforcePoolAllowedLocationsRequest const& request) {
  KV_LOG(INFO) << "AllowedLocations() << {pool_id=" << request.pool_id << "}";
  return LogLocations(child_->AllowedLocations(request));
}

StatusOr<AllowedLocationsResponse> MinimalIamCredentialsRestLogging::AllowedLocations(
    WorkloadIdentityPoolAllowedLocationsRequest const& request) {
  KV_LOG(INFO) << "AllowedLocations() << {project_id=" << request.project_id
               << ", pool_id=" << request.pool_id << "}";
  return LogLocations(child_->AllowedLocations(request));
}

StatusOr<std::string> MinimalIamCredentialsRestLogging::universe_domain(
    Options const& options) const {
  // Forwarded without a log line, unlike the other calls.
  return child_->universe_domain(options);
}

std::shared_ptr<MinimalIamCredentialsRest> MakeMinimalIamCredentialsRestStub(
    std::shared_ptr<Credentials> credentials, Options options,
    HttpClientFactory client_factory) {
  // The options are copied and not moved, because they are read again below to decide on logging.
  std::shared_ptr<MinimalIamCredentialsRest> stub =
      std::make_shared<MinimalIamCredentialsRestStub>(
          std::move(credentials), options, std::move(client_factory));
  if (options.has<LoggingComponentsOption>()) {
    auto const& c = options.get<LoggingComponentsOption>();
    // Either name is enough; a set with only "auth" leaves the stub bare.
    if (c.count("rpc") != 0 || c.count("raw-client") != 0) {
      return std::make_shared<MinimalIamCredentialsRestLogging>(std::move(stub));
    }
  }
  return stub;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
