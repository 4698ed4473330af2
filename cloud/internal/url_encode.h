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

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_URL_ENCODE_H
