// StreamRange<T>: a single-pass input range of StatusOr<T> over a reader
// function that yields either the next T or a Status. An OK status ends the
// range; a failed status is the last element. The range reads its first
// element when it is made, and each read runs with the call context (options
// and tracing contexts) of the thread that made the range.
//
//   for (auto& item : range) {
//     if (!item) return item.status();
//     Use(*item);
//   }
#ifndef KORVEL_CLOUD_INTERNAL_STREAM_RANGE_H_
#define KORVEL_CLOUD_INTERNAL_STREAM_RANGE_H_

#include "cloud/internal/call_context.h"
#include "cloud/status.h"
#include "cloud/status_or.h"
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <variant>

namespace korvel {
namespace cloud {

template <typename T>
class StreamRange;

namespace internal {
template <typename T>
using StreamReader = std::function<std::variant<Status, T>()>;

// A range over `reader`, capturing the calling thread's call context.
template <typename T>
StreamRange<T> MakeStreamRange(StreamReader<T> reader);
}  // namespace internal

template <typename T>
class StreamRange {
 public:
  using value_type = StatusOr<T>;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = StatusOr<T>;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using pointer = value_type*;

    iterator() = default;
    reference operator*() const { return owner_->current_; }
    pointer operator->() const { return &owner_->current_; }
    iterator& operator++() {
      owner_->Next();
      if (owner_->is_end_) owner_ = nullptr;
      return *this;
    }
    friend bool operator==(iterator const& a, iterator const& b) {
      return a.owner_ == b.owner_;
    }
    friend bool operator!=(iterator const& a, iterator const& b) {
      return !(a == b);
    }

   private:
    friend class StreamRange;
    explicit iterator(StreamRange* owner) : owner_(owner) {}
    StreamRange* owner_ = nullptr;
  };

  // An empty range.
  StreamRange() = default;
  StreamRange(StreamRange&& rhs) noexcept
      : call_context_(std::move(rhs.call_context_)),
        reader_(std::exchange(rhs.reader_, nullptr)),
        current_(std::move(rhs.current_)),
        current_ok_(rhs.current_ok_),
        is_end_(std::exchange(rhs.is_end_, true)) {}
  StreamRange& operator=(StreamRange&& rhs) noexcept {
    if (this == &rhs) return *this;
    ReleaseReader();
    call_context_ = std::move(rhs.call_context_);
    reader_ = std::exchange(rhs.reader_, nullptr);
    current_ = std::move(rhs.current_);
    current_ok_ = rhs.current_ok_;
    is_end_ = std::exchange(rhs.is_end_, true);
    return *this;
  }
  StreamRange(StreamRange const&) = delete;
  StreamRange& operator=(StreamRange const&) = delete;

  ~StreamRange() { ReleaseReader(); }

  iterator begin() { return iterator(is_end_ ? nullptr : this); }
  iterator end() { return iterator(); }

 private:
  friend StreamRange internal::MakeStreamRange<T>(internal::StreamReader<T>);

  StreamRange(internal::CallContext call_context,
              internal::StreamReader<T> reader)
      : call_context_(std::move(call_context)),
        reader_(std::move(reader)),
        is_end_(false) {
    Next();
  }

  // The reader is released under the captured call context, so whatever
  // its destruction does (ending a span, logging) sees the caller's.
  void ReleaseReader() {
    if (!reader_) return;
    internal::ScopedCallContext scope(call_context_);
    reader_ = nullptr;
  }

  void Next() {
    // A failed status was the last element.
    if (!current_ok_ || !reader_) {
      is_end_ = true;
      return;
    }
    internal::ScopedCallContext scope(call_context_);
    auto next = reader_();
    if (auto* status = std::get_if<Status>(&next)) {
      if (status->ok()) {
        is_end_ = true;
        return;
      }
      current_ = std::move(*status);
      current_ok_ = false;
      return;
    }
    current_ = std::get<T>(std::move(next));
  }

  internal::CallContext call_context_;
  internal::StreamReader<T> reader_;
  StatusOr<T> current_;
  bool current_ok_ = true;
  bool is_end_ = true;
};

namespace internal {
template <typename T>
StreamRange<T> MakeStreamRange(StreamReader<T> reader) {
  return StreamRange<T>(CallContext(), std::move(reader));
}
}  // namespace internal

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_STREAM_RANGE_H_
