// A server-streaming call that reopens itself after a failure, resuming
// where the delivered data ends.
//
// Every response read is passed to the request updater, which advances the
// request (for instance an offset by the rows delivered) and tells whether
// the response was progress. After a failure the stream is reopened from
// the updated request after a backoff delay: when progress came since the
// last reopening the failure is not counted (even a permanent one); else
// the retry policy decides. Each failure episode clones fresh retry and
// backoff policies from the prototypes. A failure of the updater itself
// (a response that cannot be resumed from) ends the stream with it.
#ifndef KORVEL_CLOUD_INTERNAL_RESUMABLE_STREAMING_READ_RPC_H
#define KORVEL_CLOUD_INTERNAL_RESUMABLE_STREAMING_READ_RPC_H

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/internal/streaming_read_rpc.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename Response, typename Request>
class ResumableStreamingReadRpc : public StreamingReadRpc<Response> {
 public:
  using StreamFactory = std::function<std::unique_ptr<StreamingReadRpc<Response>>(
      Request const&)>;
  // Advances the request past `response`; true when the response was
  // progress, an error when the stream cannot go on.
  using RequestUpdater = std::function<StatusOr<bool>(Response const&, Request&)>;

  // Opens the first stream at once.
  ResumableStreamingReadRpc(std::unique_ptr<RetryPolicy> retry_prototype,
                            std::unique_ptr<BackoffPolicy> backoff_prototype,
                            Sleeper sleeper, StreamFactory factory,
                            RequestUpdater updater, Request request)
      : retry_prototype_(std::move(retry_prototype)),
        backoff_prototype_(std::move(backoff_prototype)),
        sleeper_(std::move(sleeper)),
        factory_(std::move(factory)),
        updater_(std::move(updater)),
        request_(std::move(request)),
        impl_(factory_(request_)) {}

  void Cancel() override { impl_->Cancel(); }

  std::optional<Status> Read(Response* response) override {
    if (final_) return final_;
    auto result = impl_->Read(response);
    if (!result) return OnResponse(*response);
    if (result->ok()) return Final(*std::move(result));
    Status last = *std::move(result);
    if (!retry_) {
      retry_ = retry_prototype_->clone();
      backoff_ = backoff_prototype_->clone();
    }
    for (;;) {
      if (retry_->IsExhausted()) return Final(std::move(last));
      // Progress since the last reopening: this failure is not counted.
      if (!has_received_data_ && !retry_->OnFailure(last)) {
        return Final(std::move(last));
      }
      sleeper_(backoff_->OnCompletion());
      has_received_data_ = false;
      impl_ = factory_(request_);
      result = impl_->Read(response);
      if (!result) return OnResponse(*response);
      if (result->ok()) return Final(*std::move(result));
      last = *std::move(result);
    }
  }

  RpcMetadata GetRequestMetadata() const override {
    return impl_->GetRequestMetadata();
  }

 private:
  std::optional<Status> OnResponse(Response const& response) {
    auto progress = updater_(response, request_);
    if (!progress) {
      impl_->Cancel();
      return Final(std::move(progress).status());
    }
    if (*progress) {
      has_received_data_ = true;
      // The failure episode, if any, is over.
      retry_.reset();
      backoff_.reset();
    }
    return std::nullopt;
  }

  std::optional<Status> Final(Status status) {
    final_ = std::move(status);
    return final_;
  }

  std::unique_ptr<RetryPolicy> retry_prototype_;
  std::unique_ptr<BackoffPolicy> backoff_prototype_;
  Sleeper sleeper_;
  StreamFactory factory_;
  RequestUpdater updater_;
  Request request_;
  std::unique_ptr<StreamingReadRpc<Response>> impl_;
  // The policies of the current failure episode; none between episodes.
  std::unique_ptr<RetryPolicy> retry_;
  std::unique_ptr<BackoffPolicy> backoff_;
  bool has_received_data_ = false;
  std::optional<Status> final_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_RESUMABLE_STREAMING_READ_RPC_H
