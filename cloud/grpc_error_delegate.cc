#include "cloud/grpc_error_delegate.h"

#include "korvel/rpc/error_details.pb.h"

#include <google/protobuf/stubs/logging.h>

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

namespace {

// `code` and `message` with the error info, retry info and payload of
// `proto`.
Status MakeStatusFromProtoWithCode(StatusCode code, std::string message,
                                   korvel::rpc::Status const& proto) {
  google::protobuf::LogSilencer quiet;
  Status status(code, std::move(message), internal::ErrorInfoFromProto(proto));
  if (auto retry = RetryInfoFromProto(proto)) {
    internal::SetRetryInfo(status, *retry);
  }
  internal::SetPayload(status, internal::kStatusPayloadGrpcProto,
                       proto.SerializeAsString());
  return status;
}

}  // namespace

Status MakeStatusFromProto(korvel::rpc::Status const& proto) {
  if (proto.code() == 0) return Status{};
  return MakeStatusFromProtoWithCode(ToStatusCode(proto.code()),
                                     proto.message(), proto);
}

Status MakeStatusFromRpcError(grpc::Status const& status) {
  if (status.ok()) return Status{};
  // The details come from the network: protobuf's complaints about them
  // (invalid UTF-8, say) must not reach the application's stderr.
  google::protobuf::LogSilencer quiet;
  if (!status.error_details().empty()) {
    korvel::rpc::Status proto;
    if (proto.ParseFromString(status.error_details())) {
      if (proto.code() > 0 && proto.code() <= kMaxKnownCode) {
        return MakeStatusFromProto(proto);
      }
      // A failed call is never a success, and a code the details cannot
      // name says less than the call's own: keep the call's code and
      // message, and what the details carry besides.
      return MakeStatusFromProtoWithCode(
          ToStatusCode(static_cast<long long>(status.error_code())),
          status.error_message(), proto);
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
