// The texts of the service-client interface's log lines: models as JSON
// with 4-space indentation. Writing never fails: text that is not UTF-8 is
// replaced, not thrown over.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_LOG_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_LOG_TEXT_H_

#include <string>

#include <nlohmann/json.hpp>

#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// Indented by 4, non-ASCII written as it is.
inline std::string IndentedJson(const nlohmann::json& json) {
  return json.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename Model>
std::string ModelJson(const Model& model) {
  nlohmann::json json = model;
  return IndentedJson(json);
}

// The one-line debug text of a request or page.
template <typename Model>
std::string DebugText(const Model& model) {
  return model.DebugString("", TracingOptions{}, 0);
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_LOG_TEXT_H_
