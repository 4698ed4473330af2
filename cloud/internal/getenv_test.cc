/*
 * Tests environment lookup, the scoped helper that sets and restores variables, and error-number
 * texts. The environment is shared by the whole process, so each change is tied to a scope.
 */
#include "cloud/internal/getenv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "cloud/internal/strerror.h"
#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;

TEST(GetEnvTest, SetEmptyAndUnset) {
  struct Case {
    std::optional<std::string> value;
  } const cases[] = {{std::nullopt}, {""}, {"value with = sign"}};
  for (auto const& c : cases) {
    ScopedEnvironment env("TW_GETENV_TEST_VAR", c.value);
    EXPECT_EQ(GetEnv("TW_GETENV_TEST_VAR"), c.value);
  }
  // Each loop pass has restored the variable by now, so this holds only if it was unset before the
  // test began.
  EXPECT_EQ(GetEnv("TW_GETENV_TEST_VAR"), std::nullopt);
  EXPECT_EQ(GetEnv(nullptr), std::nullopt);
  EXPECT_EQ(GetEnv(""), std::nullopt);
}

TEST(ScopedEnvironmentTest, RestoresPreviousValue) {
  ScopedEnvironment outer("TW_GETENV_TEST_VAR", "outer");
  {
    // `std::nullopt` unsets the variable for this scope, hiding the outer value.
    ScopedEnvironment inner("TW_GETENV_TEST_VAR", std::nullopt);
    EXPECT_EQ(GetEnv("TW_GETENV_TEST_VAR"), std::nullopt);
  }
  EXPECT_EQ(GetEnv("TW_GETENV_TEST_VAR"), "outer");
}

TEST(StrErrorTest, KnownErrorNumbers) {
  for (int e : {ENOENT, EACCES, EINVAL}) {
    EXPECT_EQ(StrError(e), std::string(std::strerror(e)));
  }
  // The text for an unknown number differs between platforms, so only its presence is checked.
  EXPECT_FALSE(StrError(123456).empty());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
