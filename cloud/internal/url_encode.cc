/*
 * Both public functions run the same byte-by-byte encoder and differ in the predicate that picks
 * the bytes to keep; the path-segment form also answers the two dot segments before encoding.
 */
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

bool IsAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

bool IsUnreserved(unsigned char c) {
  if (IsAlnum(c)) return true;
  switch (c) {
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

bool IsSegmentUnreserved(unsigned char c) {
  return IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

template <typename Keep>
std::string Encode(absl::string_view value, Keep keep) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(value.size());
  for (char ch : value) {
    // Without the cast a negative char would give a negative index into kHex. Byte 0xC3 splits
    // into 12 and 3, giving "%C3".
    auto const c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      result.push_back(ch);
      continue;
    }
    result.push_back('%');
    result.push_back(kHex[c >> 4]);
    result.push_back(kHex[c & 0xF]);
  }
  return result;
}

}  // namespace

std::string UrlEncode(absl::string_view value) {
  return Encode(value, IsUnreserved);
}

std::string UrlEncodePathSegment(absl::string_view value) {
  // Tested before encoding because "." is a kept character, so Encode would return both values
  // unchanged.
  if (value == ".") return "%2E";
  if (value == "..") return "%2E%2E";
  return Encode(value, IsSegmentUnreserved);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
