// The SQLForeignKeys rows that the table-metadata path builds from the
// foreign-key table's constraints.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_FOREIGN_KEY_ROWS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_FOREIGN_KEY_ROWS_H_

#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// One 14-cell row (in SQLForeignKeys column order) per column reference of
// each foreign key of `table`. With `pk_table` not empty only the keys
// whose referenced table id equals it exactly are listed. FK_NAME is
// "<fk_table>.<keyName>", or "<fk_table>.fk$<n>" for an unnamed key, n
// counting every key of the table from 1 (skipped ones too); PK_NAME is
// "<referenced table>.pk$"; KEY_SEQ counts the key's column references
// from 1; the rules are NULL and DEFERRABILITY 2. The rows are sorted,
// stably, by PKTABLE_NAME compared as signed bytes, then KEY_SEQ.
std::vector<DSRow> ForeignKeyRowsFromTable(
    const tarnwell_v2_minimal_internal::Table& table,
    absl::string_view catalog, absl::string_view schema,
    absl::string_view pk_table, absl::string_view fk_table);

// Whether `a` sorts before `b` when their bytes compare as signed 8-bit
// values (a prefix sorts first).
bool SignedByteLess(absl::string_view a, absl::string_view b);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_FOREIGN_KEY_ROWS_H_
