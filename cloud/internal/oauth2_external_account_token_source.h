// Where an external account's subject token comes from: a file the platform
// keeps current, or a local URL, delivered as the whole content ("text") or
// as one string field of a JSON object ("json").
//
// A maker validates its part of `credential_source` once; the source it
// returns reads the file or fetches the URL on every call.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_TOKEN_SOURCE_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_TOKEN_SOURCE_H

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/json_parsing.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct SubjectToken {
  std::string token;
};

using ExternalAccountTokenSource = std::function<StatusOr<SubjectToken>(
    HttpClientFactory const&, Options const&)>;

struct ExternalAccountSourceFormat {
  std::string type;
  std::string subject_token_field_name;
};

StatusOr<ExternalAccountSourceFormat> ParseExternalAccountSourceFormat(
    nlohmann::json const& credentials_source,
    internal::ErrorContext const& context);

StatusOr<std::map<std::string, std::string>> ParseHeaders(
    nlohmann::json const& credentials_source,
    internal::ErrorContext const& context);

StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSourceFile(
    nlohmann::json const& credentials_source,
    internal::ErrorContext const& context);

// The URL must be https, or http to a loopback or link-local host.
StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSourceUrl(
    nlohmann::json const& credentials_source,
    internal::ErrorContext const& context);

// The body of a GET of `url` (at most 1 MiB); transport and HTTP errors
// keep their code and gain the context.
StatusOr<std::string> FetchUrlContents(
    HttpClientFactory const& client_factory, Options const& options,
    std::string const& url, std::map<std::string, std::string> const& headers,
    internal::ErrorContext const& context);

// The same code and message, with the context and reason "HTTP REQUEST".
Status DecorateHttpError(Status const& status,
                         internal::ErrorContext const& context);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_TOKEN_SOURCE_H
