// The result converters: one non-NULL cell of a given `DSType` into the C
// type an `ApplicationBuffer` asks for.
//
// Each converter writes the value into the target, sets the length through
// the length/indicator and returns a `StatusRecord`: empty when the value
// was written, class "01" for a warning that comes with the value (cut text,
// dropped fraction), anything else for an error. A C type a converter does
// not accept (`IsAcceptedCType`) gets "HY000" "Conversion is unsupported"
// (BYTES: "Unsupported conversion type") with nothing written.
//
// `ResultConverterFor` is the one table from `DSType` to converter that the
// fetch and SQLGetData paths use; `ConvertFromDSValue` goes through it.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_RESULT_CONVERTERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_RESULT_CONVERTERS_H_

#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_cell.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using ResultConverter = odbc_internal::StatusRecord (*)(
    const DSCell& cell, const ApplicationBuffer& buffer);

// INT64 (8-byte integer) and FLOAT64 (8-byte double) cells.
odbc_internal::StatusRecord ConvertFromInt64DSValue(const DSCell& cell,
                                                    const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromFloat64DSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
// DATE, TIME, DATETIME, TIMESTAMP (structures) and INTERVAL (text) cells.
odbc_internal::StatusRecord ConvertFromDateDSValue(const DSCell& cell,
                                                   const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromTimeDSValue(const DSCell& cell,
                                                   const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromDatetimeDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromTimestampDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromIntervalDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
// STRING cells.
odbc_internal::StatusRecord ConvertFromStringDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
// BOOL ("true"/"false"), NUMERIC and BIGNUMERIC (decimal text) cells.
odbc_internal::StatusRecord ConvertFromBooleanDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromNumericDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
// BYTES, GEOGRAPHY, JSON, ARRAY, STRUCT and RANGE cells.
odbc_internal::StatusRecord ConvertFromBytesDSValue(const DSCell& cell,
                                                    const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromGeographyDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromJsonDSValue(const DSCell& cell,
                                                   const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromArrayDSValue(const DSCell& cell,
                                                    const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromStructDSValue(
    const DSCell& cell, const ApplicationBuffer& buffer);
odbc_internal::StatusRecord ConvertFromRangeDSValue(const DSCell& cell,
                                                    const ApplicationBuffer& buffer);

// The converter of `type`; null for NULL and for numbers outside the
// enumeration.
ResultConverter ResultConverterFor(DSType type);

// Converts one cell of a column of `type`. A NULL cell (the flag, not its
// bytes) stores SQL_NULL_DATA through the indicator, or gives "22002"
// "Indicator variable required but not supplied" without one; a type
// without converter gives "HYC00" "Data type not supported". Otherwise the
// cell's byte length is stored through the indicator and the converter
// runs; a converter that writes no length leaves that one. SQL_C_NUMERIC
// with a `numeric_shape` takes that precision and scale (numeric_shape.h).
odbc_internal::StatusRecord ConvertFromDSValue(DSType type, const DSCell& cell,
                                               const ApplicationBuffer& buffer);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_RESULT_CONVERTERS_H_
