// Process-wide set-up of the driver's file logging.
//
// Every ODBC export calls `InitializeDriverLogging(false)` first. The first
// call in a process initialises the log facility, loads the logging options
// from the driver's configuration section and, when the configured level is
// positive, installs the file log sink. Later calls only re-check the level.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DRIVER_LOGGING_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DRIVER_LOGGING_H_

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Returns true when logging is on (a positive level). Never throws.
bool InitializeDriverLogging(bool reapply);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DRIVER_LOGGING_H_
