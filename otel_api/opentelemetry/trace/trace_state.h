// The W3C "tracestate" list: vendor-specific (key, value) entries carried
// beside the trace id. Immutable; `Set` and `Delete` return new objects.
// A header that breaks the W3C rules gives an empty trace state.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_STATE_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_STATE_H_

#include <string>
#include <utility>
#include <vector>

#include "opentelemetry/nostd/function_ref.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/nostd/string_view.h"

namespace opentelemetry {
namespace trace {

class TraceState {
 public:
  static constexpr int kKeyMaxSize = 256;
  static constexpr int kValueMaxSize = 256;
  static constexpr int kMaxKeyValuePairs = 32;

  static nostd::shared_ptr<TraceState> GetDefault();
  static nostd::shared_ptr<TraceState> FromHeader(nostd::string_view header);

  // The entries joined as "key=value" with ",", most recent first.
  std::string ToHeader() const;

  bool Get(nostd::string_view key, std::string& value) const noexcept;

  // A new trace state with (key, value) in front and any old entry of the key
  // removed; an invalid key or value, or a full list, gives an unchanged copy.
  nostd::shared_ptr<TraceState> Set(nostd::string_view key,
                                    nostd::string_view value) const;
  nostd::shared_ptr<TraceState> Delete(nostd::string_view key) const;

  bool Empty() const noexcept { return entries_.empty(); }

  bool GetAllEntries(
      nostd::function_ref<bool(nostd::string_view, nostd::string_view)>
          callback) const noexcept;

  static bool IsValidKey(nostd::string_view key);
  static bool IsValidValue(nostd::string_view value);

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_STATE_H_
