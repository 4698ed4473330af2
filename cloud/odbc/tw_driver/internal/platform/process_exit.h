// Readies the process's exit for the driver's threads.
//
// Each library the driver's threads use tears its state down from an exit
// handler that it registers when it starts up, and some start up lazily, at
// their first use (libcrypto's handler is registered by its first
// initialisation, simdjson's implementations are function-local objects
// made at the first parse). Exit handlers run in the reverse order of their
// registration, so the driver first makes every such library start up, then
// registers the hook that stops the driver's threads (ProcessThreads): the
// hook then runs before any library tears down. Later registrations of the
// same hook (after the first connection has made its clients, and after the
// first answer has been read) move it ahead of whatever the driver's own
// first uses registered in between.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_PROCESS_EXIT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_PROCESS_EXIT_H_

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Once per process, at the first ODBC call: starts the libraries up and
// registers the exit hook.
void PrepareProcessExit() noexcept;

// Which later moment registers the hook again (each once per process).
enum class ExitHookMoment { kFirstConnection, kFirstAnswer };
void RegisterExitHookAgainAfter(ExitHookMoment moment) noexcept;

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_PROCESS_EXIT_H_
