/*
 * Reads HTTP response bodies in two stages with different ways of failing. The parsers return a
 * `Status` for a bad payload, while the member readers throw on a member of the wrong type. The
 * member readers therefore belong inside the callable given to `ReadResponse`, which turns those
 * exceptions into a `Status`. `EntryList` hands out pointers into the parsed document, so that
 * document must outlive the list.
 */
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

#include "absl/strings/str_cat.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<nlohmann::json> parse_json(std::string const& payload) {
  auto json = ParseJsonDepthCapped(payload);
  // Malformed text shows up here as a discarded value, not as an exception. Valid JSON of another
  // kind, such as `[]` or `42`, ends in the same error.
  if (json.is_discarded() || !json.is_object()) {
    return internal::InternalError("Error parsing Json from response payload",
                                   KV_ERROR_INFO());
  }
  return json;
}

StatusOr<nlohmann::json> ParseJobPayload(std::string const& payload) {
  if (payload.empty()) {
    // The function name is written out so that the details match those of a failure inside
    // `parse_json`.
    return internal::InternalError(
        "Empty payload in HTTP response",
        internal::ErrorInfoBuilder(__FILE__, static_cast<std::int32_t>(__LINE__),
                                   "parse_json"));
  }
  return parse_json(payload);
}

bool HasKeys(nlohmann::json const& json,
             std::initializer_list<char const*> keys) {
  if (!json.is_object()) return false;
  for (auto const* k : keys) {
    if (!json.contains(k)) return false;
  }
  return true;
}

Status NotAValidJsonObject(char const* name, internal::ErrorInfoBuilder info) {
  return internal::InternalError(
      absl::StrCat("Not a valid Json ", name, " object"), std::move(info));
}

Status ReadFailure(char const* name, char const* what,
                   internal::ErrorInfoBuilder info) {
  return internal::InternalError(
      absl::StrCat("Not a valid Json ", name, " object: ", what),
      std::move(info));
}

std::string StringMember(nlohmann::json const& json, char const* key) {
  // The default covers an absent key only. A `json` that is not an object throws as well.
  return json.value(key, std::string());
}

std::int32_t CountMember(nlohmann::json const& json, char const* key) {
  auto const* m = FindMember(json, key);
  if (m == nullptr) return 0;
  if (m->is_number_float()) return SaturateToInt32(m->get<double>());
  if (m->is_number_unsigned()) {
    // Narrowing through uint32 keeps the low 32 bits: 4294967297 (2^32 + 1) gives 1, and
    // 4294967295 gives -1.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(m->get<std::uint64_t>()));
  }
  // Also true for unsigned numbers, but those have returned above, so only signed ones get here;
  // -3 passes through 4294967293 and comes back as -3.
  if (m->is_number_integer()) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(m->get<std::int64_t>()));
  }
  if (m->is_boolean()) return m->get<bool>() ? 1 : 0;
  ThrowTypeError("type must be number, but is ", *m);
}

std::vector<nlohmann::json const*> EntryList(nlohmann::json const& json,
                                             char const* key) {
  std::vector<nlohmann::json const*> entries;
  auto const* m = FindMember(json, key);
  if (m == nullptr || m->is_null()) return entries;
  if (!m->is_array()) ThrowTypeError("type must be array, but is ", *m);
  entries.reserve(m->size());
  // Points at the elements inside `json` instead of copying them; destroying `json` or changing
  // the array leaves the pointers dangling.
  for (auto const& e : *m) entries.push_back(&e);
  return entries;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
