/*
 * Moves the process to a German locale so that C number formatting uses a comma. An installed
 * locale is tried first; failing that, localedef compiles one into the scratch directory and
 * LOCPATH points setlocale at it.
 */
#include "testing/driver/decimal_comma_locale.h"

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_testing {
namespace {

constexpr char kLocale[] = "de_DE.UTF-8";

bool BuildLocale(const std::string& dir) {
  // The slash makes localedef write a directory here instead of adding to the system archive; its
  // last part must match the name given to setlocale.
  const std::string output = dir + "/" + kLocale;
  const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8",
                        output.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr,
                   const_cast<char* const*>(argv), environ) != 0) {
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DecimalCommaActive() {
  const std::lconv* conv = std::localeconv();
  return conv != nullptr && std::strcmp(conv->decimal_point, ",") == 0;
}

}  // namespace

bool ActivateDecimalCommaLocale(const std::string& scratch_dir) {
  bool active = std::setlocale(LC_ALL, kLocale) != nullptr;
  if (!active && BuildLocale(scratch_dir)) {
    // The test process owns its environment; no other thread reads it.
    setenv("LOCPATH", scratch_dir.c_str(), 1);
    active = std::setlocale(LC_ALL, kLocale) != nullptr;
  }
  if (active && DecimalCommaActive()) return true;
  // Also reached when setlocale succeeded but the separator is not a comma.
  RestoreCLocale();
  return false;
}

void RestoreCLocale() {
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace odbc_tw_driver_testing
}  // namespace cloud
}  // namespace korvel
