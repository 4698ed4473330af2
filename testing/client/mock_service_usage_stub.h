// A gMock double of the Service Usage stub, for connection tests that
// script each stub call.
#ifndef KORVEL_TESTING_CLIENT_MOCK_SERVICE_USAGE_STUB_H
#define KORVEL_TESTING_CLIENT_MOCK_SERVICE_USAGE_STUB_H

#include <gmock/gmock.h>

#include "cloud/serviceusage/v1/internal/service_usage_stub.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// Calls that change a service return an operation and exist in a blocking and an asynchronous
// form, each mocked on its own. Lookups are blocking only and return their result directly. An
// expectation must name the form that the code under test really calls.
class MockServiceUsageStub : public ServiceUsageStub {
 public:
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncEnableService,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, su::EnableServiceRequest const&),
              (override));
  // Options are taken by value here, while the lookups take a const reference; override holds each
  // method to the stub's choice.
  MOCK_METHOD(StatusOr<lro::Operation>, EnableService,
              (grpc::ClientContext&, Options, su::EnableServiceRequest const&),
              (override));
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncDisableService,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>,
               su::DisableServiceRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, DisableService,
              (grpc::ClientContext&, Options, su::DisableServiceRequest const&),
              (override));
  MOCK_METHOD(StatusOr<su::Service>, GetService,
              (grpc::ClientContext&, Options const&,
               su::GetServiceRequest const&),
              (override));
  MOCK_METHOD(StatusOr<su::ListServicesResponse>, ListServices,
              (grpc::ClientContext&, Options const&,
               su::ListServicesRequest const&),
              (override));
  // One call gives one operation for the whole batch, so a script needs a single operation to
  // poll, not one for each service.
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncBatchEnableServices,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>,
               su::BatchEnableServicesRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, BatchEnableServices,
              (grpc::ClientContext&, Options,
               su::BatchEnableServicesRequest const&),
              (override));
  // Returns the batch's response itself, with no operation in between, so no polling has to be
  // scripted.
  MOCK_METHOD(StatusOr<su::BatchGetServicesResponse>, BatchGetServices,
              (grpc::ClientContext&, Options const&,
               su::BatchGetServicesRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::ListOperationsResponse>, ListOperations,
              (grpc::ClientContext&, Options const&,
               lro::ListOperationsRequest const&),
              (override));
  // Separate from AsyncGetOperation: a script for one does not answer polls made through the
  // other.
  MOCK_METHOD(StatusOr<lro::Operation>, GetOperation,
              (grpc::ClientContext&, Options const&,
               lro::GetOperationRequest const&),
              (override));
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncGetOperation,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, lro::GetOperationRequest const&),
              (override));
  // Success carries only a Status; the operation's final state has to come from a scripted poll.
  MOCK_METHOD(future<Status>, AsyncCancelOperation,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>,
               lro::CancelOperationRequest const&),
              (override));
};

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_MOCK_SERVICE_USAGE_STUB_H
