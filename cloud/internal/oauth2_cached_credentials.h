// A token cache over other credentials: the wrapped credentials are asked
// for a new token only when the cached one has 300 seconds or less to live.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_CACHED_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_CACHED_CREDENTIALS_H

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class CachedCredentials : public Credentials {
 public:
  explicit CachedCredentials(std::shared_ptr<Credentials> impl);
  ~CachedCredentials() override = default;

  // These forward to the wrapped credentials without taking the lock.
  StatusOr<std::vector<std::uint8_t>> SignBlob(
      std::optional<std::string> const& signing_service_account,
      std::string const& string_to_sign) const override;
  std::string AccountEmail() const override;
  std::string KeyId() const override;
  StatusOr<std::string> universe_domain(Options const& options) const override;
  StatusOr<std::string> universe_domain() const override;
  StatusOr<std::string> project_id(Options const& options) const override;
  StatusOr<std::string> project_id() const override;
  oauth2_internal::AllowedLocationsRequest AllowedLocationsRequest()
      const override;

  // The cached token while more than 300 s of it remain; otherwise a
  // refresh, under the lock, so concurrent callers wait for one fetch. A
  // failed refresh returns the cached token while it is still valid.
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  std::shared_ptr<Credentials> impl_;
  std::mutex mu_;
  AccessToken token_;  // empty, expired at the epoch, until the first fetch
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_CACHED_CREDENTIALS_H
