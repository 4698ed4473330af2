/*
 * Translates gRPC and protobuf log callbacks into entries of the driver's log: each library's
 * adapter maps its severity, and the shared `Forward` filters the entry and guards against null
 * strings.
 */
#include "cloud/odbc/tw_driver/internal/logging/library_log_hooks.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

#include <cstdlib>
#include <string>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace twlog {
namespace {

void Forward(const char* library, const char* file, int line,
             LogSeverity severity, const char* message) {
  // Checked first so that a dropped message costs no formatting.
  if (!log_internal::ShouldLog(severity)) return;
  log_internal::LogMessage(file != nullptr ? file : library, line, severity)
          .stream()
      << library << ": " << (message != nullptr ? message : "");
}

void FromGrpc(gpr_log_func_args* args) {
  if (args == nullptr) return;
  // Severities below error, debug included, all become info.
  const LogSeverity severity = args->severity == GPR_LOG_SEVERITY_ERROR
                                   ? LogSeverity::kError
                                   : LogSeverity::kInfo;
  Forward("gRPC", args->file, args->line, severity, args->message);
}

void FromProtobuf(google::protobuf::LogLevel level, const char* file, int line,
                  const std::string& message) {
  // Error is the default, so protobuf's fatal level is logged as an error too.
  LogSeverity severity = LogSeverity::kError;
  if (level == google::protobuf::LOGLEVEL_INFO) severity = LogSeverity::kInfo;
  if (level == google::protobuf::LOGLEVEL_WARNING) {
    severity = LogSeverity::kWarning;
  }
  Forward("protobuf", file, line, severity, message.c_str());
}

bool HostConfiguredGrpcLogging() {
  return std::getenv("GRPC_VERBOSITY") != nullptr ||
         std::getenv("GRPC_TRACE") != nullptr;
}

}  // namespace

bool InstallLibraryLogHooks() {
  // The static initializer runs once even with concurrent callers, and a false result is kept as
  // well: unsetting the variables later does not install the hooks.
  static const bool installed = [] {
    if (HostConfiguredGrpcLogging()) return false;
    gpr_set_log_function(&FromGrpc);
    google::protobuf::SetLogHandler(&FromProtobuf);
    return true;
  }();
  return installed;
}

}  // namespace twlog
}  // namespace korvel
