// The text of an errno value, safe to call from any thread.
#ifndef KORVEL_CLOUD_INTERNAL_STRERROR_H
#define KORVEL_CLOUD_INTERNAL_STRERROR_H

#include <string>

namespace korvel {
namespace cloud {
namespace internal {

std::string StrError(int errnum);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_STRERROR_H
