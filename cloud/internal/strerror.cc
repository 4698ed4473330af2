#include "cloud/internal/strerror.h"

#include <cerrno>
#include <cstring>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// strerror_r comes in two shapes: the XSI one returns an int and fills the
// buffer, the GNU one returns a pointer to the text (which may or may not be
// the buffer). Overloads pick the right handling at compile time.
[[maybe_unused]] std::string HandleResult(int result, char const* buffer, int errnum) {
  if (result == 0) return buffer;
  return "Cannot get error message for errno=" + std::to_string(errnum) +
         ", result=" + std::to_string(result) +
         ", errno=" + std::to_string(errno);
}

[[maybe_unused]] std::string HandleResult(char const* result, char const*,
                                          int) {
  return result;
}

}  // namespace

std::string StrError(int errnum) {
  char buffer[1024];
  buffer[0] = '\0';
  auto const result = strerror_r(errnum, buffer, sizeof(buffer));
  return HandleResult(result, buffer, errnum);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
