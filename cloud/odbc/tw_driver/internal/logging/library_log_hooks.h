// The gRPC and protobuf libraries write their own diagnostics to standard
// error unless told otherwise; inside an ODBC driver that is the host
// application's stream. These hooks send them to the driver's log instead,
// at the matching severity (so with logging off they go nowhere).
//
// The hooks are process-wide and the host may use gRPC itself: they are
// installed once, and only when the host has not configured gRPC's own
// logging (GRPC_VERBOSITY and GRPC_TRACE both unset).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_LIBRARY_LOG_HOOKS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_LIBRARY_LOG_HOOKS_H_

namespace korvel {
namespace twlog {

// Installs the hooks on the first call; later calls do nothing. True when
// the hooks are in place (installed by this or an earlier call).
bool InstallLibraryLogHooks();

}  // namespace twlog
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_LIBRARY_LOG_HOOKS_H_
