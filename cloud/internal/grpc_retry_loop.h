// The synchronous retry loop of the gRPC connections.
//
// Every unary operation of a gRPC connection (and every page of a paged
// one) runs through `GrpcRetryLoop`: while the retry policy is not exhausted
// it makes one attempt with a fresh `grpc::ClientContext`, configured from
// the call's options, so that a `GrpcSetupOption` callback (a deadline, say)
// bounds each attempt on its own. A success is returned at once; after a
// failure `NextRetryDelay` either ends the loop with its status or gives the
// delay to sleep on the calling thread before the next attempt. A loop that
// runs out of budget ends with the exhausted error; when no attempt ran at
// all that is DEADLINE_EXCEEDED.
//
// Unlike the REST loop, the failure is always reported to the retry policy
// first (also for a non-idempotent call) and a server's retry delay is
// honoured when `EnableServerRetriesOption` is set.
#ifndef KORVEL_CLOUD_INTERNAL_GRPC_RETRY_LOOP_H
#define KORVEL_CLOUD_INTERNAL_GRPC_RETRY_LOOP_H

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include <grpcpp/client_context.h>

#include "cloud/common_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/configure_context.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// `call` takes (grpc::ClientContext&, Options const&, Request const&) and
// returns a `StatusOr`. `sleeper` defaults to blocking the calling thread.
template <typename Functor, typename Request>
auto GrpcRetryLoop(std::unique_ptr<RetryPolicy> retry_policy,
                   std::unique_ptr<BackoffPolicy> backoff_policy,
                   Idempotency idempotency, Functor&& call,
                   Options const& options, Request const& request,
                   char const* location, Sleeper sleeper = {})
    -> std::invoke_result_t<Functor&, grpc::ClientContext&, Options const&,
                            Request const&> {
  if (!sleeper) {
    sleeper = [](std::chrono::milliseconds d) {
      std::this_thread::sleep_for(d);
    };
  }
  auto sleep = MakeBackoffSleeper(options, std::move(sleeper), "Backoff");
  bool const server_retries = options.has<EnableServerRetriesOption>() &&
                              options.get<EnableServerRetriesOption>();
  Status last;
  while (!retry_policy->IsExhausted()) {
    grpc::ClientContext context;
    ConfigureContext(context, options);
    auto result = call(context, options, request);
    if (result.ok()) return result;
    last = std::move(result).status();
    auto delay = NextRetryDelay(last, location, *retry_policy, *backoff_policy,
                                idempotency, server_retries);
    if (!delay) return std::move(delay).status();
    sleep(*delay);
  }
  return RetryLoopFinalError(true, std::move(last), location);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GRPC_RETRY_LOOP_H
