/*
 * Decides which kind of background threads a client gets and writes the log lines the pool
 * template needs. The options are checked once, in a fixed order: a queue from the caller wins,
 * then a factory from the caller, then a pool of the configured size. For a queue or a size, the
 * returned factory holds its own copy and makes a new object on each call.
 */
#include "cloud/internal/background_threads_impl.h"
#include "cloud/log.h"
#include <exception>

namespace korvel {
namespace cloud {
namespace internal {

void ReportBackgroundThreadException(std::exception_ptr ex) {
  try {
    // Rethrowing is how the type behind an exception_ptr becomes known; `ex` must not be null.
    std::rethrow_exception(std::move(ex));
  } catch (std::exception const& e) {
    KV_LOG(ERROR) << "background thread: unexpected exception: " << e.what();
  } catch (...) {
    KV_LOG(ERROR) << "background thread: unexpected exception of unknown type";
  }
}

void ReportShutdownError(std::string const& description) {
  KV_LOG(ERROR) << "Shutdown error: " << description;
}

BackgroundThreadsFactory MakeBackgroundThreadsFactory(Options const& opts) {
  if (opts.has<GrpcCompletionQueueOption>()) {
    auto cq = opts.get<GrpcCompletionQueueOption>();
    return [cq]() -> std::unique_ptr<BackgroundThreads> {
      return std::make_unique<CustomerSuppliedBackgroundThreads>(cq);
    };
  }
  if (opts.has<GrpcBackgroundThreadsFactoryOption>()) {
    return opts.get<GrpcBackgroundThreadsFactoryOption>();
  }
  auto const size = opts.get<GrpcBackgroundThreadPoolSizeOption>();
  return [size]() -> std::unique_ptr<BackgroundThreads> {
    // A size of zero is passed on as it is; the pool's constructor turns it into one thread.
    return std::make_unique<AutomaticallyCreatedBackgroundThreadsImpl<>>(size);
  };
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
