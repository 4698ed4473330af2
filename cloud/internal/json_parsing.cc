/*
 * Turns single members of a parsed JSON document into typed values or INVALID_ARGUMENT errors.
 * Each validator looks its member up through `FindMember`, answers a null pointer with an error or
 * the caller's default, and checks the JSON type before converting. Both integer overloads leave
 * type and range to `ToInt32`. Errors are built by `MissingFieldError` and `InvalidTypeError`,
 * which attach the caller's context through `WithContext`.
 */
#include "cloud/internal/json_parsing.h"

#include <limits>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// The pointer refers into `json`, so it is good only while that document lives unchanged. A member
// holding an explicit null is found, and callers therefore treat it as a wrong type, not as
// absent.
nlohmann::json const* FindMember(nlohmann::json const& json,
                                 std::string const& name) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(name);
  return it == json.end() ? nullptr : &*it;
}

StatusOr<std::int32_t> ToInt32(nlohmann::json const& value,
                               std::string const& name,
                               std::string const& object_name,
                               ErrorContext const& context) {
  using Limits = std::numeric_limits<std::int32_t>;
  // nlohmann::json also reports unsigned values as integers, so this test comes first. Read as
  // int64, 18446744073709551615 would turn into -1 and pass the range check below; here it exceeds
  // 2147483647 and falls through to the error.
  if (value.is_number_unsigned()) {
    auto const v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(Limits::max())) {
      return static_cast<std::int32_t>(v);
    }
  } else if (value.is_number_integer()) {
    auto const v = value.get<std::int64_t>();
    if (v >= Limits::min() && v <= Limits::max()) {
      return static_cast<std::int32_t>(v);
    }
  }
  // Reached by integers out of range, by floating-point numbers such as 3.0 and by values that are
  // not numbers.
  return InvalidTypeError(name, object_name, context);
}

}  // namespace

ErrorInfoBuilder WithContext(ErrorInfoBuilder builder,
                             ErrorContext const& context) {
  for (auto const& kv : context) builder.WithMetadata(kv.first, kv.second);
  return builder;
}

Status MissingFieldError(std::string const& name,
                         std::string const& object_name,
                         ErrorContext const& context) {
  // `KV_ERROR_INFO()` is expanded here, not inside `WithContext`, so that the metadata names this
  // function as the source of the error.
  return InvalidArgumentError(
      "cannot find `" + name + "` field in `" + object_name + "`",
      WithContext(KV_ERROR_INFO(), context));
}

Status InvalidTypeError(std::string const& name,
                        std::string const& object_name,
                        ErrorContext const& context) {
  return InvalidArgumentError(
      "invalid type for `" + name + "` field in `" + object_name + "`",
      WithContext(KV_ERROR_INFO(), context));
}

StatusOr<std::string> ValidateStringField(nlohmann::json const& json,
                                          std::string const& name,
                                          std::string const& object_name,
                                          ErrorContext const& context) {
  auto const* value = FindMember(json, name);
  if (value == nullptr) return MissingFieldError(name, object_name, context);
  if (!value->is_string()) return InvalidTypeError(name, object_name, context);
  // `get` throws on a type mismatch, so the check above has to come first.
  return value->get<std::string>();
}

StatusOr<std::string> ValidateStringField(nlohmann::json const& json,
                                          std::string const& name,
                                          std::string const& object_name,
                                          std::string const& default_value,
                                          ErrorContext const& context) {
  auto const* value = FindMember(json, name);
  // Only absence selects the default; a member that is present with null still fails the string
  // check below.
  if (value == nullptr) return default_value;
  if (!value->is_string()) return InvalidTypeError(name, object_name, context);
  return value->get<std::string>();
}

StatusOr<std::int32_t> ValidateIntField(nlohmann::json const& json,
                                        std::string const& name,
                                        std::string const& object_name,
                                        ErrorContext const& context) {
  auto const* value = FindMember(json, name);
  if (value == nullptr) return MissingFieldError(name, object_name, context);
  return ToInt32(*value, name, object_name, context);
}

StatusOr<std::int32_t> ValidateIntField(nlohmann::json const& json,
                                        std::string const& name,
                                        std::string const& object_name,
                                        std::int32_t default_value,
                                        ErrorContext const& context) {
  auto const* value = FindMember(json, name);
  // The default is returned as given; a member that is present but unusable is an error and never
  // falls back to it.
  if (value == nullptr) return default_value;
  return ToInt32(*value, name, object_name, context);
}

StatusOr<std::vector<std::string>> ValidateStringArrayField(
    nlohmann::json const& json, std::string const& name,
    std::string const& object_name, ErrorContext const& context) {
  auto const* value = FindMember(json, name);
  if (value == nullptr) return MissingFieldError(name, object_name, context);
  if (!value->is_array()) return InvalidTypeError(name, object_name, context);
  std::vector<std::string> result;
  result.reserve(value->size());
  for (auto const& element : *value) {
    // One element of another type rejects the whole array: ["a", 1] gives an error and the "a"
    // already collected is dropped. An empty array skips the loop and gives an empty vector.
    if (!element.is_string()) {
      return InvalidTypeError(name, object_name, context);
    }
    result.push_back(element.get<std::string>());
  }
  return result;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
