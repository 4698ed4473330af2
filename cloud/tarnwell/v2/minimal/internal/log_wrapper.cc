/*
 * Formats and emits the DEBUG lines that the `LogWrapper` template asks for, and answers from the
 * options whether RPC logging is wanted and with which tracing options. `LogWrapper` checks
 * `DebugLoggingEnabled` before it builds any text, then hands the finished line to
 * `LogWrapperLine`, which goes through the shared `LogSink` instance.
 */
#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

#include <sstream>

#include "absl/strings/str_join.h"
#include "cloud/common_options.h"
#include "cloud/internal/debug_string.h"
#include "cloud/rest_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

bool RpcLoggingEnabled(Options const& options) {
  return options.get<LoggingComponentsOption>().count("rpc") != 0;
}

void LogRpcLoggingEnabled(char const* factory) {
  auto& sink = LogSink::Instance();
  LogMessage message(Severity::kInfo, factory, __FILE__, __LINE__, sink);
  if (!message.enabled()) return;
  message.Stream() << "Enabled logging for REST rpc calls";
  message.LogTo(sink);
}

TracingOptions RestTracingOptions(Options const& options) {
  if (options.has<RestTracingOptionsOption>()) {
    return options.get<RestTracingOptionsOption>();
  }
  return TracingOptions();
}

bool DebugLoggingEnabled() {
  return LogSink::Instance().is_enabled(Severity::kDebug);
}

void LogWrapperLine(std::string line) {
  auto& sink = LogSink::Instance();
  LogMessage message(Severity::kDebug, "LogWrapper", __FILE__, __LINE__, sink);
  if (!message.enabled()) return;
  message.Stream() << line;
  message.LogTo(sink);
}

std::string ContextHeadersText(rest_internal::RestContext const& context,
                               TracingOptions const& options) {
  std::string text = ", Context {";
  auto const separator = options.single_line_mode() ? "&" : "\n";
  for (auto const& kv : context.headers()) {
    auto const& name = kv.first.name();
    // A credential header's values are replaced whole, before any join. Other values are joined
    // first and cut afterwards, so the length limit covers the joined text and not each value:
    // `x-one` with the values a and b prints as `value: "a&b"` in single-line mode.
    auto value =
        internal::IsCredentialName(name)
            ? std::string(internal::kCensoredValue)
            : internal::TruncateDebugString(
                  absl::StrJoin(kv.second.values(), separator), options);
    absl::StrAppend(&text, " { name: \"", name, "\" value: \"", value, "\" }");
  }
  text += " }";
  return text;
}

std::string StatusText(Status const& status) {
  std::ostringstream os;
  os << status;
  return std::move(os).str();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
