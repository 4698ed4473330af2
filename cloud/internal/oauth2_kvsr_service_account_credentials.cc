#include "cloud/internal/oauth2_kvsr_service_account_credentials.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "cloud/credentials.h"
#include "cloud/internal/crypto/secure_wipe.h"
#include "cloud/internal/make_jwt_assertion.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_token_response.h"
#include "cloud/internal/oauth2_token_uri.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/read_capped_file.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using Info = KVSRServiceAccountCredentials::Info;
using Member = nlohmann::json::const_iterator;

constexpr char kPrefix[] = "Invalid KVSRServiceAccountCredentials, ";

constexpr char kRefreshMessage[] =
    "Could not find all required fields in response (access_token, "
    "expires_in, token_type, issued_token_type) while trying to obtain an "
    "access token for KVSR service account credentials.";

constexpr char const* kRefreshKeys[] = {"access_token", "expires_in",
                                        "token_type", "issued_token_type"};

// The exchange server's contract: it names the grant with the token-type
// URN ending in ":token-exchange", not RFC 8693's grant-type URN that the
// external-account exchange sends.
constexpr char kGrantType[] = "urn:ietf:params:oauth:token-type:token-exchange";
constexpr char kRequestedTokenType[] =
    "urn:ietf:params:oauth:token-type:access_token";
constexpr char kSubjectTokenType[] =
    "urn:k8s:params:oauth:token-type:serviceaccount";

using Check = std::function<Status(std::string const& key, Member member,
                                   nlohmann::json const& json,
                                   std::string const& source)>;
using Setter = std::function<void(Info&, Member member)>;

struct KeyEntry {
  char const* key;
  Check check;
  Setter setter;
};

Status Required(std::string const& key, Member member,
                nlohmann::json const& json, std::string const& source) {
  if (member == json.end()) {
    return Status(StatusCode::kInvalidArgument,
                  kPrefix + ("the " + key) +
                      " field is missing on data loaded from " + source);
  }
  if (member->get_ref<std::string const&>().empty()) {
    return Status(StatusCode::kInvalidArgument,
                  kPrefix + ("the " + key) +
                      " field is empty on data loaded from " + source);
  }
  return Status();
}

Status Optional(std::string const&, Member, nlohmann::json const&,
                std::string const&) {
  return Status();
}

template <std::string Info::*Field>
void Set(Info& info, Member member) {
  info.*Field = member->get<std::string>();
}

KeyEntry const kKeys[] = {
    {"project", Required, Set<&Info::project>},
    {"private_key_id", Required, Set<&Info::private_key_id>},
    {"private_key", Required, Set<&Info::private_key>},
    {"name", Required, Set<&Info::name>},
    {"ca_cert_path", Optional, Set<&Info::ca_cert_path>},
    {"token_uri", Required, Set<&Info::token_uri>},
};

// Overwrites the key text the parsed document holds before the document is
// released: the key must live only in the record.
class WipePrivateKeyOnExit {
 public:
  explicit WipePrivateKeyOnExit(nlohmann::json& json) : json_(json) {}
  ~WipePrivateKeyOnExit() {
    if (!json_.is_object()) return;
    auto it = json_.find("private_key");
    if (it != json_.end() && it->is_string()) {
      internal::WipeString(it->get_ref<std::string&>());
    }
  }
  WipePrivateKeyOnExit(WipePrivateKeyOnExit const&) = delete;
  WipePrivateKeyOnExit& operator=(WipePrivateKeyOnExit const&) = delete;

 private:
  nlohmann::json& json_;
};

std::int64_t Seconds(std::chrono::system_clock::time_point tp) {
  return std::chrono::duration_cast<std::chrono::seconds>(tp.time_since_epoch())
      .count();
}

// Compact, keys in order; invalid UTF-8 from a key file is replaced rather
// than thrown on.
std::string Dump(nlohmann::json const& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

StatusOr<Info> ParseKVSRServiceAccountCredentials(std::string const& content,
                                                  std::string const& source) {
  auto json = nlohmann::json::parse(content, nullptr, false);
  WipePrivateKeyOnExit wipe(json);
  if (!json.is_object()) {
    return Status(StatusCode::kInvalidArgument,
                  std::string(kPrefix) + "parsing failed on data loaded from " +
                      source);
  }
  Info info;
  for (auto const& entry : kKeys) {
    std::string const key = entry.key;
    auto const member = json.find(key);
    if (member != json.cend() && !member->is_string()) {
      return Status(StatusCode::kInvalidArgument,
                    kPrefix + ("the " + key) +
                        " field is present and is not a string, on data "
                        "loaded from " +
                        source);
    }
    auto status = entry.check(key, member, json, source);
    if (!status.ok()) return status;
    if (member != json.cend()) entry.setter(info, member);
  }
  return info;
}

std::pair<std::string, std::string> KVSRAssertionComponents(
    Info const& info, std::chrono::system_clock::time_point tp) {
  nlohmann::json header = {{"alg", "ES256"}, {"typ", "JWT"}};
  if (!info.private_key_id.empty()) header["kid"] = info.private_key_id;
  auto const subject =
      "system:serviceaccount:" + info.project + ":" + info.name;
  auto const iat = Seconds(tp);
  nlohmann::json claims = {{"iss", subject},
                           {"sub", subject},
                           {"aud", info.token_uri},
                           {"iat", iat},
                           {"exp", iat + 3600}};
  return {Dump(header), Dump(claims)};
}

StatusOr<nlohmann::json> KVSRTokenExchangePayload(
    Info const& info, std::chrono::system_clock::time_point tp) {
  auto components = KVSRAssertionComponents(info, tp);
  auto jwt = internal::MakeJWTAssertionNoThrow(
      components.first, components.second, info.private_key,
      internal::JwtSigningAlgorithm::kEs256);
  if (!jwt) return std::move(jwt).status();
  return nlohmann::json{{"audience", info.audience},
                        {"grant_type", kGrantType},
                        {"requested_token_type", kRequestedTokenType},
                        {"subject_token", *std::move(jwt)},
                        {"subject_token_type", kSubjectTokenType}};
}

StatusOr<AccessToken> ParseKVSRRefreshResponseBody(
    std::string const& body, std::chrono::system_clock::time_point now) {
  return ParseAccessTokenResponse(
      body, now, kRefreshKeys, kRefreshMessage,
      internal::ErrorInfoBuilder(__FILE__, __LINE__, "ParseRefreshResponse"));
}

StatusOr<AccessToken> KVSRServiceAccountCredentials::ParseRefreshResponse(
    rest_internal::RestResponse& response, TimePoint now) {
  auto body = rest_internal::ReadAllCapped(std::move(response).ExtractPayload(),
                                           rest_internal::kMaxTokenResponseBytes);
  if (!body) return std::move(body).status();
  return ParseKVSRRefreshResponseBody(*body, now);
}

StatusOr<std::shared_ptr<Credentials>>
KVSRServiceAccountCredentials::CreateFromFilePath(
    std::string const& path, std::string const& audience,
    Options const& options, HttpClientFactory client_factory) {
  auto error_info = [] {
    return internal::ErrorInfoBuilder(__FILE__, __LINE__, "CreateFromFilePath");
  };
  if (path.empty()) {
    return internal::InvalidArgumentError(
        "KORVEL_APPLICATION_CREDENTIALS env var was empty.", error_info());
  }
  auto file =
      internal::ReadCappedFile(path, internal::kMaxCredentialsFileBytes);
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
          error_info());
    case internal::FileReadError::kOpen:
    case internal::FileReadError::kNotRegularFile:
    case internal::FileReadError::kRead:
      return internal::UnknownError("Cannot open credentials file " + path,
                                    error_info());
  }
  return CreateFromJsonContents(file.contents, audience, options,
                                std::move(client_factory));
}

StatusOr<std::shared_ptr<Credentials>>
KVSRServiceAccountCredentials::CreateFromJsonContents(
    std::string const& contents, std::string const& audience,
    Options const& options, HttpClientFactory client_factory) {
  auto info = ParseKVSRServiceAccountCredentials(contents, "memory");
  if (!info) return std::move(info).status();
  info->audience = audience;
  // Prove the key before the object exists.
  auto components = KVSRAssertionComponents(
      *info, std::chrono::system_clock::time_point{});
  auto jwt = internal::MakeJWTAssertionNoThrow(
      components.first, components.second, info->private_key,
      internal::JwtSigningAlgorithm::kEs256);
  if (!jwt) {
    internal::WipeString(info->private_key);
    return std::move(jwt).status();
  }
  return std::shared_ptr<Credentials>(
      std::make_shared<KVSRServiceAccountCredentials>(*std::move(info), options,
                                                      std::move(client_factory)));
}

KVSRServiceAccountCredentials::KVSRServiceAccountCredentials(
    Info info, Options options, HttpClientFactory client_factory)
    : info_(std::move(info)),
      options_(std::move(options)),
      client_factory_(std::move(client_factory)) {}

KVSRServiceAccountCredentials::~KVSRServiceAccountCredentials() {
  internal::WipeString(info_.private_key);
}

StatusOr<AccessToken> KVSRServiceAccountCredentials::GetToken(TimePoint now) {
  auto valid = ValidateTokenUri(info_.token_uri, "token_uri");
  if (!valid.ok()) return valid;
  auto options = options_;
  if (!info_.ca_cert_path.empty()) {
    options.set<CARootsFilePathOption>(info_.ca_cert_path);
  }
  auto client = client_factory_ ? client_factory_(options) : nullptr;
  if (!client) {
    return internal::InternalError("no HTTP client for the token request",
                                   KV_ERROR_INFO());
  }
  auto request = rest_internal::RestRequest(info_.token_uri)
                     .AddHeader("Content-Type", "application/json");
  auto body = KVSRTokenExchangePayload(info_, now);
  if (!body) return std::move(body).status();
  auto text = Dump(*body);
  struct WipeOnExit {
    std::string& s;
    ~WipeOnExit() { internal::WipeString(s); }
  } wipe{text};
  rest_internal::RestContext context;
  auto response = client->Post(
      context, request,
      rest_internal::RestPayload{absl::MakeConstSpan(text.data(), text.size())});
  if (!response) return std::move(response).status();
  if (rest_internal::IsHttpError(**response)) {
    return rest_internal::AsHttpErrorStatus(*std::move(response));
  }
  return ParseRefreshResponse(**response, now);
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
