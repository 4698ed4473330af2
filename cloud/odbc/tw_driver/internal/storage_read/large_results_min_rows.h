// The LargeResultsMinRows setting: the fewest rows a result has for the
// driver to read it through the storage read service.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_LARGE_RESULTS_MIN_ROWS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_LARGE_RESULTS_MIN_ROWS_H_

#include <cstdint>
#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr std::int64_t kDefaultLargeResultsMinRows = 100000;

// The value of the key's text: the default when empty. A text that is not
// a positive whole number gives the default and sets `refusal` (which the
// connect then refuses with); otherwise `refusal` is left as it is.
std::int64_t ParseLargeResultsMinRows(const std::string& text,
                                      std::string& refusal);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_LARGE_RESULTS_MIN_ROWS_H_
