/*
 * Implements the status as one owning pointer: null means OK, and non-null points to a heap record
 * whose code is never OK. The constructor sets up that rule by allocating nothing for an OK code,
 * so the accessors, the comparison and the retry and payload helpers need only test the pointer.
 * Printing goes through the public accessors, and the exception takes its what() text from the
 * printed form.
 */
#include "cloud/status.h"

#include <sstream>
#include <utility>

namespace korvel {
namespace cloud {

// The constructor fills this by position in a braced list, so a change in field order must be
// repeated there. operator== names each field as well.
struct Status::Impl {
  StatusCode code;
  std::string message;
  ErrorInfo error_info;
  std::optional<internal::RetryInfo> retry_info;
  std::unordered_map<std::string, std::string> payload;
};

namespace {

// Allocated once and never deleted, so the reference that message() returns for an OK status
// outlives even static destruction at exit.
std::string const& EmptyString() {
  static auto const* const kEmpty = new std::string;
  return *kEmpty;
}

ErrorInfo const& EmptyErrorInfo() {
  static auto const* const kEmpty = new ErrorInfo;
  return *kEmpty;
}

}  // namespace

std::string StatusCodeToString(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "OK";
    case StatusCode::kCancelled:
      return "CANCELLED";
    case StatusCode::kUnknown:
      return "UNKNOWN";
    case StatusCode::kInvalidArgument:
      return "INVALID_ARGUMENT";
    case StatusCode::kDeadlineExceeded:
      return "DEADLINE_EXCEEDED";
    case StatusCode::kNotFound:
      return "NOT_FOUND";
    case StatusCode::kAlreadyExists:
      return "ALREADY_EXISTS";
    case StatusCode::kPermissionDenied:
      return "PERMISSION_DENIED";
    case StatusCode::kResourceExhausted:
      return "RESOURCE_EXHAUSTED";
    case StatusCode::kFailedPrecondition:
      return "FAILED_PRECONDITION";
    case StatusCode::kAborted:
      return "ABORTED";
    case StatusCode::kOutOfRange:
      return "OUT_OF_RANGE";
    case StatusCode::kUnimplemented:
      return "UNIMPLEMENTED";
    case StatusCode::kInternal:
      return "INTERNAL";
    case StatusCode::kUnavailable:
      return "UNAVAILABLE";
    case StatusCode::kDataLoss:
      return "DATA_LOSS";
    case StatusCode::kUnauthenticated:
      return "UNAUTHENTICATED";
  }
  // Reached for numbers without an enumerator, which a cast can produce: 17 gives
  // "UNEXPECTED_STATUS_CODE=17".
  return "UNEXPECTED_STATUS_CODE=" +
         std::to_string(static_cast<std::int32_t>(code));
}

std::ostream& operator<<(std::ostream& os, StatusCode code) {
  return os << StatusCodeToString(code);
}

Status::Status(StatusCode code, std::string message, ErrorInfo info) {
  if (code == StatusCode::kOk) return;
  impl_.reset(new Impl{code, std::move(message), std::move(info),
                       std::nullopt, {}});
}

Status::Status() noexcept = default;
// Defaulted here, after Impl is complete, because the unique_ptr must be able to delete an Impl;
// the header only declares that type.
Status::~Status() = default;
Status::Status(Status&& other) noexcept = default;
Status& Status::operator=(Status&& other) noexcept = default;

Status::Status(Status const& other)
    : impl_(other.impl_ ? new Impl(*other.impl_) : nullptr) {}

Status& Status::operator=(Status const& other) {
  if (this != &other) {
    // The new record is built before reset() frees the old one, so a copy that throws leaves the
    // target unchanged.
    impl_.reset(other.impl_ ? new Impl(*other.impl_) : nullptr);
  }
  return *this;
}

StatusCode Status::code() const {
  return impl_ ? impl_->code : StatusCode::kOk;
}

std::string const& Status::message() const {
  return impl_ ? impl_->message : EmptyString();
}

ErrorInfo const& Status::error_info() const {
  return impl_ ? impl_->error_info : EmptyErrorInfo();
}

bool operator==(Status const& a, Status const& b) {
  // Past this line both pointers are non-null, which the dereferences below rely on.
  if (a.ok() || b.ok()) return a.ok() == b.ok();
  return a.impl_->code == b.impl_->code &&
         a.impl_->message == b.impl_->message &&
         a.impl_->error_info == b.impl_->error_info &&
         a.impl_->retry_info == b.impl_->retry_info &&
         a.impl_->payload == b.impl_->payload;
}

std::ostream& operator<<(std::ostream& os, Status const& status) {
  if (status.ok()) return os << "OK";
  os << StatusCodeToString(status.code()) << ": " << status.message();
  auto const& info = status.error_info();
  if (info.empty()) return os;
  os << " error_info={reason=" << info.reason() << ", domain=" << info.domain()
     << ", metadata={";
  // Empty before the first entry only, so two entries print as "a=1, b=2" with no trailing
  // separator. The order is that of the unordered map.
  char const* sep = "";
  for (auto const& kv : info.metadata()) {
    os << sep << kv.first << "=" << kv.second;
    sep = ", ";
  }
  return os << "}}";
}

std::string StatusToString(Status const& status) {
  std::ostringstream os;
  os << status;
  return std::move(os).str();
}

// The base class is initialized before status_, so the text is built from the parameter before it
// is moved away.
RuntimeStatusError::RuntimeStatusError(Status status)
    : std::runtime_error(StatusToString(status)), status_(std::move(status)) {}

namespace internal {

std::optional<RetryInfo> GetRetryInfo(Status const& status) {
  if (!status.impl_) return std::nullopt;
  return status.impl_->retry_info;
}

void SetRetryInfo(Status& status, std::optional<RetryInfo> info) {
  if (!status.impl_) return;
  // Passing nullopt clears a delay set earlier.
  status.impl_->retry_info = std::move(info);
}

std::optional<std::string> GetPayload(Status const& status,
                                      std::string const& key) {
  if (!status.impl_) return std::nullopt;
  auto const it = status.impl_->payload.find(key);
  if (it == status.impl_->payload.end()) return std::nullopt;
  return it->second;
}

void SetPayload(Status& status, std::string key, std::string payload) {
  if (!status.impl_) return;
  // Inserts a new key or overwrites the payload already stored under it.
  status.impl_->payload[std::move(key)] = std::move(payload);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
