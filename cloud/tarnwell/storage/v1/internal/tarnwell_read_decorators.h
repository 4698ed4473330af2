// The decorators of the storage read stub, from the inside out:
// `TarnwellReadAuth` configures each call's context with the connection's
// authentication strategy (a failure is the call's result, nothing is
// sent); `TarnwellReadMetadata` adds the routing header and the request
// metadata of the options (options that cannot travel as headers end the
// call with INVALID_ARGUMENT, unsent); `TarnwellReadLogging` logs requests
// and responses, and each read of a row stream when asked to.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_DECORATORS_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_DECORATORS_H

#include <map>
#include <memory>
#include <string>

#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

class TarnwellReadAuth : public TarnwellReadStub {
 public:
  TarnwellReadAuth(std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
                   std::shared_ptr<TarnwellReadStub> child)
      : auth_(std::move(auth)), child_(std::move(child)) {}

  StatusOr<storage::ReadSession> CreateReadSession(
      grpc::ClientContext& context, Options const& options,
      storage::CreateReadSessionRequest const& request) override;
  std::unique_ptr<ReadRowsStream> ReadRows(
      std::shared_ptr<grpc::ClientContext> context, Options const& options,
      storage::ReadRowsRequest const& request) override;
  StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      grpc::ClientContext& context, Options const& options,
      storage::SplitReadStreamRequest const& request) override;

 private:
  std::shared_ptr<internal::GrpcAuthenticationStrategy> auth_;
  std::shared_ptr<TarnwellReadStub> child_;
};

class TarnwellReadMetadata : public TarnwellReadStub {
 public:
  // An empty `api_client_header` means the generated clients' header.
  TarnwellReadMetadata(std::shared_ptr<TarnwellReadStub> child,
                       std::multimap<std::string, std::string> fixed_metadata,
                       std::string api_client_header = "");

  StatusOr<storage::ReadSession> CreateReadSession(
      grpc::ClientContext& context, Options const& options,
      storage::CreateReadSessionRequest const& request) override;
  std::unique_ptr<ReadRowsStream> ReadRows(
      std::shared_ptr<grpc::ClientContext> context, Options const& options,
      storage::ReadRowsRequest const& request) override;
  StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      grpc::ClientContext& context, Options const& options,
      storage::SplitReadStreamRequest const& request) override;

 private:
  Status SetMetadata(grpc::ClientContext& context, Options const& options,
                     std::string const& request_params);

  std::shared_ptr<TarnwellReadStub> child_;
  std::multimap<std::string, std::string> fixed_metadata_;
  std::string api_client_header_;
};

class TarnwellReadLogging : public TarnwellReadStub {
 public:
  TarnwellReadLogging(std::shared_ptr<TarnwellReadStub> child,
                      TracingOptions tracing_options, bool log_streams)
      : child_(std::move(child)),
        tracing_options_(std::move(tracing_options)),
        log_streams_(log_streams) {}

  StatusOr<storage::ReadSession> CreateReadSession(
      grpc::ClientContext& context, Options const& options,
      storage::CreateReadSessionRequest const& request) override;
  std::unique_ptr<ReadRowsStream> ReadRows(
      std::shared_ptr<grpc::ClientContext> context, Options const& options,
      storage::ReadRowsRequest const& request) override;
  StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      grpc::ClientContext& context, Options const& options,
      storage::SplitReadStreamRequest const& request) override;

 private:
  std::shared_ptr<TarnwellReadStub> child_;
  TracingOptions tracing_options_;
  bool log_streams_;
};

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_DECORATORS_H
