// The unified credentials configuration: which credentials a client uses.
//
// A caller describes the credentials it wants with a small immutable
// configuration made by a factory function and stores it in the client's
// options under `UnifiedCredentialsOption`. Each transport later turns the
// configuration into working credentials by visiting it.
#ifndef KORVEL_CLOUD_CREDENTIALS_H
#define KORVEL_CLOUD_CREDENTIALS_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace internal {
class CredentialsVisitor;
}  // namespace internal

class Credentials {
 public:
  virtual ~Credentials() = 0;

 private:
  friend class internal::CredentialsVisitor;
  // Calls the visitor's operation for this configuration's own class.
  virtual void Dispatch(internal::CredentialsVisitor& visitor) const = 0;
};

// The credentials configuration a client uses.
struct UnifiedCredentialsOption {
  using Type = std::shared_ptr<Credentials>;
};

// OAuth scopes requested for tokens.
struct ScopesOption {
  using Type = std::vector<std::string>;
};

// Lifetime requested for impersonated tokens.
struct AccessTokenLifetimeOption {
  using Type = std::chrono::seconds;
};

// Delegate chain of an impersonation.
struct DelegatesOption {
  using Type = std::vector<std::string>;
};

// The user a service account acts for (domain-wide delegation).
struct SubjectOption {
  using Type = std::string;
};

// Path of a PEM file of CA root certificates that HTTP and gRPC clients made
// from these options trust.
struct CARootsFilePathOption {
  using Type = std::string;
};

namespace experimental {

// PEM-encoded CA root certificates held in memory, trusted instead of the
// system's roots by HTTP clients made from these options.
struct CAInMemoryOption {
  using Type = std::vector<std::string>;
};

// The encoding of a client TLS certificate.
enum class SslCertificateType { kPem = 0, kDer = 1, kP12 = 2 };

// A client TLS certificate and its private key, as raw bytes.
struct ClientSslCertificate {
  std::string ssl_certificate;
  std::string ssl_private_key;
  SslCertificateType ssl_certificate_type = SslCertificateType::kPem;
};

// The client certificate HTTP clients made from these options present.
struct ClientSslCertificateOption {
  using Type = ClientSslCertificate;
};

}  // namespace experimental

// Each factory below stores its arguments and never fails: the content is
// checked only when a client turns the configuration into credentials, and a
// problem then fails the requests that need a token.

// Application-default credentials, resolved only when a client builds its
// authentication from them.
std::shared_ptr<Credentials> MakeKorvelDefaultCredentials(Options opts = {});

// A user account, from the text of an "authorized_user" JSON document.
std::shared_ptr<Credentials> MakeUserAccountCredentials(
    std::string authorized_user_json, Options opts = {});

// A service account, from the text of its JSON key.
std::shared_ptr<Credentials> MakeServiceAccountCredentials(
    std::string json_object, Options opts = {});

// An external account, from its JSON configuration text.
std::shared_ptr<Credentials> MakeExternalAccountCredentials(
    std::string json_object, Options opts = {});

// Tokens of `target_service_account`, obtained with `base_credentials`.
std::shared_ptr<Credentials> MakeImpersonateServiceAccountCredentials(
    std::shared_ptr<Credentials> base_credentials,
    std::string target_service_account, Options opts = {});

// Calls without any authentication (for emulators and local fakes).
std::shared_ptr<Credentials> MakeInsecureCredentials(Options opts = {});

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_CREDENTIALS_H
