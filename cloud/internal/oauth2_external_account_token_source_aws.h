// The AWS origin of an external account's subject token: a GetCallerIdentity
// request to the AWS Security Token Service, signed with Signature Version 4
// but never sent, written as JSON and percent-encoded. The token exchange
// hands it on; the exchange endpoint sends it and learns who the workload is.
//
// The region and the temporary AWS credentials come from the environment or
// from the AWS instance metadata service (with an IMDSv2 session token when
// configured). Nothing is cached: each call fetches and signs anew.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_TOKEN_SOURCE_AWS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_TOKEN_SOURCE_AWS_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/internal/json_parsing.h"
#include "cloud/internal/oauth2_external_account_token_source.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct ExternalAccountTokenSourceAwsInfo {
  std::string environment_id;
  std::string region_url;
  std::string url;
  std::string regional_cred_verification_url;
  std::string imdsv2_session_token_url;
};

struct ExternalAccountTokenSourceAwsSecrets {
  std::string access_key_id;
  std::string secret_access_key;
  std::string session_token;  // may be empty
};

// True when `url` begins with one of the two metadata origins
// (`kAwsMetadataIpv4Origin`, `kAwsMetadataIpv6Origin`) exactly.
bool IsAwsMetadataUrl(std::string const& url);

StatusOr<ExternalAccountTokenSourceAwsInfo> ParseExternalAccountTokenSourceAws(
    nlohmann::json const& credentials_source,
    internal::ErrorContext const& context);

StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSourceAws(
    nlohmann::json const& credentials_source, std::string const& target,
    internal::ErrorContext const& context);

// The callable a maker returns: immutable, copyable, safe to call from
// several threads at once.
class ExternalAccountTokenSourceAws {
 public:
  ExternalAccountTokenSourceAws(ExternalAccountTokenSourceAwsInfo info,
                                std::string target,
                                internal::ErrorContext context);

  StatusOr<SubjectToken> operator()(HttpClientFactory const& client_factory,
                                    Options const& options) const;

 private:
  ExternalAccountTokenSourceAwsInfo info_;
  std::string target_;
  internal::ErrorContext context_;
};

// The IMDSv2 session token, or "" (and no request) when none is configured.
StatusOr<std::string> FetchMetadataToken(
    ExternalAccountTokenSourceAwsInfo const& info,
    HttpClientFactory const& client_factory, Options const& options,
    internal::ErrorContext const& context);

// "AWS_REGION", then "AWS_DEFAULT_REGION", else the metadata's availability
// zone without its last character.
StatusOr<std::string> FetchRegion(ExternalAccountTokenSourceAwsInfo const& info,
                                  std::string const& session_token,
                                  HttpClientFactory const& client_factory,
                                  Options const& options,
                                  internal::ErrorContext const& context);

// "AWS_ACCESS_KEY_ID" and "AWS_SECRET_ACCESS_KEY" (both set), else the
// role's credentials from the metadata service.
StatusOr<ExternalAccountTokenSourceAwsSecrets> FetchSecrets(
    ExternalAccountTokenSourceAwsInfo const& info,
    std::string const& session_token, HttpClientFactory const& client_factory,
    Options const& options, internal::ErrorContext const& context);

// One GET of the metadata service: the whole body (at most 1 MiB).
StatusOr<std::string> FetchMetadata(std::string const& url,
                                    std::string const& session_token,
                                    HttpClientFactory const& client_factory,
                                    Options const& options);

// The signed headers, sorted by name.
std::vector<std::pair<std::string, std::string>> MakeSignedHeaders(
    std::string const& host, std::string const& date_time,
    std::string const& target,
    ExternalAccountTokenSourceAwsSecrets const& secrets);

// The signed GetCallerIdentity request as a JSON document.
nlohmann::json ComputeSubjectToken(
    ExternalAccountTokenSourceAwsInfo const& info, std::string const& region,
    ExternalAccountTokenSourceAwsSecrets const& secrets,
    std::chrono::system_clock::time_point now, std::string const& target);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_TOKEN_SOURCE_AWS_H
