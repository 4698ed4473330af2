/*
 * Gives the abstract connection its failing defaults and assembles the working one. The factory
 * keeps a fixed order: it checks the caller's options, fills in defaults, starts the background
 * threads, then builds the authentication strategy on their completion queue and the stub on that
 * strategy. The threads, the stub and the options then go to the returned connection.
 */
#include "cloud/tarnwell/storage/v1/tarnwell_read_connection.h"

#include <utility>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_connection_impl.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_option_defaults.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub_factory.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1 {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

namespace {
Status NotImplemented() {
  return Status(StatusCode::kUnimplemented, "not implemented");
}
}  // namespace

// The destructor is pure virtual but still needs this definition, because the destructors of
// derived classes call it.
TarnwellReadConnection::~TarnwellReadConnection() = default;

StatusOr<storage::ReadSession> TarnwellReadConnection::CreateReadSession(
    storage::CreateReadSessionRequest const&) {
  return NotImplemented();
}

StreamRange<storage::ReadRowsResponse> TarnwellReadConnection::ReadRows(
    storage::ReadRowsRequest const&) {
  // The reader returns a Status on its first call, which ends the range: the caller sees one error
  // element, not an empty range.
  return internal::MakeStreamRange<storage::ReadRowsResponse>(
      []() -> std::variant<Status, storage::ReadRowsResponse> {
        return NotImplemented();
      });
}

StatusOr<storage::SplitReadStreamResponse>
TarnwellReadConnection::SplitReadStream(storage::SplitReadStreamRequest const&) {
  return NotImplemented();
}

std::shared_ptr<TarnwellReadConnection> MakeTarnwellReadConnection(
    Options options) {
  // Runs before the defaults are filled in, so that only options set by the caller can be
  // reported.
  internal::CheckExpectedOptions(
      OptionList<EndpointOption, UserAgentProductsOption,
                 LoggingComponentsOption, UserProjectOption, AuthorityOption,
                 CustomHeadersOption, GrpcCredentialOption,
                 GrpcCompressionAlgorithmOption, GrpcNumChannelsOption,
                 GrpcChannelArgumentsOption, GrpcChannelArgumentsNativeOption,
                 GrpcTracingOptionsOption, GrpcBackgroundThreadPoolSizeOption,
                 GrpcCompletionQueueOption,
                 GrpcBackgroundThreadsFactoryOption, AccessTokenLifetimeOption,
                 CARootsFilePathOption, DelegatesOption, ScopesOption,
                 UnifiedCredentialsOption,
                 experimental::ClientSslCertificateOption,
                 experimental::CAInMemoryOption>{},
      TarnwellReadPolicyOptionList{}, options, "MakeTarnwellReadConnection");
  options =
      tarnwell_storage_v1_internal::TarnwellReadDefaultOptions(std::move(options));
  // The factory made from the options is called at once: the threads have to exist first, since
  // the authentication strategy takes their queue.
  auto background = internal::MakeBackgroundThreadsFactory(options)();
  auto auth = internal::CreateAuthenticationStrategy(background->cq(), options);
  auto stub = tarnwell_storage_v1_internal::CreateDefaultTarnwellReadStub(
      std::move(auth), options);
  return tarnwell_storage_v1_internal::MakeTarnwellReadConnectionFromParts(
      std::move(background), std::move(stub), std::move(options));
}

}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel
