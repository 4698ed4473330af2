// One access token shared by the calls of a gRPC authentication strategy
// whose tokens come from an asynchronous source (the impersonation
// strategy's IAM calls).
//
// A token is handed out while it has at least 30 s left; with 300 s or less
// left a refresh starts in the background, and with less than 30 s left
// callers wait for the refresh. At most one refresh runs at a time: every
// caller that has to wait joins the running one, and all of them get its
// result, in the order they asked, completed on the completion queue's
// threads (never inline under the cache's lock). A failed refresh leaves
// the stored token as it was; the next lookup starts another.
//
// No waiter is left with a broken promise: destroying the cache, or a
// completion that the shut-down queue drops unrun, completes the waiter with
// UNAVAILABLE "access token cache shut down". The synchronous lookup waits
// only until the deadline it is given.
#ifndef KORVEL_CLOUD_INTERNAL_GRPC_ASYNC_ACCESS_TOKEN_CACHE_H
#define KORVEL_CLOUD_INTERNAL_GRPC_ASYNC_ACCESS_TOKEN_CACHE_H

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/access_token.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// Produces a new token; called with the cache's completion queue.
using AsyncTokenSource =
    std::function<future<StatusOr<AccessToken>>(CompletionQueue&)>;

class GrpcAsyncAccessTokenCache
    : public std::enable_shared_from_this<GrpcAsyncAccessTokenCache> {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // A token is handed out while its expiration is at least this far ahead.
  static constexpr std::chrono::seconds kUsableMargin{30};
  // A refresh starts when the expiration is at most this far ahead.
  static constexpr std::chrono::seconds kRefreshMargin{300};

  // Fetches nothing yet.
  static std::shared_ptr<GrpcAsyncAccessTokenCache> Make(
      CompletionQueue cq, AsyncTokenSource source);

  ~GrpcAsyncAccessTokenCache();
  GrpcAsyncAccessTokenCache(GrpcAsyncAccessTokenCache const&) = delete;
  GrpcAsyncAccessTokenCache& operator=(GrpcAsyncAccessTokenCache const&) =
      delete;

  // The token usable at `now`, waiting for a refresh when needed, but not
  // past `deadline` (then DEADLINE_EXCEEDED). The refresh and the waiters'
  // completions run on the queue's threads, which must be running.
  StatusOr<AccessToken> GetToken(TimePoint now, TimePoint deadline);

  // Never blocks: a satisfied future for a usable token, else one satisfied
  // on a queue thread when the refresh ends.
  future<StatusOr<AccessToken>> AsyncGetToken(TimePoint now);

 private:
  GrpcAsyncAccessTokenCache(CompletionQueue cq, AsyncTokenSource source);

  // Both take over the held lock and release it.
  future<StatusOr<AccessToken>> EnqueueWaiter(std::unique_lock<std::mutex> lk);
  void BeginRefresh(std::unique_lock<std::mutex> lk);
  void OnRefresh(future<StatusOr<AccessToken>> f);

  CompletionQueue cq_;
  AsyncTokenSource source_;
  std::mutex mu_;
  AccessToken token_;
  bool refreshing_ = false;
  std::deque<promise<StatusOr<AccessToken>>> waiting_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GRPC_ASYNC_ACCESS_TOKEN_CACHE_H
