/*
 * Supplies the base connection, whose operations all fail with the same UNIMPLEMENTED status, and
 * the factory for the real one. The base reports that status in the shape each method returns: a
 * plain value, an already satisfied future or a range with a single error. The factory works in a
 * fixed order: check the caller's options, add defaults, start the background threads, then build
 * credentials, stub and connection from them.
 */
#include "cloud/serviceusage/v1/service_usage_connection.h"

#include <utility>
#include <variant>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/serviceusage/v1/internal/service_usage_connection_impl.h"
#include "cloud/serviceusage/v1/internal/service_usage_option_defaults.h"
#include "cloud/serviceusage/v1/internal/service_usage_stub_factory.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1 {

namespace {
// The single source of the error, so code and message are the same across all the methods below.
Status NotImplemented() {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

// Turns the error into a range. The reader returns a Status where a T would be the next element;
// that ends the iteration, so a caller sees one failed element and then the end.
template <typename T>
StreamRange<T> ErrorRange() {
  // Makes empty options current while the range is built, so the caller's current options play no
  // part in it.
  internal::OptionsSpan span(Options{});
  return internal::MakeStreamRange<T>(
      []() -> std::variant<Status, T> { return NotImplemented(); });
}
}  // namespace

// Pure virtual in the header, which keeps the class abstract, yet a definition is still required
// because every derived destructor calls it.
ServiceUsageConnection::~ServiceUsageConnection() = default;

future<StatusOr<su::EnableServiceResponse>>
ServiceUsageConnection::EnableService(korvel::longrunning::Operation const&) {
  // The future is satisfied before it is returned, so get() does not wait and the error arrives
  // the same way as from a real operation.
  return make_ready_future(
      StatusOr<su::EnableServiceResponse>(NotImplemented()));
}

// The start-only form returns directly and not through a future, so the status converts straight
// into the StatusOr.
StatusOr<korvel::longrunning::Operation> ServiceUsageConnection::EnableService(
    StartOnlyTag, su::EnableServiceRequest const&) {
  return NotImplemented();
}

future<StatusOr<su::EnableServiceResponse>>
ServiceUsageConnection::EnableService(su::EnableServiceRequest const&) {
  return make_ready_future(
      StatusOr<su::EnableServiceResponse>(NotImplemented()));
}

future<StatusOr<su::DisableServiceResponse>>
ServiceUsageConnection::DisableService(korvel::longrunning::Operation const&) {
  return make_ready_future(
      StatusOr<su::DisableServiceResponse>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation> ServiceUsageConnection::DisableService(
    StartOnlyTag, su::DisableServiceRequest const&) {
  return NotImplemented();
}

future<StatusOr<su::DisableServiceResponse>>
ServiceUsageConnection::DisableService(su::DisableServiceRequest const&) {
  return make_ready_future(
      StatusOr<su::DisableServiceResponse>(NotImplemented()));
}

StatusOr<su::Service> ServiceUsageConnection::GetService(
    su::GetServiceRequest const&) {
  return NotImplemented();
}

// The request is ignored and the call itself does not fail; the error appears when the range is
// iterated.
StreamRange<su::Service> ServiceUsageConnection::ListServices(
    su::ListServicesRequest) {
  return ErrorRange<su::Service>();
}

future<StatusOr<su::BatchEnableServicesResponse>>
ServiceUsageConnection::BatchEnableServices(
    korvel::longrunning::Operation const&) {
  return make_ready_future(
      StatusOr<su::BatchEnableServicesResponse>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation>
ServiceUsageConnection::BatchEnableServices(
    StartOnlyTag, su::BatchEnableServicesRequest const&) {
  return NotImplemented();
}

future<StatusOr<su::BatchEnableServicesResponse>>
ServiceUsageConnection::BatchEnableServices(
    su::BatchEnableServicesRequest const&) {
  return make_ready_future(
      StatusOr<su::BatchEnableServicesResponse>(NotImplemented()));
}

StatusOr<su::BatchGetServicesResponse> ServiceUsageConnection::BatchGetServices(
    su::BatchGetServicesRequest const&) {
  return NotImplemented();
}

StreamRange<korvel::longrunning::Operation>
ServiceUsageConnection::ListOperations(
    korvel::longrunning::ListOperationsRequest) {
  return ErrorRange<korvel::longrunning::Operation>();
}

StatusOr<korvel::longrunning::Operation> ServiceUsageConnection::GetOperation(
    korvel::longrunning::GetOperationRequest const&) {
  return NotImplemented();
}

std::shared_ptr<ServiceUsageConnection> MakeServiceUsageConnection(
    Options options) {
  // Runs before the defaults are added, so the warnings concern only what the caller passed in.
  internal::CheckExpectedOptions(
      OptionList<EndpointOption, UserAgentProductsOption,
                 LoggingComponentsOption, UserProjectOption, AuthorityOption,
                 CustomHeadersOption, GrpcCredentialOption,
                 GrpcCompressionAlgorithmOption, GrpcNumChannelsOption,
                 GrpcChannelArgumentsOption, GrpcChannelArgumentsNativeOption,
                 GrpcTracingOptionsOption, GrpcBackgroundThreadPoolSizeOption,
                 GrpcCompletionQueueOption, GrpcBackgroundThreadsFactoryOption,
                 AccessTokenLifetimeOption, CARootsFilePathOption,
                 DelegatesOption, ScopesOption, UnifiedCredentialsOption,
                 experimental::ClientSslCertificateOption,
                 experimental::CAInMemoryOption>{},
      ServiceUsagePolicyOptionList{}, options, "MakeServiceUsageConnection");
  // Everything below reads the completed options, so this must come before the threads,
  // credentials and stub are created.
  options =
      serviceusage_v1_internal::ServiceUsageDefaultOptions(std::move(options));
  // The first call selects a factory from the options; the trailing parentheses invoke it and
  // create the threads.
  auto background = internal::MakeBackgroundThreadsFactory(options)();
  // Needs the completion queue of the background threads, so those must already exist and must not
  // have been moved away yet.
  auto auth = internal::CreateAuthenticationStrategy(background->cq(), options);
  auto stub = serviceusage_v1_internal::CreateDefaultServiceUsageStub(
      std::move(auth), options);
  // Hands the threads, stub and options over to the connection. The moves are left to this last
  // step because the earlier ones still use background and options.
  return serviceusage_v1_internal::MakeServiceUsageConnectionFromParts(
      std::move(background), std::move(stub), std::move(options));
}

}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel
