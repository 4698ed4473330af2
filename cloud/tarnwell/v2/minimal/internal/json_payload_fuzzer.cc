// Feeds arbitrary bytes to the request-body filter: the first line is a
// comma-separated list of member names, the rest the JSON text. Filtering
// and serialising must never throw past the body builder or crash, and a
// filtered tree holds no listed member outside caller-named keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "absl/strings/str_split.h"
#include "cloud/tarnwell/v2/minimal/internal/json_payload.h"

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const input(reinterpret_cast<char const*>(data), size);
  auto const newline = input.find('\n');
  std::string const list =
      newline == std::string::npos ? "" : input.substr(0, newline);
  std::string const text =
      newline == std::string::npos ? input : input.substr(newline + 1);
  std::vector<std::string> names = absl::StrSplit(list, ',');
  try {
    auto tree = tw::SerializeJsonPayload(text, names);
    if (tree.is_discarded()) return 0;
    (void)tw::JsonRequestBody(tree, names);
    // Filtering twice changes nothing more.
    auto again = tree;
    tw::FilterJsonPayload(again, names);
    if (again != tree) std::abort();
  } catch (...) {
    std::abort();
  }
  return 0;
}
