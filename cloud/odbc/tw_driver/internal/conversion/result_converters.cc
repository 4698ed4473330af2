/*
 * Chooses the converter for a value type from a fixed table indexed by the type's number, and runs
 * it on one cell. `ConvertFromDSValue` settles NULL cells first, then looks up the converter,
 * stores the cell's byte length and only then converts, so a converter can replace that length
 * with its own. Numeric targets that ask for a shape take a separate route, which is handed the
 * same converter. The table is constant and no other state is kept between calls.
 */
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"

#include <array>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_shape.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// By `DSType` value, 0 ARRAY to 16 TIMESTAMP.
constexpr std::array<ResultConverter, 17> kConverters = {{
    &ConvertFromArrayDSValue,      // ARRAY
    &ConvertFromNumericDSValue,    // BIGNUMERIC
    &ConvertFromNumericDSValue,    // NUMERIC
    &ConvertFromBytesDSValue,      // BYTES
    &ConvertFromInt64DSValue,      // INT64
    &ConvertFromDateDSValue,       // DATE
    &ConvertFromFloat64DSValue,    // FLOAT64
    &ConvertFromIntervalDSValue,   // INTERVAL
    &ConvertFromGeographyDSValue,  // GEOGRAPHY
    &ConvertFromDatetimeDSValue,   // DATETIME
    &ConvertFromTimeDSValue,       // TIME
    &ConvertFromBooleanDSValue,    // BOOL
    &ConvertFromStringDSValue,     // STRING
    &ConvertFromRangeDSValue,      // RANGE
    &ConvertFromStructDSValue,     // STRUCT
    &ConvertFromJsonDSValue,       // JSON
    &ConvertFromTimestampDSValue,  // TIMESTAMP
}};

}  // namespace

ResultConverter ResultConverterFor(DSType type) {
  const auto index = static_cast<std::int32_t>(type);
  // The check is made on the signed value, so -1 is refused here instead of turning into a huge
  // index.
  if (index < 0 || index >= static_cast<std::int32_t>(kConverters.size())) {
    return nullptr;
  }
  return kConverters[static_cast<std::size_t>(index)];
}

odbc_internal::StatusRecord ConvertFromDSValue(DSType type, const DSCell& cell,
                                               const ApplicationBuffer& buffer) {
  if (cell.is_null) {
    if (buffer.length_indicator == nullptr) {
      return odbc_internal::StatusRecord(
          kSqlState22002, "Indicator variable required but not supplied");
    }
    *buffer.length_indicator = SQL_NULL_DATA;
    // Returning here keeps SQL_NULL_DATA from being overwritten by the stored length below, and
    // leaves the target alone.
    return odbc_internal::StatusRecord();
  }
  // Looked up after the NULL check, so a NULL cell of a type without a converter still reports
  // NULL, not "HYC00".
  const ResultConverter convert = ResultConverterFor(type);
  if (convert == nullptr) {
    TW_LOG(ERROR) << "ConvertFromDSValue:: Data type not supported: "
                  << static_cast<std::int32_t>(type);
    return odbc_internal::StatusRecord(kSqlStateHYC00,
                                       "Data type not supported");
  }
  // The stored length first: what the application reads where a converter
  // writes no length of its own.
  buffer.SetLength(static_cast<SQLLEN>(cell.size()));
  if (WantsShapedNumeric(buffer)) {
    return ConvertToShapedNumeric(type, convert, cell, buffer);
  }
  return convert(cell, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
