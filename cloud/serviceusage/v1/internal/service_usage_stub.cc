#include "cloud/serviceusage/v1/internal/service_usage_stub.h"

#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/async_rpc_details.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

ServiceUsageStub::~ServiceUsageStub() = default;

future<StatusOr<lro::Operation>> DefaultServiceUsageStub::AsyncEnableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, su::EnableServiceRequest const &request) {
  auto *stub = service_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, su::EnableServiceRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncEnableService(c, r, q);
      },
      request, std::move(context));
  return f;
}

StatusOr<lro::Operation> DefaultServiceUsageStub::EnableService(
    grpc::ClientContext &context, Options,
    su::EnableServiceRequest const &request) {
  lro::Operation response;
  auto status = service_->EnableService(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

future<StatusOr<lro::Operation>> DefaultServiceUsageStub::AsyncDisableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, su::DisableServiceRequest const &request) {
  auto *stub = service_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, su::DisableServiceRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncDisableService(c, r, q);
      },
      request, std::move(context));
  return f;
}

StatusOr<lro::Operation> DefaultServiceUsageStub::DisableService(
    grpc::ClientContext &context, Options,
    su::DisableServiceRequest const &request) {
  lro::Operation response;
  auto status = service_->DisableService(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

StatusOr<su::Service> DefaultServiceUsageStub::GetService(
    grpc::ClientContext &context, Options const &,
    su::GetServiceRequest const &request) {
  su::Service response;
  auto status = service_->GetService(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

StatusOr<su::ListServicesResponse> DefaultServiceUsageStub::ListServices(
    grpc::ClientContext &context, Options const &,
    su::ListServicesRequest const &request) {
  su::ListServicesResponse response;
  auto status = service_->ListServices(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

future<StatusOr<lro::Operation>>
DefaultServiceUsageStub::AsyncBatchEnableServices(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>,
    su::BatchEnableServicesRequest const &request) {
  auto *stub = service_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, su::BatchEnableServicesRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncBatchEnableServices(c, r, q);
      },
      request, std::move(context));
  return f;
}

StatusOr<lro::Operation> DefaultServiceUsageStub::BatchEnableServices(
    grpc::ClientContext &context, Options,
    su::BatchEnableServicesRequest const &request) {
  lro::Operation response;
  auto status = service_->BatchEnableServices(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

StatusOr<su::BatchGetServicesResponse>
DefaultServiceUsageStub::BatchGetServices(
    grpc::ClientContext &context, Options const &,
    su::BatchGetServicesRequest const &request) {
  su::BatchGetServicesResponse response;
  auto status = service_->BatchGetServices(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

StatusOr<lro::ListOperationsResponse> DefaultServiceUsageStub::ListOperations(
    grpc::ClientContext &context, Options const &,
    lro::ListOperationsRequest const &request) {
  lro::ListOperationsResponse response;
  auto status = operations_->ListOperations(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

StatusOr<lro::Operation> DefaultServiceUsageStub::GetOperation(
    grpc::ClientContext &context, Options const &,
    lro::GetOperationRequest const &request) {
  lro::Operation response;
  auto status = operations_->GetOperation(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

future<StatusOr<lro::Operation>> DefaultServiceUsageStub::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, lro::GetOperationRequest const &request) {
  auto *stub = operations_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, lro::GetOperationRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncGetOperation(c, r, q);
      },
      request, std::move(context));
  return f;
}

future<Status> DefaultServiceUsageStub::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>,
    lro::CancelOperationRequest const &request) {
  auto *stub = operations_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, lro::CancelOperationRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncCancelOperation(c, r, q);
      },
      request, std::move(context));
  return f.then([](future<StatusOr<google::protobuf::Empty>> g) {
    return g.get().status();
  });
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
