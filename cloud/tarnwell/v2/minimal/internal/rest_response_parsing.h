// How the dataset, project and table responses read a body: parse it as one
// JSON object (nesting capped), check the keys that identify the resource,
// then run the model readers. A reader's JSON type error or model error
// becomes INTERNAL "Not a valid Json <Name> object: <what>"; such an answer
// is never retried.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_RESPONSE_PARSING_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_RESPONSE_PARSING_H

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/make_status.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The payload as a JSON object, or INTERNAL "Error parsing Json from
// response payload" (empty, not JSON, nested too deep, or not an object).
StatusOr<nlohmann::json> parse_json(std::string const& payload);

// The job family's reading of a payload: an empty one is refused first with
// INTERNAL "Empty payload in HTTP response" (details naming `parse_json`),
// anything else is read as `parse_json` reads it.
StatusOr<nlohmann::json> ParseJobPayload(std::string const& payload);

// True when `json` is an object holding every key (any value, null too).
bool HasKeys(nlohmann::json const& json,
             std::initializer_list<char const*> keys);

// INTERNAL "Not a valid Json <name> object"; `info` names the place (a
// `BuildFromHttpResponse`).
Status NotAValidJsonObject(char const* name, internal::ErrorInfoBuilder info);

// INTERNAL "Not a valid Json <name> object: " + `what`.
Status ReadFailure(char const* name, char const* what,
                   internal::ErrorInfoBuilder info);

// Runs `read()` and turns the readers' failures (a JSON library error or a
// `ModelReadError`) into `ReadFailure`; nothing broader is caught.
template <typename Read>
auto ReadResponse(char const* name, internal::ErrorInfoBuilder info, Read read)
    -> decltype(read()) {
  try {
    return read();
  } catch (nlohmann::json::exception const& e) {
    return ReadFailure(name, e.what(), std::move(info));
  } catch (ModelReadError const& e) {
    return ReadFailure(name, e.what(), std::move(info));
  }
}

// The string member `key`, empty when absent; any other type, null
// included, throws the JSON library's type error.
std::string StringMember(nlohmann::json const& json, char const* key);

// The count member `key` as a 32-bit integer, 0 when absent: an integer
// keeps its low 32 bits, a floating number is truncated (saturating), a
// boolean is 0 or 1; any other type, null included, throws the type error
// "type must be number, but is ...".
std::int32_t CountMember(nlohmann::json const& json, char const* key);

// The elements of the entry list `key` (none when absent or null); a member
// of another type than array throws the JSON library's type error.
std::vector<nlohmann::json const*> EntryList(nlohmann::json const& json,
                                             char const* key);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

// The error details of the response readers: this source location, under
// the function name `BuildFromHttpResponse` (also inside a reader's lambda).
#define KV_RESPONSE_ERROR_INFO()               \
  ::korvel::cloud::internal::ErrorInfoBuilder( \
      __FILE__, static_cast<std::int32_t>(__LINE__), "BuildFromHttpResponse")

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_RESPONSE_PARSING_H
