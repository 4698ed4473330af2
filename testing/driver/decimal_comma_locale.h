// Switching a test process to a locale whose decimal separator is a comma,
// to show that number reading does not follow setlocale.
#ifndef TW_TESTING_DRIVER_DECIMAL_COMMA_LOCALE_H_
#define TW_TESTING_DRIVER_DECIMAL_COMMA_LOCALE_H_

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_testing {

// Sets LC_ALL to "de_DE.UTF-8", building the locale into `scratch_dir` with
// localedef when it is not installed. True when the comma is then the
// decimal separator; otherwise the "C" locale is restored.
bool ActivateDecimalCommaLocale(const std::string& scratch_dir);

// Back to the "C" locale (and no private locale path).
void RestoreCLocale();

}  // namespace odbc_tw_driver_testing
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_DECIMAL_COMMA_LOCALE_H_
