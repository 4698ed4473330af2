// Service-account keys: the in-memory record of a key, the reader of JSON key
// files, and the step that adds caller-chosen scopes and a subject.
//
// A PKCS#12 key file gives the same record (parse_service_account_p12_file).
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_KEY_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_KEY_H

#include <optional>
#include <set>
#include <string>

#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct ServiceAccountCredentialsInfo {
  // The account's identity (a numeric id for a PKCS#12 key).
  std::string client_email;
  // Empty when a JSON key has none; "--unknown--" for a PKCS#12 key.
  std::string private_key_id;
  // PEM text of the PKCS#8 private key; checked only when signing.
  std::string private_key;
  std::string token_uri;
  // Absent means the cloud-platform scope.
  std::optional<std::set<std::string>> scopes;
  std::optional<std::string> subject;
  bool enable_self_signed_jwt = true;
  std::optional<std::string> universe_domain;
  std::optional<std::string> project_id;
};

// Reads the text of a JSON key file. `source` names where the text came
// from in error messages; `default_token_uri` is used when the key has no
// "token_uri". Every failure is INVALID_ARGUMENT with empty error details.
StatusOr<ServiceAccountCredentialsInfo> ParseServiceAccountCredentials(
    std::string const& content, std::string const& source,
    std::string const& default_token_uri);

// Applies `ScopesOption` (as a set, replacing earlier scopes) and
// `SubjectOption` from `options` to `info`.
void ApplyServiceAccountOptions(Options const& options,
                                ServiceAccountCredentialsInfo& info);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_KEY_H
