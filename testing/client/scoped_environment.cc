/*
 * Saves a variable's state on construction and puts it back on destruction, both through `Apply`.
 */
#include "testing/client/scoped_environment.h"

#include <cstdlib>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

void Apply(std::string const& variable,
           std::optional<std::string> const& value) {
  if (value) {
    ::setenv(variable.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(variable.c_str());
  }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string variable,
                                     std::optional<std::string> value)
    : variable_(std::move(variable)) {
  // Copies the text at once, since a later setenv may invalidate the pointer. `previous_` stays
  // empty only for an unset variable, so one set to "" is restored as "".
  if (auto const* current = std::getenv(variable_.c_str())) {
    previous_ = current;
  }
  Apply(variable_, value);
}

ScopedEnvironment::~ScopedEnvironment() { Apply(variable_, previous_); }

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
