/*
 * Builds a subject token out of a signed AWS STS request, which is serialized as JSON and
 * percent-encoded but not sent from here. The configuration is parsed once; calling the source
 * then obtains a metadata session token, the region and the credentials, and signs. The session
 * token comes first because the later metadata lookups pass it along. Region and credentials may
 * come from environment variables instead. The source stores its configuration, target and
 * context, but no fetched values, so a call works with current keys. ComputeSubjectToken does no
 * I/O and takes the time as an argument, so equal inputs give equal output.
 */
#include "cloud/internal/oauth2_external_account_token_source_aws.h"

#include <algorithm>
#include <utility>

#include "absl/strings/str_join.h"
#include "absl/strings/str_replace.h"
#include "cloud/internal/crypto/sha256_hash.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/format_time_point.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_response.h"
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using internal::ErrorContext;
using internal::ErrorInfoBuilder;

constexpr char kSourceObject[] = "credentials-source";
constexpr char kCredentialsObject[] = "aws-security-credentials-response";
constexpr char kDefaultQuery[] = "Action=GetCallerIdentity&Version=2011-06-15";
// One length serves both origins, and the assertions below stop the build if either literal
// changes size. `sizeof` counts the terminating NUL, hence the `- 1`. With a wrong length,
// `compare` would set a prefix against a literal of another size and could not return 0.
constexpr std::size_t kOriginLength = 22;
static_assert(sizeof(internal::kAwsMetadataIpv4Origin) - 1 == kOriginLength, "");
static_assert(sizeof(internal::kAwsMetadataIpv6Origin) - 1 == kOriginLength, "");

ErrorInfoBuilder Builder(char const* function, int line,
                         ErrorContext const& context) {
  return internal::WithContext(ErrorInfoBuilder(__FILE__, line, function),
                               context);
}

// The function name is fixed to the parser's, so this helper fits only failures found while
// parsing the configuration. The line is passed in to tell those apart.
Status ParseError(std::string message, int line, ErrorContext const& context) {
  return internal::InvalidArgumentError(
      std::move(message),
      Builder("ParseExternalAccountTokenSourceAws", line, context));
}

// The line reported is the one in this helper, whichever field is at fault; the field name and the
// rejected value in the message identify it.
Status NotMetadataUrl(char const* field, std::string const& value,
                      ErrorContext const& context) {
  return ParseError(std::string("the `") + field +
                        "` field should refer to the AWS metadata service, got=<" +
                        value + ">",
                    __LINE__, context);
}

// The body of a successful response; a transport failure as it is, an HTTP
// error as the status its code and body make.
StatusOr<std::string> BodyOf(
    StatusOr<std::unique_ptr<rest_internal::RestResponse>> response) {
  if (!response) return std::move(response).status();
  // Checked before the payload is read as data. Otherwise the text of an error page would pass for
  // a session token, a region or a role name.
  if (rest_internal::IsHttpError(**response)) {
    return rest_internal::AsHttpErrorStatus(*std::move(response));
  }
  return rest_internal::ReadAllCapped(std::move(**response).ExtractPayload(),
                                      rest_internal::kMaxTokenResponseBytes);
}

// Returns null both for an empty factory and for one that made no client, so callers have a single
// case to test before they use the result. A client is made per request and is not shared between
// them.
std::unique_ptr<rest_internal::RestClient> MakeClient(
    HttpClientFactory const& client_factory, Options const& options) {
  return client_factory ? client_factory(options) : nullptr;
}

Status NoClient() {
  return internal::InternalError("the HTTP client factory made no client",
                                 KV_ERROR_INFO());
}

}  // namespace

bool IsAwsMetadataUrl(std::string const& url) {
  if (url.size() < kOriginLength) return false;
  auto const origin = url.compare(0, kOriginLength, internal::kAwsMetadataIpv4Origin);
  return origin == 0 ||
         url.compare(0, kOriginLength, internal::kAwsMetadataIpv6Origin) == 0;
}

StatusOr<ExternalAccountTokenSourceAwsInfo> ParseExternalAccountTokenSourceAws(
    nlohmann::json const& credentials_source, ErrorContext const& context) {
  // The environment is checked before the other fields are read, so a configuration for another
  // version gets the message about the version and not one about a missing field.
  auto environment_id = internal::ValidateStringField(
      credentials_source, "environment_id", kSourceObject, context);
  if (!environment_id) return std::move(environment_id).status();
  // `rfind` with position 0 can match only at the start, which makes this a prefix test. A value
  // like "other1" stops here, while "aws2" passes and gets the more helpful message below.
  if (environment_id->rfind("aws", 0) != 0) {
    return ParseError("`environment_id` does not start with `aws`", __LINE__,
                      context);
  }
  if (*environment_id != "aws1") {
    return ParseError(
        "only `environment_id=aws1` is supported, but got environment_id=" +
            *environment_id +
            ". Consider updating `korvel-cloud-cpp`, as a new version may"
            " support this environment. If you find this is not the case,"
            " please file a feature request at " +
            internal::kIssueTrackerUrl,
        __LINE__, context);
  }
  auto region_url = internal::ValidateStringField(
      credentials_source, "region_url", kSourceObject, context);
  if (!region_url) return std::move(region_url).status();
  auto url = internal::ValidateStringField(
      credentials_source, "url", kSourceObject,
      std::string(internal::kAwsMetadataIpv4Origin) +
          "/latest/meta-data/iam/security-credentials",
      context);
  if (!url) return std::move(url).status();
  auto verification_url = internal::ValidateStringField(
      credentials_source, "regional_cred_verification_url", kSourceObject,
      context);
  if (!verification_url) return std::move(verification_url).status();
  // This field is optional. An empty value is accepted by the check further down and makes
  // FetchMetadataToken skip its request.
  auto session_url = internal::ValidateStringField(
      credentials_source, "imdsv2_session_token_url", kSourceObject,
      std::string(), context);
  if (!session_url) return std::move(session_url).status();

  // These checks cover the URLs that are requested from this code.
  // `regional_cred_verification_url` is not among them, because it is only signed and placed in
  // the token.
  if (!IsAwsMetadataUrl(*url)) return NotMetadataUrl("url", *url, context);
  if (!IsAwsMetadataUrl(*region_url)) {
    return NotMetadataUrl("region_url", *region_url, context);
  }
  if (!session_url->empty() && !IsAwsMetadataUrl(*session_url)) {
    return NotMetadataUrl("imdsv2_session_token_url", *session_url, context);
  }
  // The values are matched to the members by position. They are all strings, so swapping two of
  // them, such as the region URL and the credentials URL, would still compile.
  return ExternalAccountTokenSourceAwsInfo{
      *std::move(environment_id), *std::move(region_url), *std::move(url),
      *std::move(verification_url), *std::move(session_url)};
}

// Configuration errors surface here. Environment variables and the metadata service are first
// consulted when the returned source is called.
StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSourceAws(
    nlohmann::json const& credentials_source, std::string const& target,
    ErrorContext const& context) {
  auto info = ParseExternalAccountTokenSourceAws(credentials_source, context);
  if (!info) return std::move(info).status();
  return ExternalAccountTokenSource(
      ExternalAccountTokenSourceAws(*std::move(info), target, context));
}

ExternalAccountTokenSourceAws::ExternalAccountTokenSourceAws(
    ExternalAccountTokenSourceAwsInfo info, std::string target,
    ErrorContext context)
    : info_(std::move(info)),
      target_(std::move(target)),
      context_(std::move(context)) {}

// Runs the steps in order and stops at the first failure, returning that step's status. It is
// const and changes no member, so one call leaves nothing behind for the next.
StatusOr<SubjectToken> ExternalAccountTokenSourceAws::operator()(
    HttpClientFactory const& client_factory, Options const& options) const {
  auto token = FetchMetadataToken(info_, client_factory, options, context_);
  if (!token) return std::move(token).status();
  auto region = FetchRegion(info_, *token, client_factory, options, context_);
  if (!region) return std::move(region).status();
  auto secrets = FetchSecrets(info_, *token, client_factory, options, context_);
  if (!secrets) return std::move(secrets).status();
  // The clock is read after the lookups, so time spent waiting for the metadata service does not
  // age the signature's timestamp.
  auto const now = std::chrono::system_clock::now();
  auto const document =
      ComputeSubjectToken(info_, *region, *secrets, now, target_);
  std::string text;
  try {
    // Object members are kept in key order, so this is the compact,
    // sorted form. Invalid UTF-8 in a value makes the serialiser throw.
    text = document.dump(-1, ' ', false,
                         nlohmann::json::error_handler_t::strict);
  } catch (nlohmann::json::exception const&) {
    return internal::InvalidArgumentError(
        "the AWS subject token holds a value that is not valid UTF-8",
        Builder("ExternalAccountTokenSourceAws", __LINE__, context_));
  }
  // The JSON text is full of quotes, braces and colons, so it is percent-encoded as a whole and
  // the result is the token.
  return SubjectToken{internal::UrlEncode(text)};
}

// Obtains the IMDSv2 session token with a PUT, asking for a lifetime of 900 seconds, which is 15
// minutes. An empty result with an OK status means that no session URL is configured, and is not
// an error. The context is unused, so failures come back without it.
StatusOr<std::string> FetchMetadataToken(
    ExternalAccountTokenSourceAwsInfo const& info,
    HttpClientFactory const& client_factory, Options const& options,
    ErrorContext const& /*context*/) {
  if (info.imdsv2_session_token_url.empty()) return std::string();
  auto client = MakeClient(client_factory, options);
  if (!client) return NoClient();
  rest_internal::RestRequest request(info.imdsv2_session_token_url);
  request.AddHeader("X-aws-ec2-metadata-token-ttl-seconds", "900");
  rest_internal::RestContext rest_context;
  return BodyOf(client->Put(rest_context, request, {}));
}

StatusOr<std::string> FetchMetadata(std::string const& url,
                                    std::string const& session_token,
                                    HttpClientFactory const& client_factory,
                                    Options const& options) {
  auto client = MakeClient(client_factory, options);
  if (!client) return NoClient();
  rest_internal::RestRequest request(url);
  // An empty session token means the header is left out altogether, which makes this a plain
  // IMDSv1 request.
  if (!session_token.empty()) {
    request.AddHeader("X-aws-ec2-metadata-token", session_token);
  }
  rest_internal::RestContext rest_context;
  return BodyOf(client->Get(rest_context, request));
}

StatusOr<std::string> FetchRegion(ExternalAccountTokenSourceAwsInfo const& info,
                                  std::string const& session_token,
                                  HttpClientFactory const& client_factory,
                                  Options const& options,
                                  ErrorContext const& context) {
  // AWS_REGION wins over AWS_DEFAULT_REGION, and either one spares the metadata request. The value
  // is used as it is: the last character is cut off only from the metadata answer, which names a
  // zone.
  for (auto const* variable : {"AWS_REGION", "AWS_DEFAULT_REGION"}) {
    if (auto value = internal::GetEnv(variable)) return *std::move(value);
  }
  auto body =
      FetchMetadata(info.region_url, session_token, client_factory, options);
  if (!body) return body;
  // Also protects the `pop_back` below, which is undefined on an empty string. For "us-east-1b" it
  // drops the "b" and leaves the region "us-east-1".
  if (body->empty()) {
    return internal::InvalidArgumentError(
        "invalid (empty) region returned from " + info.region_url,
        Builder("FetchRegion", __LINE__, context));
  }
  // The metadata answers the availability zone ("us-east-1b").
  body->pop_back();
  return body;
}

StatusOr<ExternalAccountTokenSourceAwsSecrets> FetchSecrets(
    ExternalAccountTokenSourceAwsInfo const& info,
    std::string const& session_token, HttpClientFactory const& client_factory,
    Options const& options, ErrorContext const& context) {
  auto key_id = internal::GetEnv("AWS_ACCESS_KEY_ID");
  auto secret = internal::GetEnv("AWS_SECRET_ACCESS_KEY");
  // Both variables must be set. With only one of them the environment is ignored and the keys come
  // from the metadata service, so an ID is not paired with a secret from elsewhere. The session
  // token is optional here, since long-term keys have none.
  if (key_id && secret) {
    return ExternalAccountTokenSourceAwsSecrets{
        *std::move(key_id), *std::move(secret),
        internal::GetEnv("AWS_SESSION_TOKEN").value_or(std::string())};
  }
  // The metadata service needs two requests: the first, to the configured URL, answers the role
  // name, and the second, to that URL plus the role, answers the role's keys.
  auto role = FetchMetadata(info.url, session_token, client_factory, options);
  if (!role) return std::move(role).status();
  // The role becomes a path segment of the next request: it may not change
  // where that request goes.
  if (!IsSafePathSegment(*role)) {
    return internal::InvalidArgumentError(
        "the AWS role name from the metadata service is not a valid path "
        "segment",
        Builder("FetchSecrets", __LINE__, context)
            .WithMetadata("aws.metadata.url", info.url));
  }
  auto path = info.url;
  // Adds the separator only where it is missing, so a configured URL works with or without a slash
  // at its end and the path gets no double slash.
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += *role;
  auto body = FetchMetadata(path, session_token, client_factory, options);
  if (!body) return std::move(body).status();
  // Parsing copies the strings into `json`, so the values read below do not depend on the text,
  // which is overwritten next.
  auto const json = nlohmann::json::parse(*body, nullptr, false);
  // The body holds the secret key: wipe our copy of the text.
  std::fill(body->begin(), body->end(), '\0');
  if (!json.is_object()) {
    return internal::InvalidArgumentError(
        "cannot parse AWS security-credentials metadata as JSON",
        Builder("FetchSecrets", __LINE__, context)
            .WithMetadata("aws.role", *role)
            .WithMetadata("aws.metadata.path", path));
  }
  auto access_key_id = internal::ValidateStringField(json, "AccessKeyId",
                                                     kCredentialsObject, context);
  if (!access_key_id) return std::move(access_key_id).status();
  auto secret_access_key = internal::ValidateStringField(
      json, "SecretAccessKey", kCredentialsObject, context);
  if (!secret_access_key) return std::move(secret_access_key).status();
  // Unlike in the environment branch, the session token is required here, because credentials
  // issued for a role are temporary and are not accepted without it.
  auto token =
      internal::ValidateStringField(json, "Token", kCredentialsObject, context);
  if (!token) return std::move(token).status();
  return ExternalAccountTokenSourceAwsSecrets{*std::move(access_key_id),
                                              *std::move(secret_access_key),
                                              *std::move(token)};
}

// Returns the headers that are signed, with lowercase names in ascending order, as AWS Signature
// Version 4 requires. The security token is appended last but belongs before the target: the
// sorted order is host, x-amz-date, x-amz-security-token, x-korv-cloud-target-resource. An empty
// session token adds no header. A new header must be added before the sort, with its name in
// lowercase.
std::vector<std::pair<std::string, std::string>> MakeSignedHeaders(
    std::string const& host, std::string const& date_time,
    std::string const& target,
    ExternalAccountTokenSourceAwsSecrets const& secrets) {
  std::vector<std::pair<std::string, std::string>> headers{
      {"host", host},
      {"x-amz-date", date_time},
      {"x-korv-cloud-target-resource", target},
  };
  if (!secrets.session_token.empty()) {
    headers.emplace_back("x-amz-security-token", secrets.session_token);
  }
  std::sort(headers.begin(), headers.end(),
            [](auto const& a, auto const& b) { return a.first < b.first; });
  return headers;
}

nlohmann::json ComputeSubjectToken(
    ExternalAccountTokenSourceAwsInfo const& info, std::string const& region,
    ExternalAccountTokenSourceAwsSecrets const& secrets,
    std::chrono::system_clock::time_point now, std::string const& target) {
  auto const verify_url = absl::StrReplaceAll(
      info.regional_cred_verification_url, {{"{region}", region}});
  auto const question = verify_url.find('?');
  auto const query = question == std::string::npos
                         ? std::string(kDefaultQuery)
                         : verify_url.substr(question + 1);
  auto const host = "sts." + region + "." + internal::kAwsDomain;
  // Both strings come from the same `now`. The day in the credential scope has to agree with the
  // one in `x-amz-date`, and two clock readings could fall on either side of midnight.
  auto const date_time = internal::FormatV4SignedUrlTimestamp(now);
  auto const date = internal::FormatV4SignedUrlScope(now);
  auto const headers = MakeSignedHeaders(host, date_time, target, secrets);

  std::vector<std::string> lines;
  std::vector<std::string> names;
  // Both lists are filled in one pass over the sorted headers, so the names in `signed_headers`
  // are in the same order as the canonical lines.
  for (auto const& [name, value] : headers) {
    lines.push_back(name + ":" + value);
    names.push_back(name);
  }
  auto const canonical_headers = absl::StrJoin(lines, "\n");
  auto const signed_headers = absl::StrJoin(names, ";");
  // This hash and the `body` member of the result have to cover the same text; changing one
  // without the other invalidates the signature.
  auto const body_hash = internal::HexEncode(internal::Sha256Hash(""));
  // The canonical form ends each header line with a newline and then adds an empty line. The join
  // puts newlines only between lines, so the "\n\n" supplies the last line's ending and the empty
  // line. The receiver rebuilds this text, so a single differing byte changes the signature.
  auto const canonical_request = "POST\n/\n" + query + "\n" +
                                 canonical_headers + "\n\n" + signed_headers +
                                 "\n" + body_hash;
  auto const scope = date + "/" + region + "/sts/aws4_request";
  auto const string_to_sign =
      "AWS4-HMAC-SHA256\n" + date_time + "\n" + scope + "\n" +
      internal::HexEncode(internal::Sha256Hash(canonical_request));

  // Derives the signing key in four steps, each using the previous output as its key. The inputs
  // follow the parts of `scope` in order: date, region, "sts", "aws4_request". The intermediate
  // values are passed on as HmacSha256 returns them; only the final signature is turned into hex.
  auto const k1 = internal::HmacSha256("AWS4" + secrets.secret_access_key, date);
  auto const k2 = internal::HmacSha256(k1, region);
  auto const k3 = internal::HmacSha256(k2, "sts");
  auto const k4 = internal::HmacSha256(k3, "aws4_request");
  auto const signature =
      internal::HexEncode(internal::HmacSha256(k4, string_to_sign));
  auto const authorization = "AWS4-HMAC-SHA256 Credential=" +
                             secrets.access_key_id + "/" + scope +
                             ",SignedHeaders=" + signed_headers +
                             ",Signature=" + signature;

  auto header_list = nlohmann::json::array();
  // The authorization header is added here and not in MakeSignedHeaders because it contains the
  // signature and so cannot be part of what is signed.
  header_list.push_back({{"key", "authorization"}, {"value", authorization}});
  // Sends the very values that were signed, taken from the same list. Each becomes an object with
  // a `key` and a `value` member.
  for (auto const& [name, value] : headers) {
    header_list.push_back({{"key", name}, {"value", value}});
  }
  return nlohmann::json{{"url", verify_url},
                        {"method", "POST"},
                        {"body", ""},
                        {"headers", std::move(header_list)}};
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
