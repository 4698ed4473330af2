// Pieces every retrying gRPC connection shares.
//
// `CallOptionsOver` gives an operation its options: the calling thread's
// current options merged over the connection's own (the current ones win),
// so a call made without options installed, or with a policy option left
// empty, still has every policy. `MakeGrpcPagedRange` turns one paged list
// call into a lazy range: the caller's page token is cleared (a listing
// always starts at the first page) and every page runs the retry loop with
// fresh clones of the call's retry and backoff policies, so each page's
// budget starts when that page is requested.
#ifndef KORVEL_CLOUD_INTERNAL_GRPC_CONNECTION_HELPERS_H
#define KORVEL_CLOUD_INTERNAL_GRPC_CONNECTION_HELPERS_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/grpc_retry_loop.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/paged_stream_reader.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/internal/stream_range.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename... PolicyOptions>
std::shared_ptr<Options const> CallOptionsOver(
    Options const& connection_options) {
  auto current = SaveCurrentOptions();
  if (current &&
      (... && (current->has<PolicyOptions>() && current->get<PolicyOptions>()))) {
    return current;
  }
  auto merged = MergeOptions(current ? *current : Options{}, connection_options);
  // A policy present but empty in the current options falls back to the
  // connection's own.
  (..., (merged.get<PolicyOptions>()
             ? void()
             : void(merged.set<PolicyOptions>(
                   connection_options.get<PolicyOptions>()))));
  return std::make_shared<Options const>(std::move(merged));
}

// `call` takes (grpc::ClientContext&, Options const&, Request const&) and
// returns `StatusOr<Response>`; `extract` moves the page's elements out of a
// response. The range keeps `options` for every page it loads.
template <typename T, typename Request, typename Response, typename Call,
          typename Extract>
StreamRange<T> MakeGrpcPagedRange(std::shared_ptr<Options const> options,
                                  Request request,
                                  std::unique_ptr<RetryPolicy> retry,
                                  std::unique_ptr<BackoffPolicy> backoff,
                                  Idempotency idempotency, Call call,
                                  Extract extract, char const* location) {
  request.clear_page_token();
  std::shared_ptr<RetryPolicy const> retry_prototype = std::move(retry);
  std::shared_ptr<BackoffPolicy const> backoff_prototype = std::move(backoff);
  auto loader = [retry_prototype, backoff_prototype, idempotency,
                 call = std::move(call), location](Options const& page_options,
                                                   Request const& page) {
    return GrpcRetryLoop(retry_prototype->clone(), backoff_prototype->clone(),
                         idempotency, call, page_options, page, location);
  };
  return MakePagedStreamRange<T, Request, Response>(
      std::move(options), std::move(request), std::move(loader),
      std::move(extract), location);
}

// Moves the elements of a repeated message field out into a vector.
template <typename Repeated>
auto MoveOut(Repeated& items) {
  std::vector<typename Repeated::value_type> out;
  out.reserve(static_cast<std::size_t>(items.size()));
  for (auto& item : items) out.push_back(std::move(item));
  return out;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GRPC_CONNECTION_HELPERS_H
