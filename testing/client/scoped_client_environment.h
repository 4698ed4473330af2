// Gives a client test a known environment: every variable that the common
// client options read (universe domain, user and quota project, tracing
// switches) is unset, and the client's own variables (its endpoint and
// authority variables, say) are set or unset as given. Everything is
// restored when the object ends.
#ifndef KORVEL_TESTING_CLIENT_SCOPED_CLIENT_ENVIRONMENT_H
#define KORVEL_TESTING_CLIENT_SCOPED_CLIENT_ENVIRONMENT_H

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class ScopedClientEnvironment {
 public:
  using Variable = std::pair<std::string, std::optional<std::string>>;

  // `variables` are applied after the common ones are unset, so they may
  // also set a common variable.
  explicit ScopedClientEnvironment(std::vector<Variable> variables = {});
  // Restores in reverse order, so a variable given twice ends as it began.
  ~ScopedClientEnvironment();

  ScopedClientEnvironment(ScopedClientEnvironment const&) = delete;
  ScopedClientEnvironment& operator=(ScopedClientEnvironment const&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedEnvironment>> scopes_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_SCOPED_CLIENT_ENVIRONMENT_H
