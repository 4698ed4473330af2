/*
 * Turns the outcome of a long-running operation into a Status and, on success, a filled message. A
 * failed fetch is reported first, then an error result, then the response, whose type the caller's
 * predicate must accept before it is unpacked. An operation with neither result is an internal
 * error, so callers should pass finished ones.
 */
#include "cloud/internal/extract_long_running_result.h"

#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/make_status.h"

#include <google/protobuf/stubs/logging.h>

namespace korvel {
namespace cloud {
namespace internal {

bool TypeUrlNames(std::string const& type_url, std::string const& full_name) {
  // Also keeps the unsigned subtraction below from wrapping. For "x/a.B" and "a.B", slash is 5 - 3
  // - 1 = 1; for "x/aa.B" it is 2, which holds an "a", so the longer name is rejected.
  if (type_url.size() <= full_name.size()) return false;
  auto const slash = type_url.size() - full_name.size() - 1;
  return type_url[slash] == '/' &&
         type_url.compare(slash + 1, std::string::npos, full_name) == 0;
}

Status ExtractOperationResultResponseImpl(
    StatusOr<korvel::longrunning::Operation> op,
    google::protobuf::Message& result,
    std::function<bool(google::protobuf::Any const&)> const& valid_response_type,
    std::string const& location) {
  if (!op) return std::move(op).status();
  if (op->has_error()) {
    auto status = MakeStatusFromProto(op->error());
    // An error result that claims success must not read as a successful
    // operation with an empty response.
    if (status.ok()) {
      return InternalError(
          location + "() operation completed with an error result of code 0, name=" +
              op->name(),
          KV_ERROR_INFO());
    }
    return status;
  }
  if (op->has_response()) {
    auto const& any = op->response();
    // Checked before unpacking, so a rejected type leaves `result` untouched.
    if (!valid_response_type(any)) {
      return InternalError(
          location +
              "() operation completed with an invalid response type, name=" +
              op->name(),
          KV_ERROR_INFO());
    }
    bool unpacked = false;
    {
      // Network input: protobuf's complaints must not reach stderr.
      google::protobuf::LogSilencer quiet;
      unpacked = any.UnpackTo(&result);
    }
    // Unpacking fails when the type differs from that of `result` or the bytes do not parse.
    if (!unpacked) {
      return InternalError(
          location + "() failed to unpack operation response, name=" +
              op->name(),
          KV_ERROR_INFO());
    }
    return Status{};
  }
  return InternalError(
      location +
          "() cannot extract value from operation without error or response, "
          "name=" +
          op->name(),
      KV_ERROR_INFO());
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
