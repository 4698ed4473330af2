// The outcome of every fallible operation of the client library.
//
// A `Status` is either OK (a single null pointer, no allocation) or holds a
// record with a code, a message, machine-readable `ErrorInfo`, an optional
// server-suggested retry delay and opaque named payloads. `RuntimeStatusError`
// is the exception that wraps a `Status` when the value of a failed
// `StatusOr` is demanded.
#ifndef KORVEL_CLOUD_STATUS_H
#define KORVEL_CLOUD_STATUS_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace korvel {
namespace cloud {

// The numbers are fixed: they are also the codes used on the RPC wire.
enum class StatusCode : std::int32_t {
  kOk = 0,
  kCancelled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

// "OK" ... "UNAUTHENTICATED"; "UNEXPECTED_STATUS_CODE=<n>" for other values.
std::string StatusCodeToString(StatusCode code);
std::ostream& operator<<(std::ostream& os, StatusCode code);

// Machine-readable details of an error: why (reason), who says so (domain)
// and free-form key/value metadata.
class ErrorInfo {
 public:
  ErrorInfo() = default;
  ErrorInfo(std::string reason, std::string domain,
            std::unordered_map<std::string, std::string> metadata)
      : reason_(std::move(reason)),
        domain_(std::move(domain)),
        metadata_(std::move(metadata)) {}

  std::string const& reason() const { return reason_; }
  std::string const& domain() const { return domain_; }
  std::unordered_map<std::string, std::string> const& metadata() const {
    return metadata_;
  }

  // True when reason, domain and metadata are all empty.
  bool empty() const {
    return reason_.empty() && domain_.empty() && metadata_.empty();
  }

  friend bool operator==(ErrorInfo const& a, ErrorInfo const& b) {
    return a.reason_ == b.reason_ && a.domain_ == b.domain_ &&
           a.metadata_ == b.metadata_;
  }
  friend bool operator!=(ErrorInfo const& a, ErrorInfo const& b) {
    return !(a == b);
  }

 private:
  std::string reason_;
  std::string domain_;
  std::unordered_map<std::string, std::string> metadata_;
};

class Status;

namespace internal {

// A retry delay suggested by the server in its error details.
class RetryInfo {
 public:
  explicit RetryInfo(std::chrono::nanoseconds retry_delay)
      : retry_delay_(retry_delay) {}
  std::chrono::nanoseconds retry_delay() const { return retry_delay_; }

  friend bool operator==(RetryInfo const& a, RetryInfo const& b) {
    return a.retry_delay_ == b.retry_delay_;
  }
  friend bool operator!=(RetryInfo const& a, RetryInfo const& b) {
    return !(a == b);
  }

 private:
  std::chrono::nanoseconds retry_delay_;
};

// The payload key under which the serialized RPC status of a service error
// is kept, so that its details can be printed later.
constexpr char kStatusPayloadGrpcProto[] = "StatusProtoSerialized";

// Retry info and payloads can only be attached to a non-OK status; on an OK
// status the setters do nothing and the getters return nothing.
std::optional<RetryInfo> GetRetryInfo(Status const& status);
void SetRetryInfo(Status& status, std::optional<RetryInfo> info);
std::optional<std::string> GetPayload(Status const& status,
                                      std::string const& key);
void SetPayload(Status& status, std::string key, std::string payload);

}  // namespace internal

class Status {
 public:
  // An OK status.
  Status() noexcept;
  // A code of OK discards the message and the error info.
  explicit Status(StatusCode code, std::string message, ErrorInfo info = {});

  ~Status();
  Status(Status const& other);
  Status& operator=(Status const& other);
  // Moving leaves the source OK.
  Status(Status&& other) noexcept;
  Status& operator=(Status&& other) noexcept;

  bool ok() const { return !impl_; }
  StatusCode code() const;
  // Empty for an OK status; the reference stays valid.
  std::string const& message() const;
  // Empty for an OK status; the reference stays valid.
  ErrorInfo const& error_info() const;

  friend bool operator==(Status const& a, Status const& b);
  friend bool operator!=(Status const& a, Status const& b) {
    return !(a == b);
  }

 private:
  friend std::optional<internal::RetryInfo> internal::GetRetryInfo(
      Status const&);
  friend void internal::SetRetryInfo(Status&,
                                     std::optional<internal::RetryInfo>);
  friend std::optional<std::string> internal::GetPayload(Status const&,
                                                         std::string const&);
  friend void internal::SetPayload(Status&, std::string, std::string);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "OK", or "<CODE>: <message>" followed by
// " error_info={reason=..., domain=..., metadata={k=v, ...}}" when the error
// info is not empty.
std::ostream& operator<<(std::ostream& os, Status const& status);
std::string StatusToString(Status const& status);

// The exception thrown when the value of a failed `StatusOr` is demanded.
class RuntimeStatusError : public std::runtime_error {
 public:
  explicit RuntimeStatusError(Status status);

  Status const& status() const { return status_; }

 private:
  Status status_;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_STATUS_H
