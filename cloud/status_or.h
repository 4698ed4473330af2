// `StatusOr<T>`: either a value of type T or the non-OK `Status` that says
// why there is none.
//
// A moved-from `StatusOr` never reads as OK: its status becomes UNKNOWN
// "default", even though its value slot keeps the moved-from value until it
// is destroyed or assigned.
#ifndef KORVEL_CLOUD_STATUS_OR_H
#define KORVEL_CLOUD_STATUS_OR_H

#include <optional>
#include <type_traits>
#include <utility>

#include "cloud/internal/throw_delegate.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace internal {

// The status of a default-constructed or moved-from `StatusOr`.
inline Status MakeDefaultStatus() {
  return Status(StatusCode::kUnknown, "default");
}

}  // namespace internal

template <typename T>
class StatusOr final {
 public:
  static_assert(!std::is_reference<T>::value,
                "StatusOr<T> does not hold references");
  using value_type = T;

  StatusOr() : status_(internal::MakeDefaultStatus()) {}

  // A failed result. Building one from an OK status is a programming error.
  // NOLINTNEXTLINE(google-explicit-constructor)
  StatusOr(Status status) : status_(std::move(status)) {
    if (status_.ok()) internal::ThrowInvalidArgument("StatusOr");
  }

  // A successful result holding `value`.
  // NOLINTNEXTLINE(google-explicit-constructor)
  StatusOr(T&& value) : value_(std::move(value)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  StatusOr(T const& value) : value_(value) {}

  template <typename U = T,
            typename std::enable_if<
                !std::is_same<StatusOr, std::decay_t<U>>::value &&
                    !std::is_same<T, std::decay_t<U>>::value &&
                    !std::is_same<Status, std::decay_t<U>>::value &&
                    std::is_constructible<T, U&&>::value &&
                    std::is_convertible<U&&, T>::value,
                int>::type = 0>
  // NOLINTNEXTLINE(google-explicit-constructor)
  StatusOr(U&& value) : value_(std::forward<U>(value)) {}

  StatusOr(StatusOr const&) = default;
  StatusOr& operator=(StatusOr const&) = default;

  StatusOr(StatusOr&& other) : status_(std::move(other.status_)) {
    if (other.value_.has_value()) value_.emplace(std::move(*other.value_));
    other.status_ = internal::MakeDefaultStatus();
  }

  StatusOr& operator=(StatusOr&& other) {
    if (this == &other) return *this;
    status_ = std::move(other.status_);
    if (other.value_.has_value()) {
      if (value_.has_value()) {
        *value_ = std::move(*other.value_);
      } else {
        value_.emplace(std::move(*other.value_));
      }
    } else {
      value_.reset();
    }
    other.status_ = internal::MakeDefaultStatus();
    return *this;
  }

  // Replaces the content with a value.
  StatusOr& operator=(T&& value) {
    status_ = Status();
    value_ = std::move(value);
    return *this;
  }

  bool ok() const { return status_.ok(); }
  explicit operator bool() const { return ok(); }

  Status const& status() const& { return status_; }
  // Takes the status out; the object then reads UNKNOWN "default".
  Status status() && {
    auto s = std::move(status_);
    status_ = internal::MakeDefaultStatus();
    return s;
  }

  T& value() & {
    Check();
    return *value_;
  }
  T const& value() const& {
    Check();
    return *value_;
  }
  T&& value() && {
    Check();
    return std::move(*value_);
  }

  // Unchecked access; only valid when ok().
  T& operator*() & { return *value_; }
  T const& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  T const* operator->() const { return &*value_; }

 private:
  void Check() const {
    if (!status_.ok() || !value_.has_value()) internal::ThrowStatus(status_);
  }

  Status status_;
  std::optional<T> value_;
};

template <typename T>
bool operator==(StatusOr<T> const& a, StatusOr<T> const& b) {
  if (!a.ok() || !b.ok()) return a.status() == b.status();
  return *a == *b;
}

template <typename T>
bool operator!=(StatusOr<T> const& a, StatusOr<T> const& b) {
  return !(a == b);
}

template <typename T>
StatusOr<T> make_status_or(T rhs) {
  return StatusOr<T>(std::move(rhs));
}

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_STATUS_OR_H
