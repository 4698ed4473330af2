/*
 * Builds the configuration objects behind `Credentials` and the public factories that hand them
 * out as shared pointers. A factory moves its arguments into the matching configuration class, and
 * each constructor here passes its options through `PopulateAuthOptions` before storing them.
 * Nothing here parses the JSON text or opens a file; the values are kept for a visitor to read
 * later.
 */
#include "cloud/internal/credentials_impl.h"

#include <memory>

#include "cloud/common_options.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/populate_common_options.h"

namespace korvel {
namespace cloud {

Credentials::~Credentials() = default;

namespace internal {

Options PopulateAuthOptions(Options options) {
  // The left side of a merge wins and the right side fills in only absent options. With a caller's
  // lifetime of 60 s and no scopes, the result keeps 60 s and gains the cloud-platform scope.
  options = MergeOptions(
      std::move(options),
      Options{}
          .set<ScopesOption>({kCloudPlatformScope})
          .set<AccessTokenLifetimeOption>(std::chrono::seconds(3600)));
  // The tracing variable is consulted on each call, so a change to it affects configurations built
  // afterwards but not existing ones. The option is set even when the list is empty.
  return MergeOptions(
      std::move(options),
      Options{}.set<LoggingComponentsOption>(DefaultTracingComponents()));
}

KVSRServiceAccountConfig::KVSRServiceAccountConfig(
    std::optional<std::string> file_path, std::string json_object,
    std::string audience, Options opts)
    : file_path_(std::move(file_path)),
      json_object_(std::move(json_object)),
      audience_(std::move(audience)),
      options_(PopulateAuthOptions(std::move(opts))) {}

AuthorizedUserConfig::AuthorizedUserConfig(std::string json_object,
                                           Options opts)
    : json_object_(std::move(json_object)),
      options_(PopulateAuthOptions(std::move(opts))) {}

HaldenCredentialsConfig::HaldenCredentialsConfig(Options opts)
    : options_(PopulateAuthOptions(std::move(opts))) {}

ExternalAccountConfig::ExternalAccountConfig(std::string json_object,
                                             Options opts)
    : json_object_(std::move(json_object)),
      options_(PopulateAuthOptions(std::move(opts))) {}

// Both leading arguments have the same type, and the JSON text comes first here while
// `KVSRServiceAccountConfig` takes the path first. Swapped arguments would still compile.
ServiceAccountConfig::ServiceAccountConfig(
    std::optional<std::string> json_object,
    std::optional<std::string> file_path, Options opts)
    : json_object_(std::move(json_object)),
      file_path_(std::move(file_path)),
      options_(PopulateAuthOptions(std::move(opts))) {}

ImpersonateServiceAccountConfig::ImpersonateServiceAccountConfig(
    std::shared_ptr<Credentials> base_credentials,
    std::string target_service_account, Options opts)
    : base_credentials_(std::move(base_credentials)),
      target_service_account_(std::move(target_service_account)),
      options_(PopulateAuthOptions(std::move(opts))) {}

std::chrono::seconds ImpersonateServiceAccountConfig::lifetime() const {
  // This is 3600 s unless the caller set a lifetime, since the constructor has already filled in
  // the defaults.
  return options_.get<AccessTokenLifetimeOption>();
}

std::vector<std::string> const& ImpersonateServiceAccountConfig::scopes()
    const {
  return options_.get<ScopesOption>();
}

std::vector<std::string> const& ImpersonateServiceAccountConfig::delegates()
    const {
  // `PopulateAuthOptions` has no default for delegates, so an absent option gives an empty list
  // here.
  return options_.get<DelegatesOption>();
}

KorvelDefaultCredentialsConfig::KorvelDefaultCredentialsConfig(Options opts)
    : options_(PopulateAuthOptions(std::move(opts))) {}

InsecureCredentialsConfig::InsecureCredentialsConfig(Options opts)
    : options_(PopulateAuthOptions(std::move(opts))) {}

}  // namespace internal

std::shared_ptr<Credentials> MakeKorvelDefaultCredentials(Options opts) {
  return std::make_shared<internal::KorvelDefaultCredentialsConfig>(
      std::move(opts));
}

std::shared_ptr<Credentials> MakeUserAccountCredentials(
    std::string authorized_user_json, Options opts) {
  return std::make_shared<internal::AuthorizedUserConfig>(
      std::move(authorized_user_json), std::move(opts));
}

std::shared_ptr<Credentials> MakeServiceAccountCredentials(
    std::string json_object, Options opts) {
  // The text becomes an engaged optional even when it is empty, and the path stays unset, so a
  // visitor can tell that JSON was given.
  return std::make_shared<internal::ServiceAccountConfig>(
      std::move(json_object), std::nullopt, std::move(opts));
}

std::shared_ptr<Credentials> MakeExternalAccountCredentials(
    std::string json_object, Options opts) {
  return std::make_shared<internal::ExternalAccountConfig>(
      std::move(json_object), std::move(opts));
}

std::shared_ptr<Credentials> MakeImpersonateServiceAccountCredentials(
    std::shared_ptr<Credentials> base_credentials,
    std::string target_service_account, Options opts) {
  return std::make_shared<internal::ImpersonateServiceAccountConfig>(
      std::move(base_credentials), std::move(target_service_account),
      std::move(opts));
}

std::shared_ptr<Credentials> MakeInsecureCredentials(Options opts) {
  return std::make_shared<internal::InsecureCredentialsConfig>(
      std::move(opts));
}

}  // namespace cloud
}  // namespace korvel
