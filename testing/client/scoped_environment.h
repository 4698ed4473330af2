// Sets (or unsets) one environment variable for the lifetime of the object
// and restores its previous state afterwards. For tests only: the library
// itself never changes the environment.
#ifndef KORVEL_TESTING_CLIENT_SCOPED_ENVIRONMENT_H
#define KORVEL_TESTING_CLIENT_SCOPED_ENVIRONMENT_H

#include <optional>
#include <string>

namespace korvel {
namespace cloud {
namespace testing_util {

class ScopedEnvironment {
 public:
  // A value of std::nullopt unsets the variable.
  ScopedEnvironment(std::string variable, std::optional<std::string> value);
  ~ScopedEnvironment();

  ScopedEnvironment(ScopedEnvironment const&) = delete;
  ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

 private:
  std::string variable_;
  std::optional<std::string> previous_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_SCOPED_ENVIRONMENT_H
