/*
 * Keeps a stack of `ScopedEnvironment` objects, one per change, each remembering the value it
 * found.
 */
#include "testing/client/scoped_client_environment.h"

namespace korvel {
namespace cloud {
namespace testing_util {

ScopedClientEnvironment::ScopedClientEnvironment(
    std::vector<Variable> variables) {
  for (char const* name :
       {"KORVEL_CLOUD_UNIVERSE_DOMAIN", "KORVEL_CLOUD_CPP_USER_PROJECT",
        "KORVEL_CLOUD_QUOTA_PROJECT", "KORVEL_CLOUD_CPP_OPENTELEMETRY_TRACING",
        "KORVEL_CLOUD_CPP_ENABLE_TRACING"}) {
    scopes_.push_back(std::make_unique<ScopedEnvironment>(name, std::nullopt));
  }
  for (auto& v : variables) {
    scopes_.push_back(std::make_unique<ScopedEnvironment>(std::move(v.first),
                                                          std::move(v.second)));
  }
}

// Pops explicitly because std::vector does not promise an order of destruction. With X unset and
// then given as "a" and "b", the pops restore "a" first and then unset X.
ScopedClientEnvironment::~ScopedClientEnvironment() {
  while (!scopes_.empty()) scopes_.pop_back();
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
