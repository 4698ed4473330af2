/*
 * Turns a model's JSON tree into the body text of a request. FilterJsonPayload and the two
 * functions that build on it go through one recursive pass, which removes listed members and then
 * any object left empty. JsonRequestBody filters its own copy, estimates the size of the text, and
 * serialises into a string reserved to that size. Invalid UTF-8 comes to light only during
 * serialisation, where the exception is turned into a status.
 */
#include "cloud/tarnwell/v2/minimal/internal/json_payload.h"

#include <algorithm>
#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

bool Listed(std::vector<std::string> const& names, std::string const& key) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Empty arrays, empty strings and null do not count as empty here, so they stay.
bool EmptyObject(nlohmann::json const& value) {
  return value.is_object() && value.empty();
}

// `caller_keys` is true for the object of a "labels" or "structValues"
// member, whose keys are never matched against the list.
void Filter(nlohmann::json& value, std::vector<std::string> const& names,
            bool caller_keys) {
  if (value.is_object()) {
    // The step is left to the body, because erase already returns the iterator to the next member.
    for (auto it = value.begin(); it != value.end();) {
      if (!caller_keys && Listed(names, it.key())) {
        it = value.erase(it);
        continue;
      }
      // The exemption lasts one level. In structValues {"labels": {...}} the key "labels" was
      // chosen by the caller, so its value gets ordinary filtering.
      bool const child_caller_keys =
          !caller_keys && (it.key() == "labels" || it.key() == "structValues");
      // Must run before the emptiness check, so that removals cascade upwards: {"a": {"b": {}}}
      // loses b, then a.
      Filter(it.value(), names, child_caller_keys);
      if (EmptyObject(it.value())) {
        it = value.erase(it);
      } else {
        ++it;
      }
    }
    return;
  }
  if (value.is_array()) {
    for (auto it = value.begin(); it != value.end();) {
      Filter(*it, names, false);
      if (EmptyObject(*it)) {
        it = value.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// The compact text's length when no character needs escaping: the
// serializer's buffer is reserved to it so that a large value is not
// copied again each time the text outgrows its buffer.
std::size_t UnescapedTextSize(nlohmann::json const& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get_ref<std::string const&>().size() + 2;
    case nlohmann::json::value_t::object: {
      std::size_t size = 2;
      for (auto const& item : value.items()) {
        // The 4 covers two quotes, a colon and a comma. {"a":"b"} is counted as 2 + 1 + 4 + 3 = 10
        // for 9 characters, as the last comma is not written.
        size += item.key().size() + 4 + UnescapedTextSize(item.value());
      }
      return size;
    }
    case nlohmann::json::value_t::array: {
      std::size_t size = 2;
      for (auto const& item : value) size += UnescapedTextSize(item) + 1;
      return size;
    }
    default:
      // Room for a number, boolean or null; a 64-bit integer needs at most 20 characters.
      return 24;
  }
}

}  // namespace

void FilterJsonPayload(nlohmann::json& tree,
                       std::vector<std::string> const& names) {
  Filter(tree, names, false);
}

nlohmann::json SerializeJsonPayload(std::string const& text,
                                    std::vector<std::string> names) {
  auto tree = ParseJsonDepthCapped(text);
  // A discarded value is handed back as it is, for the caller to test.
  if (tree.is_discarded()) return tree;
  FilterJsonPayload(tree, names);
  return tree;
}

StatusOr<std::string> JsonRequestBody(nlohmann::json tree,
                                      std::vector<std::string> const& names) {
  FilterJsonPayload(tree, names);
  try {
    std::string text;
    text.reserve(UnescapedTextSize(tree));
    // Driven directly instead of through dump(), which would write to a string of its own and not
    // to the reserved one. The strict handler throws on invalid UTF-8.
    nlohmann::detail::serializer<nlohmann::json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(text), ' ',
        nlohmann::json::error_handler_t::strict);
    serializer.dump(tree, false, false, 0);
    return text;
  } catch (nlohmann::json::type_error const&) {
    return internal::InvalidArgumentError(
        "Request contains text that is not valid UTF-8", KV_ERROR_INFO());
  }
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
