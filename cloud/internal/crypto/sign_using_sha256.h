// Signatures with a private key given as PEM text: RSASSA-PKCS1-v1_5 with
// SHA-256 (RS256) and ECDSA on P-256 with SHA-256 (ES256), as JSON Web
// Signatures use them.
#ifndef KORVEL_CLOUD_INTERNAL_CRYPTO_SIGN_USING_SHA256_H
#define KORVEL_CLOUD_INTERNAL_CRYPTO_SIGN_USING_SHA256_H

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// The JWS algorithm a JWT header names.
enum class JwtSigningAlgorithm : std::int32_t { kRs256 = 0, kEs256 = 1 };

// Signs `str` with `pem_contents`.
//
// RS256 takes an RSA key as PEM text of a PKCS#8 structure ("PRIVATE KEY");
// the signature is as long as the key's modulus. ES256 takes a P-256 key as
// PKCS#8 or SEC1 ("EC PRIVATE KEY") PEM text; the signature is the 64-byte
// JWS form, r and s as 32 big-endian bytes each. Every failure is
// INVALID_ARGUMENT naming the step that failed. The key is decoded on every
// call and its decoded bytes are wiped afterwards.
StatusOr<std::vector<std::uint8_t>> SignUsingSha256(
    absl::string_view str, std::string const& pem_contents,
    JwtSigningAlgorithm algorithm = JwtSigningAlgorithm::kRs256);

// Checks `pem_contents` without signing: the PEM text, and for RS256 the
// PKCS#8 structure and its RSA algorithm, which is cheap; the RSA key's own
// body is decoded only when signing. ES256 keys are decoded in full. A
// refused key gives the status `SignUsingSha256` would give for it.
Status ValidateSigningKey(
    std::string const& pem_contents,
    JwtSigningAlgorithm algorithm = JwtSigningAlgorithm::kRs256);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CRYPTO_SIGN_USING_SHA256_H
