// The standard Base64 alphabet, kept in one place for the client library's
// encoder and decoder and for the driver.
#ifndef KORVEL_CLOUD_INTERNAL_BASE64_ALPHABET_H
#define KORVEL_CLOUD_INTERNAL_BASE64_ALPHABET_H

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace internal {

// The standard Base64 alphabet (RFC 4648), index to character.
inline constexpr absl::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_BASE64_ALPHABET_H
