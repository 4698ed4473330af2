// The authentication step of an asynchronous stub call.
//
// `AsyncCallWithConfiguredContext` asks the strategy to configure the call's
// context, then makes the call through `call`. A context configured at once
// is handed straight to the call, so that cancelling the returned future
// reaches the call itself; otherwise the call follows the configuration. A
// failed configuration is the call's result and nothing is sent.
#ifndef KORVEL_CLOUD_INTERNAL_ASYNC_CONFIGURED_CALL_H
#define KORVEL_CLOUD_INTERNAL_ASYNC_CONFIGURED_CALL_H

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include <grpcpp/client_context.h>

#include "cloud/future.h"
#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename Result, typename Call>
future<Result> AsyncCallWithConfiguredContext(
    GrpcAuthenticationStrategy& auth,
    std::shared_ptr<grpc::ClientContext> context, Call call) {
  auto configured = auth.AsyncConfigureContext(std::move(context));
  if (configured.wait_for(std::chrono::seconds(0)) ==
      std::future_status::ready) {
    auto ready = configured.get();
    if (!ready) return make_ready_future(Result(std::move(ready).status()));
    return call(*std::move(ready));
  }
  return configured.then(
      [call = std::move(call)](
          future<StatusOr<std::shared_ptr<grpc::ClientContext>>> f) mutable {
        auto ready = f.get();
        if (!ready) return make_ready_future(Result(std::move(ready).status()));
        return call(*std::move(ready));
      });
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ASYNC_CONFIGURED_CALL_H
