// The subject-token types an external account may name in
// BYOID_SUBJECTTOKENTYPE; the settings check accepts exactly these.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_SUBJECT_TOKEN_TYPES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_SUBJECT_TOKEN_TYPES_H_

#include <array>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr absl::string_view kJwtSubjectTokenType =
    "urn:ietf:params:oauth:token-type:jwt";
inline constexpr absl::string_view kIdTokenSubjectTokenType =
    "urn:ietf:params:oauth:token-type:id_token";
inline constexpr absl::string_view kSaml2SubjectTokenType =
    "urn:ietf:params:oauth:token-type:saml2";
inline constexpr absl::string_view kAws4RequestSubjectTokenType =
    "urn:ietf:params:aws:token-type:aws4_request";

inline constexpr std::array<absl::string_view, 4> kSubjectTokenTypes = {{
    kJwtSubjectTokenType,
    kIdTokenSubjectTokenType,
    kSaml2SubjectTokenType,
    kAws4RequestSubjectTokenType,
}};

// Whether `token_type` is one of `kSubjectTokenTypes` (exact comparison).
constexpr bool IsSupportedSubjectTokenType(absl::string_view token_type) {
  for (absl::string_view known : kSubjectTokenTypes) {
    if (known == token_type) return true;
  }
  return false;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_SUBJECT_TOKEN_TYPES_H_
