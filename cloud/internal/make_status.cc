#include "cloud/internal/make_status.h"

#include <utility>

#include "cloud/version.h"

namespace korvel {
namespace cloud {
namespace internal {

ErrorInfoBuilder::ErrorInfoBuilder(std::string file, std::int32_t line,
                                   std::string function) {
  metadata_.emplace("kvtool-cpp.version", VersionString());
  metadata_.emplace("kvtool-cpp.source.filename", std::move(file));
  metadata_.emplace("kvtool-cpp.source.line", std::to_string(line));
  metadata_.emplace("kvtool-cpp.source.function", std::move(function));
}

ErrorInfoBuilder&& ErrorInfoBuilder::WithMetadata(std::string key,
                                                  std::string value) && {
  metadata_.emplace(std::move(key), std::move(value));
  return std::move(*this);
}

ErrorInfoBuilder& ErrorInfoBuilder::WithMetadata(std::string key,
                                                 std::string value) & {
  metadata_.emplace(std::move(key), std::move(value));
  return *this;
}

ErrorInfoBuilder&& ErrorInfoBuilder::WithReason(std::string reason) && {
  reason_ = std::move(reason);
  return std::move(*this);
}

ErrorInfoBuilder& ErrorInfoBuilder::WithReason(std::string reason) & {
  reason_ = std::move(reason);
  return *this;
}

ErrorInfo ErrorInfoBuilder::Build(StatusCode code) && {
  auto reason = reason_ ? std::move(*reason_) : StatusCodeToString(code);
  return ErrorInfo(std::move(reason), kErrorDomain, std::move(metadata_));
}

namespace {

Status Make(StatusCode code, std::string msg, ErrorInfoBuilder b) {
  auto info = std::move(b).Build(code);
  return Status(code, std::move(msg), std::move(info));
}

}  // namespace

Status CancelledError(std::string msg, ErrorInfo info) {
  return Status(StatusCode::kCancelled, std::move(msg), std::move(info));
}
Status CancelledError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kCancelled, std::move(msg), std::move(b));
}
Status DeadlineExceededError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kDeadlineExceeded, std::move(msg), std::move(b));
}
Status InternalError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kInternal, std::move(msg), std::move(b));
}
Status InvalidArgumentError(std::string msg, ErrorInfo info) {
  return Status(StatusCode::kInvalidArgument, std::move(msg), std::move(info));
}
Status InvalidArgumentError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kInvalidArgument, std::move(msg), std::move(b));
}
Status NotFoundError(std::string msg, ErrorInfo info) {
  return Status(StatusCode::kNotFound, std::move(msg), std::move(info));
}
Status UnavailableError(std::string msg, ErrorInfo info) {
  return Status(StatusCode::kUnavailable, std::move(msg), std::move(info));
}
Status UnavailableError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kUnavailable, std::move(msg), std::move(b));
}
Status UnimplementedError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kUnimplemented, std::move(msg), std::move(b));
}
Status UnknownError(std::string msg, ErrorInfo info) {
  return Status(StatusCode::kUnknown, std::move(msg), std::move(info));
}
Status UnknownError(std::string msg, ErrorInfoBuilder b) {
  return Make(StatusCode::kUnknown, std::move(msg), std::move(b));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
