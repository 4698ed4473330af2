#include "cloud/internal/grpc_async_access_token_cache.h"

#include <exception>
#include <utility>
#include <vector>

#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace internal {

namespace {

using TokenPromise = promise<StatusOr<AccessToken>>;

Status ShutDownStatus() {
  return UnavailableError("access token cache shut down", KV_ERROR_INFO());
}

// Satisfies a promise without letting an exception out (a continuation
// that throws, or a promise already satisfied); used where nothing could
// handle one.
void SetQuietly(TokenPromise& p, StatusOr<AccessToken> value) noexcept {
  try {
    p.set_value(std::move(value));
  } catch (...) {
  }
}

// Completes one waiter on a queue thread. When the queue drops it unrun
// (it was shut down), its destruction completes the waiter instead, so the
// waiter never sees a broken promise.
class SetStatus {
 public:
  SetStatus(TokenPromise p, StatusOr<AccessToken> value)
      : promise_(std::move(p)), value_(std::move(value)) {}
  SetStatus(SetStatus const&) = delete;
  SetStatus& operator=(SetStatus const&) = delete;

  ~SetStatus() {
    if (!done_) SetQuietly(promise_, ShutDownStatus());
  }

  void operator()() {
    if (done_) return;
    done_ = true;
    promise_.set_value(std::move(value_));
  }

 private:
  TokenPromise promise_;
  StatusOr<AccessToken> value_;
  bool done_ = false;
};

}  // namespace

constexpr std::chrono::seconds GrpcAsyncAccessTokenCache::kUsableMargin;
constexpr std::chrono::seconds GrpcAsyncAccessTokenCache::kRefreshMargin;

std::shared_ptr<GrpcAsyncAccessTokenCache> GrpcAsyncAccessTokenCache::Make(
    CompletionQueue cq, AsyncTokenSource source) {
  return std::shared_ptr<GrpcAsyncAccessTokenCache>(
      new GrpcAsyncAccessTokenCache(std::move(cq), std::move(source)));
}

GrpcAsyncAccessTokenCache::GrpcAsyncAccessTokenCache(CompletionQueue cq,
                                                     AsyncTokenSource source)
    : cq_(std::move(cq)), source_(std::move(source)) {}

GrpcAsyncAccessTokenCache::~GrpcAsyncAccessTokenCache() {
  // Nobody else can reach the cache now; a refresh still running finds it
  // gone and drops its result.
  auto waiting = std::move(waiting_);
  for (auto& p : waiting) SetQuietly(p, ShutDownStatus());
}

StatusOr<AccessToken> GrpcAsyncAccessTokenCache::GetToken(TimePoint now,
                                                          TimePoint deadline) {
  std::unique_lock<std::mutex> lk(mu_);
  if (token_.expiration >= now + kUsableMargin) {
    auto token = token_;
    if (token_.expiration <= now + kRefreshMargin) {
      BeginRefresh(std::move(lk));
    }
    return token;
  }
  auto f = EnqueueWaiter(std::move(lk));
  auto const remaining = deadline - std::chrono::system_clock::now();
  if (remaining <= std::chrono::system_clock::duration::zero() ||
      f.wait_for(remaining) != std::future_status::ready) {
    // The refresh goes on and serves later lookups.
    return DeadlineExceededError(
        "no access token became available before the call's deadline",
        KV_ERROR_INFO());
  }
  try {
    return f.get();
  } catch (std::exception const&) {
    return ShutDownStatus();
  }
}

future<StatusOr<AccessToken>> GrpcAsyncAccessTokenCache::AsyncGetToken(
    TimePoint now) {
  std::unique_lock<std::mutex> lk(mu_);
  if (token_.expiration >= now + kUsableMargin) {
    auto token = token_;
    if (token_.expiration <= now + kRefreshMargin) {
      BeginRefresh(std::move(lk));
    }
    return make_ready_future(StatusOr<AccessToken>(std::move(token)));
  }
  return EnqueueWaiter(std::move(lk));
}

future<StatusOr<AccessToken>> GrpcAsyncAccessTokenCache::EnqueueWaiter(
    std::unique_lock<std::mutex> lk) {
  waiting_.emplace_back();
  auto f = waiting_.back().get_future();
  BeginRefresh(std::move(lk));
  return f;
}

void GrpcAsyncAccessTokenCache::BeginRefresh(std::unique_lock<std::mutex> lk) {
  if (refreshing_) return;
  refreshing_ = true;
  std::weak_ptr<GrpcAsyncAccessTokenCache> weak = shared_from_this();
  lk.unlock();
  // A source that answers at once runs the continuation here, after the
  // lock was released.
  source_(cq_).then([weak](future<StatusOr<AccessToken>> f) {
    if (auto self = weak.lock()) self->OnRefresh(std::move(f));
  });
}

void GrpcAsyncAccessTokenCache::OnRefresh(future<StatusOr<AccessToken>> f) {
  StatusOr<AccessToken> result;
  try {
    result = f.get();
  } catch (std::exception const&) {
    result = ShutDownStatus();
  }
  std::unique_lock<std::mutex> lk(mu_);
  refreshing_ = false;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  StatusOr<AccessToken> value;
  if (result) {
    token_ = *std::move(result);
    value = token_;
  } else {
    value = std::move(result).status();
  }
  lk.unlock();
  // Scheduled outside the lock: a queue that drops the completion at once
  // completes the waiter here, and its continuation may call the cache.
  for (auto& p : waiting) {
    // The queue copies what it runs; the completion itself is shared.
    auto set = std::make_shared<SetStatus>(std::move(p), value);
    cq_.RunAsync([set] { (*set)(); });
  }
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
