// Conventions shared by the v2 REST resource models: the routines that read
// one member of a JSON object into a field and write a field back, the error
// type of model failures that are not JSON type errors, and the parse with a
// nesting limit that every reader of service text starts from.
//
// Readers never clear a field whose key is absent or null; a member of the
// wrong JSON type throws the JSON library's own type error (id 302) with the
// words "type must be <kind>, but is <found>". Numbers read into integers
// never overflow: doubles saturate at the target's limits (NaN gives 0) and
// times clamp to the range of `std::chrono::system_clock`.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_COMMON_V2_RESOURCES_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_COMMON_V2_RESOURCES_H

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

using ::korvel::cloud::TracingOptions;
using ::korvel::cloud::internal::DebugFormatter;

// A model read failed for a reason other than a JSON type error, for example
// an unknown alternative index. `what()` is the message exactly.
class ModelReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects that `ParseJsonDepthCapped`
// accepts. Copying, comparing and serialising a JSON value recurse once per
// level, so a deeper document from the network could exhaust the stack.
constexpr int kMaxJsonDepth = 256;

// Parses `text` without throwing. The result is discarded
// (`is_discarded()`) when the text is not one valid JSON document or nests
// arrays and objects more than `kMaxJsonDepth` levels deep. Comments are not
// accepted.
nlohmann::json ParseJsonDepthCapped(absl::string_view text);

// The member `key` of `json`, or null when `json` is not an object or has no
// such member.
nlohmann::json const* FindMember(nlohmann::json const& json, char const* key);

// Throws the JSON library's type error 302 with `prefix` (for example
// "type must be number, but is ") followed by the type name of `found`.
[[noreturn]] void ThrowTypeError(char const* prefix, nlohmann::json const& found);

// Each reader returns false when the key is absent (the target unchanged)
// and true otherwise; a null member leaves the target unchanged.
bool JsonGetString(std::string& target, nlohmann::json const& json,
                   char const* key);
bool JsonGetBool(bool& target, nlohmann::json const& json, char const* key);
// Any number or a boolean. Integers keep their low 32 bits; doubles are
// truncated toward zero and saturate.
bool JsonGetInt(std::int32_t& target, nlohmann::json const& json,
                char const* key);
// Any number, not a boolean.
bool JsonGetDouble(double& target, nlohmann::json const& json, char const* key);

// -1 when the key is absent; a number or decimal text otherwise (text is read
// like strtoll: leading blanks, one sign, digits up to the first other
// character, saturating; no digits give 0). Unsigned integers keep their
// bits, doubles are truncated toward zero and saturate. Any other member,
// null included, throws type error 302.
std::int64_t JsonGetInt64(nlohmann::json const& json, char const* key);

// `JsonGetInt64`, assigned only when the result is 0 or more.
void JsonGetNonNegative(std::int32_t& target, nlohmann::json const& json,
                        char const* key);
void JsonGetNonNegative(std::int64_t& target, nlohmann::json const& json,
                        char const* key);
void JsonGetNonNegative(std::chrono::milliseconds& target,
                        nlohmann::json const& json, char const* key);
void JsonGetNonNegative(std::chrono::hours& target, nlohmann::json const& json,
                        char const* key);
// The epoch plus the result in milliseconds, clamped to the clock's range.
void JsonGetNonNegative(std::chrono::system_clock::time_point& target,
                        nlohmann::json const& json, char const* key);

// The saturating conversions the readers use, for records with readers of
// their own.
std::int32_t SaturateToInt32(double value);
std::int64_t SaturateToInt64(double value);

// Reads a present, non-null member into a shared record, making the record
// first when the reference is empty.
template <typename T>
bool JsonGetShared(std::shared_ptr<T>& target, nlohmann::json const& json,
                   char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  if (!target) target = std::make_shared<T>();
  from_json(*member, *target);
  return true;
}

// Reads a present, non-null member into a nested record in place; a member
// that is not an object reads nothing.
template <typename T>
bool JsonGetRecord(T& target, nlohmann::json const& json, char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  from_json(*member, target);
  return true;
}

// Replaces the map with the member's entries; the member must be an object.
template <typename T>
bool JsonGetMap(std::map<std::string, T>& target, nlohmann::json const& json,
                char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  if (!member->is_object()) ThrowTypeError("type must be object, but is ", *member);
  std::map<std::string, T> result;
  for (auto const& item : member->items()) {
    result.emplace(item.key(), item.value().template get<T>());
  }
  target = std::move(result);
  return true;
}

// Replaces the list with the member's elements; the member must be an array.
template <typename T>
bool JsonGetVector(std::vector<T>& target, nlohmann::json const& json,
                   char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  if (!member->is_array()) ThrowTypeError("type must be array, but is ", *member);
  std::vector<T> result;
  result.reserve(member->size());
  for (auto const& element : *member) result.push_back(element.template get<T>());
  target = std::move(result);
  return true;
}

// Writers: each sets `json[key]`.
void JsonSetInt64String(nlohmann::json& json, char const* key,
                        std::int64_t value);
void JsonSetInt64String(nlohmann::json& json, char const* key,
                        std::chrono::milliseconds value);
void JsonSetInt64Number(nlohmann::json& json, char const* key,
                        std::int64_t value);
// Whole milliseconds since the epoch as decimal text, truncated toward zero.
void JsonSetTimeMillis(nlohmann::json& json, char const* key,
                       std::chrono::system_clock::time_point value);

// A list of records as a JSON array, element by element.
template <typename T>
nlohmann::json JsonArrayOf(std::vector<T> const& values) {
  auto array = nlohmann::json::array();
  for (auto const& v : values) array.push_back(v);
  return array;
}

// Appends one block per element, each named `name`.
template <typename T>
DebugFormatter& DebugRecords(DebugFormatter& f, absl::string_view name,
                             std::vector<T> const& values) {
  for (auto const& v : values) f.SubMessage(name, v);
  return f;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_COMMON_V2_RESOURCES_H
