// SHA-256 digests, HMAC-SHA256 and lower-case hexadecimal text, as the AWS
// request signer and the token signers use them.
#ifndef KORVEL_CLOUD_INTERNAL_CRYPTO_SHA256_HASH_H
#define KORVEL_CLOUD_INTERNAL_CRYPTO_SHA256_HASH_H

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "absl/types/span.h"

namespace korvel {
namespace cloud {
namespace internal {

// The 32-byte SHA-256 digest of `str`.
std::vector<std::uint8_t> Sha256Hash(absl::string_view str);

// The 32-byte HMAC-SHA256 of `str` under `key`. The first form takes a key
// made of bytes (a previous HMAC), the second a text key.
std::vector<std::uint8_t> HmacSha256(absl::Span<std::uint8_t const> key,
                                     absl::string_view str);
std::vector<std::uint8_t> HmacSha256(absl::string_view key,
                                     absl::string_view str);

// Two lower-case hexadecimal digits per byte, in order.
std::string HexEncode(absl::Span<std::uint8_t const> bytes);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CRYPTO_SHA256_HASH_H
