// The normalisations a RANGE value's text goes through before it is
// delivered.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_RANGE_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_RANGE_TEXT_H_

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Pads or cuts the fraction of each date-time bound to six digits
// ("00:00:00.5" becomes "00:00:00.500000"); bounds without one stay.
void NormalizeRangeFractions(std::string& text);

// Reads the text bound by bound: "UNBOUNDED" is kept, an epoch number
// becomes "YYYY-MM-DD hh:mm:ss[.ffffff]" (an epoch the exact parser refuses
// returns its record, the text unchanged); a bound of any other form, or a
// text without "[", "," and ")", leaves the whole text as it is.
odbc_internal::StatusRecord ConvertEpochRangeText(std::string& text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_RANGE_TEXT_H_
