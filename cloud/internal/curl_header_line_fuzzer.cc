// Feeds arbitrary bytes to the received-header parser, whole and split into
// lines; it must consume everything, never crash, and store names without
// upper-case ASCII letters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/curl_wrappers.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  namespace rest = ::korvel::cloud::rest_internal;
  std::string const text(reinterpret_cast<char const*>(data), size);
  rest::HttpResponseHeaders headers;
  if (rest::CurlAppendHeaderData(headers, text.data(), text.size()) != size) {
    std::abort();
  }
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    auto n = end - start;
    if (rest::CurlAppendHeaderData(headers, text.data() + start, n) != n) {
      std::abort();
    }
    start = end;
  }
  for (auto const& kv : headers) {
    for (char c : kv.first) {
      if (c >= 'A' && c <= 'Z') std::abort();
    }
  }
  return 0;
}
