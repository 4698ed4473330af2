// Feeds arbitrary text to the service error-body reader and to the detail
// reader; neither may crash or throw, and a body that is not understood must
// come back whole as the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/rest_parse_json_error.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  namespace rest = ::korvel::cloud::rest_internal;
  std::string const text(reinterpret_cast<char const*>(data), size);
  auto parsed = rest::ParseJsonError(500, text);
  if (parsed.second.empty() && parsed.first != text) {
    // Only a body with a string "error"."message" may change the message.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) std::abort();
  }
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_discarded()) {
    auto info = rest::MakeErrorInfo(404, json);
    if (!info.empty() && info.metadata().at("http_status_code") != "404") {
      std::abort();
    }
  }
  return 0;
}
