// Percent-encoding of header and query values, such as the resource names in
// the "x-korv-request-params" routing header. Letters, digits and
// ! ' ( ) * - . _ ~ are kept; every other byte becomes "%" and two
// upper-case hexadecimal digits.
#ifndef KORVEL_CLOUD_INTERNAL_URL_ENCODE_H
#define KORVEL_CLOUD_INTERNAL_URL_ENCODE_H

#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace internal {

std::string UrlEncode(absl::string_view value);

// One path segment of a URL: only letters, digits and - . _ ~ are kept, so
// a "/" in the value stays inside the segment. The segments "." and ".."
// are written as "%2E" and "%2E%2E", so that a value can never climb out of
// its place in the path when the URL is normalised.
std::string UrlEncodePathSegment(absl::string_view value);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_URL_ENCODE_H
