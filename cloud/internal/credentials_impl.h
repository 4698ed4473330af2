// The configuration classes behind `Credentials` and the visitor that the
// transports use to turn a configuration into working credentials.
//
// Every configuration is immutable. Its options are the ones given to its
// constructor with the defaults of `PopulateAuthOptions` filled in, so a
// caller's own scopes, token lifetime or logging components always win.
#ifndef KORVEL_CLOUD_INTERNAL_CREDENTIALS_IMPL_H
#define KORVEL_CLOUD_INTERNAL_CREDENTIALS_IMPL_H

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/credentials.h"
#include "cloud/internal/access_token.h"
#include "cloud/options.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace internal {

// Declared ahead because `CredentialsVisitor` names these classes in its signatures, while their
// inline `Dispatch` bodies need the complete visitor. That fixes the order: declarations, visitor,
// classes.
class KVSRServiceAccountConfig;
class AuthorizedUserConfig;
class HaldenCredentialsConfig;
class ApiKeyConfig;
class ExternalAccountConfig;
class ServiceAccountConfig;
class ImpersonateServiceAccountConfig;
class AccessTokenConfig;
class KorvelDefaultCredentialsConfig;
class InsecureCredentialsConfig;
class ErrorCredentialsConfig;

// Double dispatch over the configuration classes: the virtual `Credentials::Dispatch` finds the
// class, and the overload of `visit` it calls receives the object with its concrete type. The
// operations return nothing, so an implementation keeps its result in its own members, to be read
// after `dispatch` returns.
class CredentialsVisitor {
 public:
  virtual ~CredentialsVisitor() = default;
  // The overloads are pure, so once one is added for a new class, a visitor that lacks it can no
  // longer be instantiated.
  virtual void visit(KVSRServiceAccountConfig const& cfg) = 0;
  virtual void visit(AuthorizedUserConfig const& cfg) = 0;
  virtual void visit(HaldenCredentialsConfig const& cfg) = 0;
  virtual void visit(ApiKeyConfig const& cfg) = 0;
  virtual void visit(ExternalAccountConfig const& cfg) = 0;
  virtual void visit(ServiceAccountConfig const& cfg) = 0;
  virtual void visit(ImpersonateServiceAccountConfig const& cfg) = 0;
  virtual void visit(AccessTokenConfig const& cfg) = 0;
  virtual void visit(KorvelDefaultCredentialsConfig const& cfg) = 0;
  virtual void visit(InsecureCredentialsConfig const& cfg) = 0;
  virtual void visit(ErrorCredentialsConfig const& cfg) = 0;

  // Calls the operation of `visitor` for the class of `credentials`.
  static void dispatch(Credentials const& credentials,
                       CredentialsVisitor& visitor) {
    // The overrides in the classes below are private, but access is checked against the static
    // type `Credentials`, so the call is made through the base reference.
    credentials.Dispatch(visitor);
  }
};

// Calls the operation of `visitor` for the class of `credentials`.
inline void Dispatch(Credentials const& credentials,
                     CredentialsVisitor& visitor) {
  CredentialsVisitor::dispatch(credentials, visitor);
}

// `options` with the defaults every configuration applies: the
// cloud-platform scope, a token lifetime of 3600 s and the logging
// components of KORVEL_CLOUD_CPP_ENABLE_TRACING, each only when absent.
Options PopulateAuthOptions(Options options);

// Holds an optional path beside a JSON text without deciding between them; that choice is left to
// the visitor.
class KVSRServiceAccountConfig : public Credentials {
 public:
  KVSRServiceAccountConfig(std::optional<std::string> file_path,
                           std::string json_object, std::string audience,
                           Options opts);
  // The accessors return references into the object, so they are valid only while it lives. Copy a
  // value that must outlive the last `shared_ptr` to the credentials.
  std::optional<std::string> const& file_path() const { return file_path_; }
  std::string const& json_object() const { return json_object_; }
  std::string const& audience() const { return audience_; }
  Options const& options() const { return options_; }

 private:
  // `*this` has the type of this class here, which selects the matching overload at compile time.
  // Each class therefore needs its own copy of this line; one shared body in the base would see
  // only `Credentials`, for which there is no overload.
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  std::optional<std::string> file_path_;
  std::string json_object_;
  std::string audience_;
  // Already holds the defaults, so it can differ from the `opts` the caller passed.
  Options options_;
};

class AuthorizedUserConfig : public Credentials {
 public:
  AuthorizedUserConfig(std::string json_object, Options opts);
  std::string const& json_object() const { return json_object_; }
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  std::string json_object_;
  Options options_;
};

class HaldenCredentialsConfig : public Credentials {
 public:
  explicit HaldenCredentialsConfig(Options opts);
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  Options options_;
};

// Carries no options, so `PopulateAuthOptions` is not applied and a visitor finds no scopes,
// lifetime or logging components in it.
class ApiKeyConfig : public Credentials {
 public:
  explicit ApiKeyConfig(std::string api_key) : api_key_(std::move(api_key)) {}
  std::string const& api_key() const { return api_key_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  std::string api_key_;
};

class ExternalAccountConfig : public Credentials {
 public:
  ExternalAccountConfig(std::string json_object, Options opts);
  std::string const& json_object() const { return json_object_; }
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  std::string json_object_;
  Options options_;
};

class ServiceAccountConfig : public Credentials {
 public:
  ServiceAccountConfig(std::optional<std::string> json_object,
                       std::optional<std::string> file_path, Options opts);
  // `nullopt` means that no text was given, whereas an engaged empty string is text that was given
  // and happens to be empty. Test `has_value()` before dereferencing.
  std::optional<std::string> const& json_object() const {
    return json_object_;
  }
  std::optional<std::string> const& file_path() const { return file_path_; }
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  std::optional<std::string> json_object_;
  std::optional<std::string> file_path_;
  Options options_;
};

// Wraps another configuration: the base can be of any class here, even another impersonation, so a
// visitor that resolves the base has to dispatch again on it.
class ImpersonateServiceAccountConfig : public Credentials {
 public:
  ImpersonateServiceAccountConfig(std::shared_ptr<Credentials> base_credentials,
                                  std::string target_service_account,
                                  Options opts);
  std::shared_ptr<Credentials> const& base_credentials() const {
    return base_credentials_;
  }
  std::string const& target_service_account() const {
    return target_service_account_;
  }
  // The options' lifetime, scopes and delegates (zero seconds, empty lists
  // when absent).
  std::chrono::seconds lifetime() const;
  std::vector<std::string> const& scopes() const;
  std::vector<std::string> const& delegates() const;
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  // Shared ownership keeps the base alive at least as long as this object, even after the caller
  // drops its own pointer.
  std::shared_ptr<Credentials> base_credentials_;
  std::string target_service_account_;
  Options options_;
};

class AccessTokenConfig : public Credentials {
 public:
  explicit AccessTokenConfig(AccessToken access_token)
      : access_token_(std::move(access_token)) {}
  AccessToken const& access_token() const { return access_token_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  // Fixed at construction: the class has no way to renew or replace the token.
  AccessToken access_token_;
};

class KorvelDefaultCredentialsConfig : public Credentials {
 public:
  explicit KorvelDefaultCredentialsConfig(Options opts);
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  Options options_;
};

class InsecureCredentialsConfig : public Credentials {
 public:
  // Applies the same defaults as the other classes, so even with empty `opts` the stored options
  // name a scope and a 3600 s lifetime.
  explicit InsecureCredentialsConfig(Options opts);
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  Options options_;
};

// Every use of these credentials reports `status`.
class ErrorCredentialsConfig : public Credentials {
 public:
  explicit ErrorCredentialsConfig(Status status) : status_(std::move(status)) {}
  Status const& status() const { return status_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  // Carries the failure as data, so code that creates credentials can return a non-null object and
  // leave the reporting to a visitor.
  Status status_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CREDENTIALS_IMPL_H
