/*
 * Adds request metadata to each Service Usage call before passing it to the wrapped stub. Each
 * method derives a routing string from its request and gives it to SetMetadata(), which validates
 * the options and then writes the headers into the call's client context. If validation fails, the
 * child is not called and the error becomes the result, as an already completed future in the
 * asynchronous forms. The child and the fixed headers are set at construction and shared by all
 * calls, while the context belongs to a single call.
 */
#include "cloud/serviceusage/v1/internal/service_usage_metadata_decorator.h"

#include <utility>

#include "cloud/internal/api_client_header.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// A blank api_client_header selects the generated library's default header. The test for emptiness
// runs before the move, so the argument is still intact when it is examined.
ServiceUsageMetadata::ServiceUsageMetadata(
    std::shared_ptr<ServiceUsageStub> child,
    std::multimap<std::string, std::string> fixed_metadata,
    std::string api_client_header)
    : child_(std::move(child)),
      fixed_metadata_(std::move(fixed_metadata)),
      api_client_header_(api_client_header.empty()
                             ? internal::GeneratedLibClientHeader()
                             : std::move(api_client_header)) {}

// The pattern for the asynchronous methods: the context and options are dereferenced for
// SetMetadata() first and moved to the child only afterwards, since the moved-from pointers would
// be null.
future<StatusOr<lro::Operation>> ServiceUsageMetadata::AsyncEnableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::EnableServiceRequest const &request) {
  // The value is URL-encoded so that a character such as & or = inside the name cannot be taken
  // for a separator between routing pairs.
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  // Callers expect a future even on failure, so the error is wrapped in one that is already
  // satisfied and needs no work from the completion queue.
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncEnableService(cq, std::move(context), std::move(options),
                                    request);
}

// The blocking pattern: SetMetadata() reads the options by reference before they are moved into
// the child call, and a failed Status converts directly into the StatusOr result.
StatusOr<lro::Operation> ServiceUsageMetadata::EnableService(
    grpc::ClientContext &context, Options options,
    su::EnableServiceRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->EnableService(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ServiceUsageMetadata::AsyncDisableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::DisableServiceRequest const &request) {
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncDisableService(cq, std::move(context), std::move(options),
                                     request);
}

StatusOr<lro::Operation> ServiceUsageMetadata::DisableService(
    grpc::ClientContext &context, Options options,
    su::DisableServiceRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->DisableService(context, std::move(options), request);
}

StatusOr<su::Service> ServiceUsageMetadata::GetService(
    grpc::ClientContext &context, Options const &options,
    su::GetServiceRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->GetService(context, options, request);
}

// Collection calls are routed by parent, because their requests address a container of services
// rather than one named service.
StatusOr<su::ListServicesResponse> ServiceUsageMetadata::ListServices(
    grpc::ClientContext &context, Options const &options,
    su::ListServicesRequest const &request) {
  auto status = SetMetadata(context, options,
                            "parent=" + internal::UrlEncode(request.parent()));
  if (!status.ok()) return status;
  return child_->ListServices(context, options, request);
}

// A batch names several services, so the shared parent is the routing key, as in the blocking form
// below.
future<StatusOr<lro::Operation>> ServiceUsageMetadata::AsyncBatchEnableServices(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::BatchEnableServicesRequest const &request) {
  auto status = SetMetadata(*context, *options,
                            "parent=" + internal::UrlEncode(request.parent()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncBatchEnableServices(cq, std::move(context),
                                          std::move(options), request);
}

StatusOr<lro::Operation> ServiceUsageMetadata::BatchEnableServices(
    grpc::ClientContext &context, Options options,
    su::BatchEnableServicesRequest const &request) {
  auto status = SetMetadata(context, options,
                            "parent=" + internal::UrlEncode(request.parent()));
  if (!status.ok()) return status;
  return child_->BatchEnableServices(context, std::move(options), request);
}

StatusOr<su::BatchGetServicesResponse> ServiceUsageMetadata::BatchGetServices(
    grpc::ClientContext &context, Options const &options,
    su::BatchGetServicesRequest const &request) {
  auto status = SetMetadata(context, options,
                            "parent=" + internal::UrlEncode(request.parent()));
  if (!status.ok()) return status;
  return child_->BatchGetServices(context, options, request);
}

// Builds no name or parent pair from the request, unlike the other methods here, but still goes
// through SetMetadata() for validation and the common headers.
StatusOr<lro::ListOperationsResponse> ServiceUsageMetadata::ListOperations(
    grpc::ClientContext &context, Options const &options,
    lro::ListOperationsRequest const &request) {
  auto status = SetMetadata(context, options, std::string{});
  if (!status.ok()) return status;
  return child_->ListOperations(context, options, request);
}

StatusOr<lro::Operation> ServiceUsageMetadata::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->GetOperation(context, options, request);
}

// Each poll of a long-running operation arrives with its own context, so the headers are written
// again for every poll. The routing key is the operation's name, not that of the service it acts
// on.
future<StatusOr<lro::Operation>> ServiceUsageMetadata::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::GetOperationRequest const &request) {
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncGetOperation(cq, std::move(context), std::move(options),
                                   request);
}

// Yields a bare Status, so a validation error goes into the ready future without a StatusOr around
// it.
future<Status> ServiceUsageMetadata::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return make_ready_future(Status(std::move(status)));
  return child_->AsyncCancelOperation(cq, std::move(context),
                                      std::move(options), request);
}

// Writes the headers for one call, or returns the validation error. gRPC's AddMetadata() appends
// rather than replaces, so a context must pass through here only once or it would carry duplicate
// headers.
Status ServiceUsageMetadata::SetMetadata(grpc::ClientContext &context,
                                         Options const &options,
                                         std::string const &request_params) {
  // Validation comes first so that refused options leave the context untouched.
  auto status = internal::ValidateRequestMetadataOptions(options);
  if (!status.ok()) return status;
  context.AddMetadata("x-korv-request-params", request_params);
  // Combines the per-call options with the headers fixed at construction; only the routing header
  // above depends on the request.
  internal::SetRequestMetadata(context, options, fixed_metadata_,
                               api_client_header_);
  return status;
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
