// A minimal contiguous view with an optional fixed extent, used by the
// tracing API for trace and span id bytes.
#ifndef TW_OTEL_API_OPENTELEMETRY_NOSTD_SPAN_H_
#define TW_OTEL_API_OPENTELEMETRY_NOSTD_SPAN_H_

#include <array>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace opentelemetry {
namespace nostd {

constexpr std::size_t dynamic_extent = std::numeric_limits<std::size_t>::max();

template <class T, std::size_t Extent = dynamic_extent>
class span {
 public:
  // A fixed-extent view is made only from an array of exactly that size, so
  // a short buffer cannot be read past its end.
  template <std::size_t N, std::size_t E = Extent,
            typename = std::enable_if_t<E == dynamic_extent || E == N>>
  constexpr span(T (&array)[N]) noexcept : data_(array), size_(N) {}

  template <class U, std::size_t N, std::size_t E = Extent,
            typename = std::enable_if_t<(E == dynamic_extent || E == N) &&
                                        std::is_convertible_v<U (*)[], T (*)[]>>>
  constexpr span(std::array<U, N>& array) noexcept
      : data_(array.data()), size_(N) {}

  template <class U, std::size_t N, std::size_t E = Extent,
            typename = std::enable_if_t<(E == dynamic_extent || E == N) &&
                                        std::is_convertible_v<const U (*)[], T (*)[]>>>
  constexpr span(const std::array<U, N>& array) noexcept
      : data_(array.data()), size_(N) {}

  // Only dynamic-extent views are made from a pointer and a length.
  template <std::size_t E = Extent,
            typename = std::enable_if_t<E == dynamic_extent>>
  constexpr span(T* data, std::size_t size) noexcept : data_(data), size_(size) {}

  constexpr T* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr T& operator[](std::size_t i) const noexcept { return data_[i]; }
  constexpr T* begin() const noexcept { return data_; }
  constexpr T* end() const noexcept { return data_ + size_; }

 private:
  T* data_;
  std::size_t size_;
};

}  // namespace nostd
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_NOSTD_SPAN_H_
