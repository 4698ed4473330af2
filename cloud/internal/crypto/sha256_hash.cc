#include "cloud/internal/crypto/sha256_hash.h"

#include <openssl/evp.h>

#include "cloud/internal/crypto/openssl_util.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

constexpr std::size_t kSha256Size = 32;

std::vector<std::uint8_t> Hmac(void const* key, std::size_t key_size,
                               absl::string_view str) {
  std::vector<std::uint8_t> out(kSha256Size);
  std::size_t out_size = 0;
  // An empty key is still a key: give OpenSSL a valid pointer for it.
  static unsigned char const kNoKey = 0;
  if (key_size == 0) key = &kNoKey;
  if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key, key_size,
                reinterpret_cast<unsigned char const*>(str.data()),
                str.size(), out.data(), out.size(), &out_size) == nullptr) {
    ClearCryptoErrors();
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> Sha256Hash(absl::string_view str) {
  std::vector<std::uint8_t> out(kSha256Size);
  unsigned int out_size = 0;
  if (EVP_Digest(str.data(), str.size(), out.data(), &out_size, EVP_sha256(),
                 nullptr) != 1) {
    ClearCryptoErrors();
  }
  return out;
}

std::vector<std::uint8_t> HmacSha256(absl::Span<std::uint8_t const> key,
                                     absl::string_view str) {
  return Hmac(key.data(), key.size(), str);
}

std::vector<std::uint8_t> HmacSha256(absl::string_view key,
                                     absl::string_view str) {
  return Hmac(key.data(), key.size(), str);
}

std::string HexEncode(absl::Span<std::uint8_t const> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
