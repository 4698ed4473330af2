#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

bool IsUnreserved(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return true;
  }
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

}  // namespace

std::string UrlEncode(absl::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(value.size());
  for (char ch : value) {
    auto const c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      result.push_back(ch);
      continue;
    }
    result.push_back('%');
    result.push_back(kHex[c >> 4]);
    result.push_back(kHex[c & 0xF]);
  }
  return result;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
