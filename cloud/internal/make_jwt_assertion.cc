#include "cloud/internal/make_jwt_assertion.h"

#include "absl/strings/string_view.h"
#include "cloud/internal/base64_transforms.h"

namespace korvel {
namespace cloud {
namespace internal {

StatusOr<std::string> MakeJWTAssertionNoThrow(std::string const& header,
                                              std::string const& payload,
                                              std::string const& pem_contents,
                                              JwtSigningAlgorithm algorithm) {
  auto body = UrlsafeBase64Encode(header) + '.' + UrlsafeBase64Encode(payload);
  auto signature = SignUsingSha256(body, pem_contents, algorithm);
  if (!signature) return std::move(signature).status();
  return body + '.' +
         UrlsafeBase64Encode(absl::string_view(
             reinterpret_cast<char const*>(signature->data()),
             signature->size()));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
