#include "cloud/internal/oauth2_error_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

ErrorCredentials::ErrorCredentials(Status status)
    : status_(std::move(status)) {
  // A result cannot be made from an OK status: keep these credentials
  // failing rather than throwing on every use.
  if (status_.ok()) {
    status_ = Status(StatusCode::kUnknown,
                     "error credentials were created without an error");
  }
}

StatusOr<std::string> ErrorCredentials::universe_domain(Options const&) const {
  return status_;
}

StatusOr<std::string> ErrorCredentials::universe_domain() const {
  return status_;
}

StatusOr<AccessToken> ErrorCredentials::GetToken(TimePoint) { return status_; }

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
