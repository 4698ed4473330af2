// Credentials of the service account attached to a virtual machine of the
// maker's cloud, served by the instance metadata server over plain HTTP.
//
// The account's e-mail and scopes, the project id and the universe domain
// are looked up lazily, each under its own mutex, and kept once a lookup
// succeeds. Tokens are asked for on every `GetToken`; the token cache of the
// decorator chain keeps them.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_HALDEN_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_HALDEN_CREDENTIALS_H

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/rest_client.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// The connect time-out of metadata-server requests when the caller sets
// none: away from the cloud the lookup fails fast.
inline constexpr std::chrono::milliseconds kMetadataServerConnectTimeout{
    5000};

// The parsed answer of the service-account query.
struct MetadataServerResponse {
  std::set<std::string> scopes;
  std::string email;
  std::string universe_domain;
};

// One GET of `path` (relative to the metadata root) with the
// "metadata-flavor" header, and "recursive=true" when asked.
StatusOr<std::unique_ptr<rest_internal::RestResponse>>
DoMetadataServerGetRequest(rest_internal::RestClient& client,
                           std::string const& path, bool recursive);

// Reads the body (at most 1 MiB) of the service-account answer; a body that
// is not JSON gives no e-mail, no scopes and the default universe domain.
StatusOr<MetadataServerResponse> ParseMetadataServerResponse(
    rest_internal::RestResponse& response);
// The same over a body already read (also the fuzzing entry point).
MetadataServerResponse ParseMetadataServerResponseBody(absl::string_view body);

// The token answer: "access_token", "expires_in" and "token_type" required.
StatusOr<AccessToken> ParseHaldenRefreshResponse(
    rest_internal::RestResponse& response,
    std::chrono::system_clock::time_point now);

// Whether `text` may be one segment of a metadata or service URL path: no
// "/", "?", "#", "%", white space or control characters.
bool IsSafePathSegment(absl::string_view text);

// The universe-domain lookup only retries UNAVAILABLE.
struct DefaultUniverseDomainRetryTraits {
  static bool IsPermanentFailure(Status const& status) {
    return !status.ok() && status.code() != StatusCode::kUnavailable;
  }
};

// At most 60 s of UNAVAILABLE answers; a clone starts a fresh window.
class DefaultUniverseDomainRetryPolicy : public RetryPolicy {
 public:
  DefaultUniverseDomainRetryPolicy() : impl_(std::chrono::milliseconds(60000)) {}
  bool OnFailure(Status const& status) override {
    return impl_.OnFailure(status);
  }
  bool IsExhausted() const override { return impl_.IsExhausted(); }
  bool IsPermanentFailure(Status const& status) const override {
    return impl_.IsPermanentFailure(status);
  }
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<DefaultUniverseDomainRetryPolicy>();
  }

 private:
  internal::LimitedTimeRetryPolicy<DefaultUniverseDomainRetryTraits> impl_;
};

// The retry and backoff policies that `options` lack, for the lookup.
Options UniverseDomainDefaultOptions(Options const& options);

class HaldenCredentials : public Credentials {
 public:
  HaldenCredentials(Options options, HttpClientFactory client_factory);
  HaldenCredentials(std::string service_account_email, Options options,
                    HttpClientFactory client_factory);
  // With the sleeper that the universe-domain lookup waits through.
  HaldenCredentials(std::string service_account_email, Options options,
                    HttpClientFactory client_factory,
                    internal::Sleeper sleeper);
  ~HaldenCredentials() override = default;

  std::string AccountEmail() const override;
  StatusOr<std::string> universe_domain(Options const& options) const override;
  StatusOr<std::string> universe_domain() const override;
  StatusOr<std::string> project_id(Options const& options) const override;
  StatusOr<std::string> project_id() const override;
  StatusOr<AccessToken> GetToken(TimePoint now) override;

  // The scopes of the last successful service-account query.
  std::set<std::string> scopes() const;

 private:
  std::string RetrieveServiceAccountInfo() const;
  StatusOr<std::string> RetrieveProjectId(Options const& options) const;
  StatusOr<std::string> RetrieveUniverseDomain(Options const& options) const;
  StatusOr<std::unique_ptr<rest_internal::RestClient>> MakeClient(
      Options const& options) const;

  Options options_;
  HttpClientFactory client_factory_;
  internal::Sleeper sleeper_;

  mutable std::mutex info_mu_;
  mutable bool info_retrieved_ = false;
  mutable std::string email_;
  mutable std::set<std::string> scopes_;

  mutable std::mutex universe_domain_mu_;
  mutable std::optional<std::string> universe_domain_;

  mutable std::mutex project_id_mu_;
  mutable std::optional<std::string> project_id_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_HALDEN_CREDENTIALS_H
