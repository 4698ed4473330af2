// BackgroundThreads: the owner of the threads that serve one connection's
// CompletionQueue. Every timer, asynchronous completion and deferred
// function of the connection runs on them. Destroying library-owned
// background threads shuts the queue down and joins the threads, so owners
// must not destroy them from a callback running on the queue.
//
// The options here choose the kind: a caller-supplied queue (served by the
// caller's threads), a caller-supplied factory, or a pool of the library's
// own threads of a given size (one when unset or zero).
#ifndef KORVEL_CLOUD_BACKGROUND_THREADS_H_
#define KORVEL_CLOUD_BACKGROUND_THREADS_H_

#include "cloud/completion_queue.h"
#include "cloud/options.h"
#include <cstddef>
#include <functional>
#include <memory>

namespace korvel {
namespace cloud {

class BackgroundThreads {
 public:
  virtual ~BackgroundThreads() = default;
  // A copy of the handle of the queue these threads serve.
  virtual CompletionQueue cq() const = 0;
};

using BackgroundThreadsFactory =
    std::function<std::unique_ptr<BackgroundThreads>()>;

// A queue supplied by the caller, who also runs and shuts it down.
struct GrpcCompletionQueueOption {
  using Type = CompletionQueue;
};

// A factory supplied by the caller.
struct GrpcBackgroundThreadsFactoryOption {
  using Type = BackgroundThreadsFactory;
};

// The number of threads of a library-owned pool; 0 (or unset) means one.
struct GrpcBackgroundThreadPoolSizeOption {
  using Type = std::size_t;
};

namespace internal {

// Chooses the kind of background threads from `opts`; nothing is created
// until the returned factory is called.
BackgroundThreadsFactory MakeBackgroundThreadsFactory(Options const& opts);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_BACKGROUND_THREADS_H_
