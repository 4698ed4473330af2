// The cell of a repeated column: the service sends a JSON array of cell
// objects ({"v": ...}); the driver keeps it as a compact JSON array text.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_REPEATED_CELLS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_REPEATED_CELLS_H_

#include <memory>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using NestedFields =
    std::vector<std::shared_ptr<tarnwell_v2_minimal_internal::TableFieldSchema>>;

// Fills `target` with the JSON array of the elements of `cell_text`, in
// order; a null element is JSON null in its place. By element type:
//   INT64      a string of the decimal value (a JSON float is truncated);
//   TIMESTAMP  "YYYY-MM-DD hh:mm:ss" with ".ffffff" when the fraction is
//              not zero, in UTC;
//   STRUCT     an object keyed by the names of `nested_fields`, each value
//              following these rules by its own type and mode; with no
//              nested fields, an array of the record's values;
//   ARRAY, NULL  no array: `target` is emptied;
//   others     the element's text.
// Text that is not an array of cell objects, elements of the wrong JSON
// kind and timestamps that do not parse fail with a record; `target` is
// then left as it was.
odbc_internal::StatusRecord RepeatedCellToDSValue(
    absl::string_view cell_text, DSType element_type, DSValue& target,
    const NestedFields& nested_fields = {});

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_REPEATED_CELLS_H_
