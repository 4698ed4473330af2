// Turns a unified credentials configuration into the token credentials that
// the REST transport asks for authorization headers.
//
// Kinds that fetch tokens over the network are wrapped in the decorator
// chain: optional logging ("refresh"), the token cache, optional logging
// ("cached"). Failures never escape: a configuration that cannot be used
// maps to `ErrorCredentials` reporting why, on every token request.
#ifndef KORVEL_CLOUD_INTERNAL_UNIFIED_REST_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_UNIFIED_REST_CREDENTIALS_H

#include <memory>
#include <string>

#include "cloud/credentials.h"
#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// The factory used when a caller gives none: a fresh libcurl client with no
// endpoint for each exchange, built from the options it is given.
oauth2_internal::HttpClientFactory DefaultHttpClientFactory();

std::shared_ptr<oauth2_internal::Credentials> MapCredentials(
    Credentials const& credentials);
std::shared_ptr<oauth2_internal::Credentials> MapCredentials(
    Credentials const& credentials,
    oauth2_internal::HttpClientFactory client_factory);

// Wraps a freshly built kind in the decorator chain; `options` are the
// configuration's.
std::shared_ptr<oauth2_internal::Credentials> Decorate(
    std::shared_ptr<oauth2_internal::Credentials> credentials,
    oauth2_internal::HttpClientFactory const& client_factory,
    Options const& options);

// `credentials` inside a logging decorator named `phase` when the logging
// components of `options` hold "auth"; else `credentials` unchanged.
std::shared_ptr<oauth2_internal::Credentials> WithLogging(
    std::shared_ptr<oauth2_internal::Credentials> credentials,
    Options const& options, std::string phase);

}  // namespace rest_internal

namespace oauth2 {

// Produces access tokens from a mapped configuration.
class AccessTokenGenerator {
 public:
  virtual ~AccessTokenGenerator() = default;
  virtual StatusOr<AccessToken> GetToken() = 0;
};

// Asks mapped credentials for a token at the current system-clock time.
class AccessTokenGeneratorImpl : public AccessTokenGenerator {
 public:
  explicit AccessTokenGeneratorImpl(
      std::shared_ptr<oauth2_internal::Credentials> credentials)
      : credentials_(std::move(credentials)) {}
  StatusOr<AccessToken> GetToken() override;

 private:
  std::shared_ptr<oauth2_internal::Credentials> credentials_;
};

}  // namespace oauth2
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_UNIFIED_REST_CREDENTIALS_H
