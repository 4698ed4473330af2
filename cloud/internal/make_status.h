// Errors made by the client library itself.
//
// `ErrorInfoBuilder` stamps an error with the domain "kvtool-cpp", the
// library version and the source file, line and function that made it.
// `KV_ERROR_INFO()` builds one for the place where it is written:
//
//   return internal::InvalidArgumentError("bad value", KV_ERROR_INFO());
#ifndef KORVEL_CLOUD_INTERNAL_MAKE_STATUS_H
#define KORVEL_CLOUD_INTERNAL_MAKE_STATUS_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace internal {

// The domain of every error the library makes itself.
constexpr char kErrorDomain[] = "kvtool-cpp";

class ErrorInfoBuilder {
 public:
  // Records "kvtool-cpp.version", "kvtool-cpp.source.filename",
  // "kvtool-cpp.source.line" and "kvtool-cpp.source.function".
  ErrorInfoBuilder(std::string file, std::int32_t line, std::string function);

  // Adds one entry; an existing key keeps its value.
  ErrorInfoBuilder&& WithMetadata(std::string key, std::string value) &&;
  ErrorInfoBuilder& WithMetadata(std::string key, std::string value) &;
  // Sets the reason, replacing any earlier one.
  ErrorInfoBuilder&& WithReason(std::string reason) &&;
  ErrorInfoBuilder& WithReason(std::string reason) &;

  // The reason (or the code's name when none was set), the library's domain
  // and the metadata, moved out of the builder.
  ErrorInfo Build(StatusCode code) &&;

 private:
  std::optional<std::string> reason_;
  std::unordered_map<std::string, std::string> metadata_;
};

Status CancelledError(std::string msg, ErrorInfo info);
Status CancelledError(std::string msg, ErrorInfoBuilder b);
Status DeadlineExceededError(std::string msg, ErrorInfoBuilder b);
Status InternalError(std::string msg, ErrorInfoBuilder b);
Status InvalidArgumentError(std::string msg, ErrorInfo info);
Status InvalidArgumentError(std::string msg, ErrorInfoBuilder b);
Status NotFoundError(std::string msg, ErrorInfo info);
Status UnavailableError(std::string msg, ErrorInfo info);
Status UnavailableError(std::string msg, ErrorInfoBuilder b);
Status UnimplementedError(std::string msg, ErrorInfoBuilder b);
Status UnknownError(std::string msg, ErrorInfo info);
Status UnknownError(std::string msg, ErrorInfoBuilder b);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

// An `ErrorInfoBuilder` for the current source location.
#define KV_ERROR_INFO()                           \
  ::korvel::cloud::internal::ErrorInfoBuilder(    \
      __FILE__, static_cast<std::int32_t>(__LINE__), __func__)

#endif  // KORVEL_CLOUD_INTERNAL_MAKE_STATUS_H
