/*
 * Implements the Service Usage connection on top of a stub. Each call takes the options in force,
 * clones the policies it needs from them, and hands these with a stub call to a shared helper: a
 * retry loop for single reads, a paged range for lists, and the long-running helpers for enabling
 * and disabling services. The long-running methods can start an operation, await one that was
 * already started, or do both. Their waiting runs on the completion queue of the background
 * threads. The factory at the end builds the connection and adds tracing when the options enable
 * it.
 */
#include "cloud/serviceusage/v1/internal/service_usage_connection_impl.h"

#include <utility>

#include "cloud/internal/grpc_connection_helpers.h"
#include "cloud/internal/grpc_retry_loop.h"
#include "cloud/internal/long_running_stub_calls.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/serviceusage/v1/internal/service_usage_tracing_connection.h"
#include "cloud/serviceusage/v1/service_usage_options.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

using ::korvel::cloud::serviceusage_v1::ServiceUsageBackoffPolicyOption;
using ::korvel::cloud::serviceusage_v1::
    ServiceUsageConnectionIdempotencyPolicyOption;
using ::korvel::cloud::serviceusage_v1::ServiceUsageRetryPolicyOption;

namespace {

// The stored policy serves as a prototype. A retry policy uses up its budget as it runs, so
// sharing one object would let one call spend another's. The option must hold a policy, as the
// pointer is not checked.
std::unique_ptr<RetryPolicy> RetryFrom(Options const& options) {
  return options.get<ServiceUsageRetryPolicyOption>()->clone();
}
// Cloned for the same reason: the delay grows with each failure, and a new call has to start from
// the initial one.
std::unique_ptr<internal::BackoffPolicy> BackoffFrom(Options const& options) {
  return options.get<ServiceUsageBackoffPolicyOption>()->clone();
}
// Returns an owning pointer. Callers that use it as a temporary may do so only within the same
// full expression.
auto IdempotencyFrom(Options const& options) {
  return options.get<ServiceUsageConnectionIdempotencyPolicyOption>()->clone();
}

// Runs one unary stub call under the call's policies.
template <typename Request, typename Call>
auto Unary(Options const& options, Idempotency idempotency, Call call,
           Request const& request, char const* location) {
  // Runs on the caller's thread and returns the final outcome. The idempotency value settles
  // whether a failed attempt may be sent again at all; the retry policy settles for how long.
  return internal::GrpcRetryLoop(RetryFrom(options), BackoffFrom(options),
                                 idempotency, std::move(call), options, request,
                                 location);
}

}  // namespace

namespace {
using ::korvel::cloud::serviceusage_v1::ServiceUsageConnectionIdempotencyPolicy;
using ::korvel::cloud::serviceusage_v1::ServiceUsagePollingPolicyOption;

// Kept apart from the retry policy because the two cover different phases: retry and backoff apply
// to the start request, polling to the wait for the operation.
std::unique_ptr<PollingPolicy> PollingFrom(Options const& options) {
  return options.get<ServiceUsagePollingPolicyOption>()->clone();
}

// Fixes the stub and policy types and leaves only the request open, so the member pointers of one
// descriptor must all agree on the request type.
template <typename Request>
using ServiceUsageMethod =
    internal::LongRunningMethod<ServiceUsageStub,
                                ServiceUsageConnectionIdempotencyPolicy,
                                Request>;

// Every long-running method of the service puts the same metadata type
// into its operations.
constexpr char kMetadataType[] = "korvel.api.serviceusage.v1.OperationMetadata";

// The values are positional: name, metadata type, asynchronous start, blocking start, idempotency
// query. The stub methods are virtual, so calling through these pointers still reaches the
// override of the actual stub, decorators included.
ServiceUsageMethod<su::EnableServiceRequest> const kEnableService{
    "EnableService", kMetadataType, &ServiceUsageStub::AsyncEnableService,
    &ServiceUsageStub::EnableService,
    &ServiceUsageConnectionIdempotencyPolicy::EnableService};
ServiceUsageMethod<su::DisableServiceRequest> const kDisableService{
    "DisableService", kMetadataType, &ServiceUsageStub::AsyncDisableService,
    &ServiceUsageStub::DisableService,
    &ServiceUsageConnectionIdempotencyPolicy::DisableService};
// A batch is one operation with its own request type, so it needs its own descriptor even though
// it also enables services.
ServiceUsageMethod<su::BatchEnableServicesRequest> const kBatchEnableServices{
    "BatchEnableServices", kMetadataType,
    &ServiceUsageStub::AsyncBatchEnableServices,
    &ServiceUsageStub::BatchEnableServices,
    &ServiceUsageConnectionIdempotencyPolicy::BatchEnableServices};

// The three forms with the policies of the call's options.
template <typename Result, typename Request>
future<StatusOr<Result>> StartAndAwait(
    ServiceUsageMethod<Request> const& m,
    std::shared_ptr<ServiceUsageStub> stub, CompletionQueue cq,
    std::shared_ptr<Options const> options, Request const& request) {
  // All four policies are cloned before the call below moves options away. Argument evaluation
  // order is unspecified, so cloning inside the argument list could dereference a pointer that is
  // already empty.
  auto idempotency = IdempotencyFrom(*options);
  auto retry = RetryFrom(*options);
  auto backoff = BackoffFrom(*options);
  auto polling = PollingFrom(*options);
  // The idempotency policy is only lent and dies when this function returns, while the other three
  // are handed over for as long as the operation runs.
  return internal::StartAndAwaitMethod<Result>(
      m, std::move(stub), std::move(cq), std::move(options), request,
      *idempotency, std::move(retry), std::move(backoff), std::move(polling));
}

template <typename Request>
StatusOr<lro::Operation> StartOnly(ServiceUsageMethod<Request> const& m,
                                   std::shared_ptr<ServiceUsageStub> stub,
                                   Options const& options,
                                   Request const& request) {
  // Cloning inside the argument list works here because options is a reference that nothing moves
  // from. The temporary idempotency policy lives until the helper has returned.
  return internal::StartOnlyMethod(m, std::move(stub), options, request,
                                   *IdempotencyFrom(options),
                                   RetryFrom(options), BackoffFrom(options));
}

template <typename Result, typename Request>
future<StatusOr<Result>> Await(ServiceUsageMethod<Request> const& m,
                               std::shared_ptr<ServiceUsageStub> stub,
                               CompletionQueue cq,
                               std::shared_ptr<Options const> options,
                               lro::Operation const& operation) {
  // The start is already over, so no retry, backoff or idempotency policy is passed. The clone
  // again comes before options is moved.
  auto polling = PollingFrom(*options);
  return internal::AwaitMethod<Result>(m, std::move(stub), std::move(cq),
                                       std::move(options), operation,
                                       std::move(polling));
}

}  // namespace

// Naming the base class in the options() call selects the base version and not any override, which
// could read options_ while it is still being built.
ServiceUsageConnectionImpl::ServiceUsageConnectionImpl(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<ServiceUsageStub> stub, Options options)
    : background_(std::move(background)),
      stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      ServiceUsageConnection::options())) {}

// Calls in flight hold their own copies of the stub pointer, so the reset gives up the
// connection's reference and does not pull the stub from under them.
ServiceUsageConnectionImpl::~ServiceUsageConnectionImpl() {
  // The stub goes first; the background threads are joined after it.
  stub_.reset();
}

// The four options listed are the ones the helpers above dereference unchecked. The result is
// shared so that asynchronous work and paged ranges can keep it after the method returns.
std::shared_ptr<Options const> ServiceUsageConnectionImpl::CallOptions() const {
  return internal::CallOptionsOver<
      ServiceUsageRetryPolicyOption, ServiceUsageBackoffPolicyOption,
      ServiceUsageConnectionIdempotencyPolicyOption,
      serviceusage_v1::ServiceUsagePollingPolicyOption>(options_);
}

// Sends no enable request; it only follows the given operation to its end, for instance one
// returned by the StartOnlyTag overload below.
future<StatusOr<su::EnableServiceResponse>> ServiceUsageConnectionImpl::EnableService(
    lro::Operation const& operation) {
  return Await<su::EnableServiceResponse>(kEnableService, stub_, background_->cq(), CallOptions(),
                        operation);
}

StatusOr<lro::Operation> ServiceUsageConnectionImpl::EnableService(
    StartOnlyTag, su::EnableServiceRequest const& request) {
  // The pointer returned by CallOptions() is a temporary, but it lives to the end of this
  // statement and so outlasts the blocking start.
  return StartOnly(kEnableService, stub_, *CallOptions(), request);
}

future<StatusOr<su::EnableServiceResponse>> ServiceUsageConnectionImpl::EnableService(
    su::EnableServiceRequest const& request) {
  // The response type is spelled out because no argument carries it; the request type is deduced
  // from the descriptor and the request.
  return StartAndAwait<su::EnableServiceResponse>(kEnableService, stub_, background_->cq(),
                                CallOptions(), request);
}

// All three kinds of operation share one metadata type, so the metadata cannot tell a disable
// operation from an enable one. The caller has to pass it to the matching method.
future<StatusOr<su::DisableServiceResponse>> ServiceUsageConnectionImpl::DisableService(
    lro::Operation const& operation) {
  return Await<su::DisableServiceResponse>(kDisableService, stub_, background_->cq(), CallOptions(),
                        operation);
}

// The tag argument carries no data and only selects this overload, which blocks for the start and
// leaves the waiting to the caller.
StatusOr<lro::Operation> ServiceUsageConnectionImpl::DisableService(
    StartOnlyTag, su::DisableServiceRequest const& request) {
  return StartOnly(kDisableService, stub_, *CallOptions(), request);
}

future<StatusOr<su::DisableServiceResponse>> ServiceUsageConnectionImpl::DisableService(
    su::DisableServiceRequest const& request) {
  return StartAndAwait<su::DisableServiceResponse>(kDisableService, stub_, background_->cq(),
                                CallOptions(), request);
}

future<StatusOr<su::BatchEnableServicesResponse>> ServiceUsageConnectionImpl::BatchEnableServices(
    lro::Operation const& operation) {
  return Await<su::BatchEnableServicesResponse>(kBatchEnableServices, stub_, background_->cq(), CallOptions(),
                        operation);
}

StatusOr<lro::Operation> ServiceUsageConnectionImpl::BatchEnableServices(
    StartOnlyTag, su::BatchEnableServicesRequest const& request) {
  return StartOnly(kBatchEnableServices, stub_, *CallOptions(), request);
}

// The future stands for the whole batch: it yields one response or one error, not a result per
// service.
future<StatusOr<su::BatchEnableServicesResponse>> ServiceUsageConnectionImpl::BatchEnableServices(
    su::BatchEnableServicesRequest const& request) {
  return StartAndAwait<su::BatchEnableServicesResponse>(kBatchEnableServices, stub_, background_->cq(),
                                CallOptions(), request);
}

StatusOr<su::Service> ServiceUsageConnectionImpl::GetService(
    su::GetServiceRequest const& request) {
  // Held in a local because the retry loop works with a reference to these options for the whole
  // call.
  auto current = CallOptions();
  auto stub = stub_;
  // Idempotency is decided once from the request, before the first attempt, and holds for every
  // repeat.
  return Unary(
      *current, IdempotencyFrom(*current)->GetService(request),
      [stub](grpc::ClientContext& context, Options const& options,
             su::GetServiceRequest const& r) {
        return stub->GetService(context, options, r);
      },
      request, "GetService");
}

// Takes the request by value because the range keeps it and goes on sending it, page by page,
// after this method has returned.
StreamRange<su::Service> ServiceUsageConnectionImpl::ListServices(
    su::ListServicesRequest request) {
  auto current = CallOptions();
  // This and the two policy clones must come before current is moved into the range, which would
  // leave the pointer empty.
  auto idempotency = IdempotencyFrom(*current)->ListServices(request);
  auto stub = stub_;
  auto retry = RetryFrom(*current);
  auto backoff = BackoffFrom(*current);
  return internal::MakeGrpcPagedRange<su::Service, su::ListServicesRequest,
                                      su::ListServicesResponse>(
      std::move(current), std::move(request), std::move(retry),
      std::move(backoff), idempotency,
      [stub](grpc::ClientContext& context, Options const& options,
             su::ListServicesRequest const& r) {
        // Runs while the caller iterates, perhaps after the connection is gone. The captured copy
        // of the pointer keeps the stub alive until then.
        return stub->ListServices(context, options, r);
      },
      [](su::ListServicesResponse response) {
        // The response is this function's own, so its items can be moved out instead of copied.
        return internal::MoveOut(*response.mutable_services());
      },
      "ListServices");
}

StatusOr<su::BatchGetServicesResponse>
ServiceUsageConnectionImpl::BatchGetServices(
    su::BatchGetServicesRequest const& request) {
  // The batch comes back in a single response, so this goes through the plain retry loop and needs
  // no paging.
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->BatchGetServices(request),
      [stub](grpc::ClientContext& context, Options const& options,
             su::BatchGetServicesRequest const& r) {
        return stub->BatchGetServices(context, options, r);
      },
      request, "BatchGetServices");
}

StreamRange<lro::Operation> ServiceUsageConnectionImpl::ListOperations(
    lro::ListOperationsRequest request) {
  // The options are taken when the range is made, so a change of the caller's options during
  // iteration does not affect later pages.
  auto current = CallOptions();
  auto idempotency = IdempotencyFrom(*current)->ListOperations(request);
  auto stub = stub_;
  auto retry = RetryFrom(*current);
  auto backoff = BackoffFrom(*current);
  return internal::MakeGrpcPagedRange<
      lro::Operation, lro::ListOperationsRequest, lro::ListOperationsResponse>(
      std::move(current), std::move(request), std::move(retry),
      std::move(backoff), idempotency,
      [stub](grpc::ClientContext& context, Options const& options,
             lro::ListOperationsRequest const& r) {
        return stub->ListOperations(context, options, r);
      },
      [](lro::ListOperationsResponse response) {
        return internal::MoveOut(*response.mutable_operations());
      },
      "ListOperations");
}

// Asks once and returns the operation as it stands, finished or not. It does no polling; the
// overloads that take an operation do that.
StatusOr<lro::Operation> ServiceUsageConnectionImpl::GetOperation(
    lro::GetOperationRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->GetOperation(request),
      [stub](grpc::ClientContext& context, Options const& options,
             lro::GetOperationRequest const& r) {
        return stub->GetOperation(context, options, r);
      },
      request, "GetOperation");
}

std::shared_ptr<serviceusage_v1::ServiceUsageConnection>
MakeServiceUsageConnectionFromParts(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<ServiceUsageStub> stub, Options options) {
  auto impl = std::make_shared<ServiceUsageConnectionImpl>(
      std::move(background), std::move(stub), std::move(options));
  // Reads the options from the finished object, since the parameter was moved from above and the
  // merged set is the one that counts.
  if (!internal::TracingEnabled(impl->options())) return impl;
  // The wrapper takes over the only reference, so the implementation lives exactly as long as the
  // tracing connection holds it.
  return std::make_shared<ServiceUsageTracingConnection>(std::move(impl));
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
