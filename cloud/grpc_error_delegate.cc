#include "cloud/grpc_error_delegate.h"

#include "korvel/rpc/error_details.pb.h"

#include <chrono>
#include <optional>
#include <unordered_map>

namespace korvel {
namespace cloud {
namespace {

constexpr int kMaxKnownCode = 16;

StatusCode ToStatusCode(long long code) {
  if (code < 0 || code > kMaxKnownCode) return StatusCode::kUnknown;
  return static_cast<StatusCode>(code);
}

std::optional<internal::RetryInfo> RetryInfoFromProto(
    korvel::rpc::Status const& proto) {
  for (auto const& detail : proto.details()) {
    korvel::rpc::RetryInfo retry;
    if (!detail.UnpackTo(&retry)) continue;
    auto const& delay = retry.retry_delay();
    // Saturate rather than overflow for absurd delays from the wire.
    constexpr auto kMaxSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::nanoseconds::max())
            .count() -
        3;
    auto seconds = delay.seconds();
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    if (seconds < -kMaxSeconds) seconds = -kMaxSeconds;
    return internal::RetryInfo(std::chrono::seconds(seconds) +
                               std::chrono::nanoseconds(delay.nanos()));
  }
  return std::nullopt;
}

}  // namespace

namespace internal {

Status MapGrpcStatusCode(grpc::StatusCode code, std::string message) {
  return Status(ToStatusCode(static_cast<long long>(code)), std::move(message));
}

ErrorInfo ErrorInfoFromProto(korvel::rpc::Status const& proto) {
  for (auto const& detail : proto.details()) {
    korvel::rpc::ErrorInfo info;
    if (!detail.UnpackTo(&info)) continue;
    std::unordered_map<std::string, std::string> metadata(
        info.metadata().begin(), info.metadata().end());
    return ErrorInfo(info.reason(), info.domain(), std::move(metadata));
  }
  return ErrorInfo{};
}

}  // namespace internal

Status MakeStatusFromProto(korvel::rpc::Status const& proto) {
  if (proto.code() == 0) return Status{};
  Status status(ToStatusCode(proto.code()), proto.message(),
                internal::ErrorInfoFromProto(proto));
  if (auto retry = RetryInfoFromProto(proto)) {
    internal::SetRetryInfo(status, *retry);
  }
  internal::SetPayload(status, internal::kStatusPayloadGrpcProto,
                       proto.SerializeAsString());
  return status;
}

Status MakeStatusFromRpcError(grpc::Status const& status) {
  if (status.ok()) return Status{};
  if (!status.error_details().empty()) {
    korvel::rpc::Status proto;
    if (proto.ParseFromString(status.error_details())) {
      return MakeStatusFromProto(proto);
    }
    return internal::MapGrpcStatusCode(
        status.error_code(),
        status.error_message() + " (discarded invalid error_details)");
  }
  return internal::MapGrpcStatusCode(status.error_code(),
                                     status.error_message());
}

}  // namespace cloud
}  // namespace korvel
