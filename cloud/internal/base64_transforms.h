// Base64 encoding and decoding.
//
// `Base64Encoder` writes the standard alphabet with "=" padding, one byte at
// a time. `Base64Decode` accepts only canonical padded standard base64;
// `UrlsafeBase64Decode` is the tolerant form, which also reads the URL-safe
// alphabet ("-" for "+", "_" for "/") and supplies missing padding.
// `UrlsafeBase64Encode` writes the URL-safe alphabet without padding, as JWTs
// and the service's binary JSON fields use it.
#ifndef KORVEL_CLOUD_INTERNAL_BASE64_TRANSFORMS_H
#define KORVEL_CLOUD_INTERNAL_BASE64_TRANSFORMS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

class Base64Encoder {
 public:
  void PushBack(std::uint8_t c) {
    buf_[len_++] = c;
    if (len_ == buf_.size()) Flush();
  }

  // Appends the four characters of three buffered bytes.
  void Flush();

  // Appends the last one or two buffered bytes with padding and returns the
  // text, whose length is always a multiple of 4.
  std::string FlushAndPad() &&;

 private:
  std::string rep_;
  std::size_t len_ = 0;
  std::array<std::uint8_t, 3> buf_{};
};

// Standard padded base64 of `bytes`.
std::string Base64Encode(absl::string_view bytes);

// URL-safe base64 of `bytes`, with every trailing "=" removed.
std::string UrlsafeBase64Encode(absl::string_view bytes);

// Decodes canonical standard base64 (chunks of four, padding only as "=" or
// "==" closing a chunk, unused trailing bits zero). Errors are
// INVALID_ARGUMENT naming the offending chunk and its offset.
StatusOr<std::vector<std::uint8_t>> Base64Decode(absl::string_view text);

// Like `Base64Decode`, but "-" and "_" are read as "+" and "/", and a text
// whose length leaves 2 or 3 after division by 4 is padded first.
StatusOr<std::vector<std::uint8_t>> UrlsafeBase64Decode(absl::string_view text);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_BASE64_TRANSFORMS_H
