// Direct writers for the pairs of cell type and C type that bulk fetches
// bind most (integers, doubles, text, dates, timestamps, booleans and
// decimals as text): one non-NULL cell straight into its bound element,
// without building a converter's buffer or a diagnostic record.
//
// A direct writer handles only cells whose outcome is plain success, and
// then writes exactly what the general converter of the pair writes: the
// value, the cell's byte length through the indicator, then the value's
// length through the octet-length pointer (the same pointer when the
// application bound one). For anything else (a value that does not fit, a
// malformed cell, a text that is no number) it writes nothing and answers
// false, and the caller runs the general converter, which produces the value
// and the diagnostics.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_BOUND_CELL_WRITERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_BOUND_CELL_WRITERS_H_

#include <sql.h>
#include <sqlext.h>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// One bound element of a column: where its value and lengths go.
struct BoundCellTarget {
  // Never null.
  char* data;
  SQLLEN buffer_length;
  // Either may be null.
  SQLLEN* indicator;
  SQLLEN* octet_length;
};

// Writes the non-NULL cell of bytes `cell` into `target`; false, with
// nothing written, when the cell needs the general converter.
using BoundCellWriter = bool (*)(absl::string_view cell,
                                 const BoundCellTarget& target);

// The direct writer of cells of `type` bound as `c_type` (SQL_C_DEFAULT
// resolved); null for a pair that always goes through the general
// converter.
BoundCellWriter BoundCellWriterFor(DSType type, SQLSMALLINT c_type);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_BOUND_CELL_WRITERS_H_
