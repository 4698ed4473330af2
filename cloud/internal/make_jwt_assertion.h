// Signed JSON Web Tokens in the compact form: the base64url header, ".", the
// base64url claim set, ".", the base64url signature, all without padding.
#ifndef KORVEL_CLOUD_INTERNAL_MAKE_JWT_ASSERTION_H
#define KORVEL_CLOUD_INTERNAL_MAKE_JWT_ASSERTION_H

#include <string>

#include "cloud/internal/crypto/sign_using_sha256.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// The JWT of `header` and `payload` (both JSON texts) signed with
// `pem_contents`; a signing failure is returned unchanged.
StatusOr<std::string> MakeJWTAssertionNoThrow(
    std::string const& header, std::string const& payload,
    std::string const& pem_contents,
    JwtSigningAlgorithm algorithm = JwtSigningAlgorithm::kRs256);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_MAKE_JWT_ASSERTION_H
