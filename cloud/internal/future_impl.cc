#include "cloud/internal/future_impl.h"

namespace korvel {
namespace cloud {
namespace internal {

void ThrowFutureError(std::future_errc ec, char const* /*step*/) {
  throw std::future_error(ec);
}

std::exception_ptr MakeFutureError(std::future_errc ec) {
  return std::make_exception_ptr(std::future_error(ec));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
