// Small helpers shared by the model tests.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_MODEL_TEST_HELPERS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_MODEL_TEST_HELPERS_H

#include <string>

#include <nlohmann/json.hpp>

#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace testing_helpers {

inline nlohmann::json J(char const* text) { return nlohmann::json::parse(text); }
inline nlohmann::json J(std::string const& text) {
  return nlohmann::json::parse(text);
}

// Runs `f` and returns "" or "<id>:<what>" of the JSON error (or
// "model:<what>" of the model error) it threw.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (nlohmann::json::exception const& e) {
    return std::to_string(e.id) + ":" + e.what();
  } catch (ModelReadError const& e) {
    return std::string("model:") + e.what();
  }
  return "";
}

// Reads `text` into a default `T`; "" or the error as `ErrorOf` gives it.
template <typename T>
std::string ReadInto(T& record, std::string const& text) {
  auto const json = J(text);
  return ErrorOf([&] { from_json(json, record); });
}

}  // namespace testing_helpers
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_MODEL_TEST_HELPERS_H
