/*
 * Turns a JSON error body into a message and an ErrorInfo without throwing on malformed text.
 * ParseJsonError checks the outer shape and hands the detail list to MakeErrorInfo, which builds
 * its result from the first entry that IsQualifyingDetail accepts.
 */
#include "cloud/internal/rest_parse_json_error.h"

#include <unordered_map>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

bool IsQualifyingDetail(nlohmann::json const& d) {
  if (!d.is_object()) return false;
  auto type = d.find("@type");
  // Only a string "@type" that differs rules the entry out. One with no "@type" still qualifies
  // through its reason and domain.
  if (type != d.end() && type->is_string() &&
      type->get_ref<std::string const&>() != kErrorInfoDetailType) {
    return false;
  }
  auto reason = d.find("reason");
  auto domain = d.find("domain");
  return reason != d.end() && reason->is_string() && domain != d.end() &&
         domain->is_string();
}

}  // namespace

ErrorInfo MakeErrorInfo(int http_status_code, nlohmann::json const& details) {
  if (!details.is_array()) return {};
  for (auto const& d : details) {
    if (!IsQualifyingDetail(d)) continue;
    std::unordered_map<std::string, std::string> metadata;
    auto md = d.find("metadata");
    if (md != d.end() && md->is_object()) {
      for (auto const& kv : md->items()) {
        // Values that are not strings are dropped, not converted.
        if (kv.value().is_string()) {
          metadata[kv.key()] = kv.value().get<std::string>();
        }
      }
    }
    // Written after the copied metadata so that the status of this call replaces a same-named
    // entry from the body.
    metadata["http_status_code"] = std::to_string(http_status_code);
    for (char const* key : {"locationType", "location"}) {
      auto it = d.find(key);
      if (it != d.end() && it->is_string()) {
        metadata[key] = it->get<std::string>();
      }
    }
    return ErrorInfo(d.at("reason").get<std::string>(),
                     d.at("domain").get<std::string>(), std::move(metadata));
  }
  return {};
}

std::pair<std::string, ErrorInfo> ParseJsonError(int http_status_code,
                                                 std::string payload) {
  // With exceptions off, malformed text gives a discarded value, which fails the is_object test
  // below.
  auto json = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  auto fallback = [&payload] {
    // Moves the payload out, so it may run once at most, as the returned value.
    return std::make_pair(std::move(payload), ErrorInfo{});
  };
  if (!json.is_object()) return fallback();
  auto error = json.find("error");
  if (error == json.end() || !error->is_object()) return fallback();
  auto message = error->find("message");
  if (message == error->end() || !message->is_string()) return fallback();
  auto details = error->find("details");
  // "errors" is tried only when "details" is absent.
  if (details == error->end()) details = error->find("errors");
  if (details == error->end()) return fallback();
  return {message->get<std::string>(),
          MakeErrorInfo(http_status_code, *details)};
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
