// The configuration classes behind `Credentials` and the visitor that the
// transports use to turn a configuration into working credentials.
#ifndef KORVEL_CLOUD_INTERNAL_CREDENTIALS_IMPL_H
#define KORVEL_CLOUD_INTERNAL_CREDENTIALS_IMPL_H

#include "cloud/credentials.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace internal {

class KorvelDefaultCredentialsConfig;
class InsecureCredentialsConfig;

class CredentialsVisitor {
 public:
  virtual ~CredentialsVisitor() = default;
  virtual void visit(KorvelDefaultCredentialsConfig const& cfg) = 0;
  virtual void visit(InsecureCredentialsConfig const& cfg) = 0;

  // Calls the operation of `visitor` for the class of `credentials`.
  static void dispatch(Credentials const& credentials,
                       CredentialsVisitor& visitor) {
    credentials.Dispatch(visitor);
  }
};

// Calls the operation of `visitor` for the class of `credentials`.
inline void Dispatch(Credentials const& credentials,
                     CredentialsVisitor& visitor) {
  CredentialsVisitor::dispatch(credentials, visitor);
}

class KorvelDefaultCredentialsConfig : public Credentials {
 public:
  explicit KorvelDefaultCredentialsConfig(Options opts)
      : options_(std::move(opts)) {}
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  Options options_;
};

class InsecureCredentialsConfig : public Credentials {
 public:
  explicit InsecureCredentialsConfig(Options opts)
      : options_(std::move(opts)) {}
  Options const& options() const { return options_; }

 private:
  void Dispatch(CredentialsVisitor& v) const override { v.visit(*this); }
  Options options_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CREDENTIALS_IMPL_H
