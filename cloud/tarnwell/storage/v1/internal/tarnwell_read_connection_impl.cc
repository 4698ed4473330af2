/*
 * Turns connection calls into stub calls that are retried or resumed after failures. The unary
 * calls read the merged options, ask the idempotency policy about the request, and hand a stub
 * call to GrpcRetryLoop. ReadRows builds a factory that opens one stream per call, passes it with
 * AdvanceReadOffset to a ResumableReadRows, and exposes the result as a range that pulls one
 * response at a time. The tracing connection forwards to a child inside a span, and
 * MakeTarnwellReadConnectionFromParts decides whether to add it.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_connection_impl.h"

#include <chrono>
#include <limits>
#include <thread>
#include <utility>
#include <variant>

#include "cloud/internal/call_control.h"
#include "cloud/internal/grpc_connection_helpers.h"
#include "cloud/internal/grpc_retry_loop.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/resumable_streaming_read_rpc.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/traced_call.h"
#include "cloud/common_options.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stall_bound.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

using ::korvel::cloud::tarnwell_storage_v1::TarnwellReadBackoffPolicyOption;
using ::korvel::cloud::tarnwell_storage_v1::
    TarnwellReadConnectionIdempotencyPolicyOption;
using ::korvel::cloud::tarnwell_storage_v1::TarnwellReadRetryPolicyOption;

namespace {

using ResumableReadRows =
    internal::ResumableStreamingReadRpc<storage::ReadRowsResponse,
                                        storage::ReadRowsRequest>;

// The policy in the options is shared, so each call works on its own clone and one call's retry
// state cannot leak into another. The option must hold a non-null policy, because it is
// dereferenced here; TarnwellReadDefaultOptions replaces a missing or null one.
std::unique_ptr<RetryPolicy> RetryFrom(Options const& options) {
  return options.get<TarnwellReadRetryPolicyOption>()->clone();
}
std::unique_ptr<internal::BackoffPolicy> BackoffFrom(Options const& options) {
  return options.get<TarnwellReadBackoffPolicyOption>()->clone();
}

void SleepFor(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

}  // namespace

StatusOr<bool> AdvanceReadOffset(storage::ReadRowsResponse const& response,
                                 storage::ReadRowsRequest& request) {
  auto const rows = response.row_count();
  if (rows < 0) {
    // Both error returns come before set_offset, so a rejected response leaves the request's
    // offset as it was.
    return internal::InternalError(
        "ReadRows answered a negative row_count (" + std::to_string(rows) +
            ") at offset " + std::to_string(request.offset()),
        KV_ERROR_INFO());
  }
  auto const offset = request.offset();
  // The subtraction form tests for overflow without overflowing itself. With an offset 5 below the
  // maximum, 5 rows pass and 6 are rejected. The offset > 0 guard matters because subtracting a
  // negative offset from the maximum would overflow, while at zero or below no row count can push
  // the sum past the limit.
  if (offset > 0 && rows > std::numeric_limits<std::int64_t>::max() - offset) {
    return internal::InternalError(
        "ReadRows row_count " + std::to_string(rows) +
            " overflows the offset " + std::to_string(offset),
        KV_ERROR_INFO());
  }
  // An offset of 100 and a response of 40 rows give 140 and true; a response with no rows leaves
  // 140 and gives false.
  request.set_offset(offset + rows);
  return rows > 0;
}

// The base class's options() is called by its qualified name on purpose: a virtual call here would
// reach this class's override, which returns options_ before it has been constructed.
TarnwellReadConnectionImpl::TarnwellReadConnectionImpl(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<TarnwellReadStub> stub, Options options)
    : background_(std::move(background)),
      stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      TarnwellReadConnection::options())) {}

TarnwellReadConnectionImpl::~TarnwellReadConnectionImpl() {
  // The stub goes first; the background threads are joined after it.
  stub_.reset();
}

std::shared_ptr<Options const> TarnwellReadConnectionImpl::CallOptions() const {
  return internal::CallOptionsOver<
      TarnwellReadRetryPolicyOption, TarnwellReadBackoffPolicyOption,
      TarnwellReadConnectionIdempotencyPolicyOption>(options_);
}

StatusOr<storage::ReadSession> TarnwellReadConnectionImpl::CreateReadSession(
    storage::CreateReadSessionRequest const& request) {
  auto options = CallOptions();
  // Idempotency is decided once, from the request, before the first attempt, and the same answer
  // then governs the whole retry loop.
  auto idempotency =
      options->get<TarnwellReadConnectionIdempotencyPolicyOption>()
          ->CreateReadSession(request);
  return internal::GrpcRetryLoop(
      RetryFrom(*options), BackoffFrom(*options), idempotency,
      [stub = stub_](grpc::ClientContext& context, Options const& o,
                     storage::CreateReadSessionRequest const& r) {
        return stub->CreateReadSession(context, o, r);
      },
      *options, request, "CreateReadSession");
}

StatusOr<storage::SplitReadStreamResponse>
TarnwellReadConnectionImpl::SplitReadStream(
    storage::SplitReadStreamRequest const& request) {
  auto options = CallOptions();
  auto idempotency =
      options->get<TarnwellReadConnectionIdempotencyPolicyOption>()
          ->SplitReadStream(request);
  return internal::GrpcRetryLoop(
      RetryFrom(*options), BackoffFrom(*options), idempotency,
      [stub = stub_](grpc::ClientContext& context, Options const& o,
                     storage::SplitReadStreamRequest const& r) {
        return stub->SplitReadStream(context, o, r);
      },
      *options, request, "SplitReadStream");
}

StreamRange<storage::ReadRowsResponse> TarnwellReadConnectionImpl::ReadRows(
    storage::ReadRowsRequest const& request) {
  // The options are taken once, when ReadRows is called. The factory keeps this shared pointer, so
  // reopenings that happen later, while the range is being read, still use the options of the
  // original call.
  auto options = CallOptions();
  auto control = internal::FindCallControl(*options);
  // Every opening is bounded by the stall time-out on the connection's
  // completion queue; none is opened once the call control has stopped.
  auto factory = [stub = stub_, options, control, cq = background_->cq(),
                  stall = ReadStreamStallTimeout(*options),
                  endpoint = options->get<EndpointOption>()](
                     storage::ReadRowsRequest const& r)
      -> std::unique_ptr<ReadRowsStream> {
    if (control) {
      auto stopped = control->Check();
      if (!stopped.ok()) {
        // The factory must return a stream, not a status, so a stop is delivered as a stream that
        // carries the error.
        return std::make_unique<
            internal::StreamingReadRpcError<storage::ReadRowsResponse>>(
            std::move(stopped));
      }
    }
    // A gRPC client context serves a single RPC, so each opening needs a new one.
    auto context = std::make_shared<grpc::ClientContext>();
    auto const& hook = options->get<tarnwell_storage_v1::TarnwellReadStreamContextOption>();
    // The hook sees the context before the stub does, and it runs again for every reopening with
    // that opening's new context.
    if (hook) hook(context);
    auto stream = stub->ReadRows(context, *options, r);
    // The context is shared with the stub's stream and passed here as well, so it must not be
    // moved away in the call above.
    return MakeStallBoundedReadRows(std::move(stream), context, cq, stall, endpoint);
  };
  // A call control of the options (its cancel, its deadline) ends the
  // backoff between reopenings early.
  internal::Sleeper sleeper = SleepFor;
  if (control) {
    // The result of the wait is dropped because the factory's own Check reports a stop at the next
    // opening.
    sleeper = [control](std::chrono::milliseconds d) { (void)control->Wait(d); };
  }
  // The reader lambda below owns this stream through the shared pointer, so it lives as long as
  // the range and does not depend on this function's frame.
  auto stream = std::make_shared<ResumableReadRows>(
      RetryFrom(*options), BackoffFrom(*options),
      internal::MakeBackoffSleeper(*options, std::move(sleeper), "Backoff"),
      std::move(factory), AdvanceReadOffset, request);
  return internal::MakeStreamRange<storage::ReadRowsResponse>(
      [stream]() -> std::variant<Status, storage::ReadRowsResponse> {
        storage::ReadRowsResponse response;
        auto status = stream->Read(&response);
        // An empty optional means that response was filled in; a status, OK or not, means that no
        // further response comes.
        if (status) return *std::move(status);
        return response;
      });
}

StatusOr<storage::ReadSession> TarnwellReadTracingConnection::CreateReadSession(
    storage::CreateReadSessionRequest const& request) {
  return internal::TracedUnaryCall(
      "tarnwell_storage_v1::TarnwellReadConnection::CreateReadSession",
      [&] { return child_->CreateReadSession(request); });
}

StreamRange<storage::ReadRowsResponse> TarnwellReadTracingConnection::ReadRows(
    storage::ReadRowsRequest const& request) {
  // The lambda borrows this and request by reference, so it must run before this method returns.
  return internal::TracedRangeCall<storage::ReadRowsResponse>(
      "tarnwell_storage_v1::TarnwellReadConnection::ReadRows",
      [&] { return child_->ReadRows(request); });
}

StatusOr<storage::SplitReadStreamResponse>
TarnwellReadTracingConnection::SplitReadStream(
    storage::SplitReadStreamRequest const& request) {
  return internal::TracedUnaryCall(
      "tarnwell_storage_v1::TarnwellReadConnection::SplitReadStream",
      [&] { return child_->SplitReadStream(request); });
}

std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection>
MakeTarnwellReadConnectionFromParts(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<TarnwellReadStub> stub, Options options) {
  auto impl = std::make_shared<TarnwellReadConnectionImpl>(
      std::move(background), std::move(stub), std::move(options));
  // The merged options held by the implementation are consulted, since the local options were
  // moved from just above.
  if (!internal::TracingEnabled(impl->options())) return impl;
  return std::make_shared<TarnwellReadTracingConnection>(std::move(impl));
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
