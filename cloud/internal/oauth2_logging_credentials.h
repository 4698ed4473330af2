// A decorator that writes one DEBUG line for each operation passing through
// it, tagged with its place in the decorator chain ("refresh", "cached",
// "rab"). Tokens appear shortened to 32 characters.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_LOGGING_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_LOGGING_CREDENTIALS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/internal/oauth2_credentials.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class LoggingCredentials : public Credentials {
 public:
  LoggingCredentials(std::string phase, TracingOptions tracing_options,
                     std::shared_ptr<Credentials> impl);
  ~LoggingCredentials() override = default;

  StatusOr<std::vector<std::uint8_t>> SignBlob(
      std::optional<std::string> const& signing_service_account,
      std::string const& string_to_sign) const override;
  std::string AccountEmail() const override;
  std::string KeyId() const override;
  StatusOr<std::string> universe_domain(Options const& options) const override;
  StatusOr<std::string> universe_domain() const override;
  StatusOr<std::string> project_id(Options const& options) const override;
  StatusOr<std::string> project_id() const override;
  StatusOr<AccessToken> GetToken(TimePoint now) override;
  oauth2_internal::AllowedLocationsRequest AllowedLocationsRequest()
      const override;

 private:
  std::string phase_;
  TracingOptions tracing_options_;
  std::shared_ptr<Credentials> impl_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_LOGGING_CREDENTIALS_H
