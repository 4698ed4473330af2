// SQL_C_NUMERIC in the precision and scale the application set in its row
// descriptor (SQLSetDescField or SQLSetDescRec, or SQL_ARD_TYPE in
// SQLGetData): the value is rescaled to that scale, rounded half away from
// zero ("01S07" when digits are lost), and refused with "22003" when its
// integer digits do not fit the precision. Without a shape the type's own
// converter decides precision and scale from the value.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMERIC_SHAPE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMERIC_SHAPE_H_

#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Whether `buffer` asks for a numeric structure of a given shape.
inline bool WantsShapedNumeric(const ApplicationBuffer& buffer) {
  return buffer.c_type == SQL_C_NUMERIC && buffer.numeric_shape.has_value() &&
         buffer.target != nullptr;
}

// Converts a non-NULL cell of `type` (whose converter is `convert`) for a
// buffer where `WantsShapedNumeric` holds. Types that do not convert to
// SQL_C_NUMERIC give their converter's answer.
odbc_internal::StatusRecord ConvertToShapedNumeric(
    DSType type, ResultConverter convert, const DSCell& cell,
    const ApplicationBuffer& buffer);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMERIC_SHAPE_H_
