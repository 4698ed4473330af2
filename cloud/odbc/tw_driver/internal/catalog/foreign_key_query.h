// The INFORMATION_SCHEMA query of SQLForeignKeys: main's template, the
// filter fragments in their fixed order, then the ordering clause. Values
// travel only as named STRING parameters.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_FOREIGN_KEY_QUERY_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_FOREIGN_KEY_QUERY_H_

#include <map>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct ForeignKeysQuery {
  std::string text;
  // Parameter name to value: catalog_name and schema_name always,
  // pk_table_name and fk_table_name when that table name is given.
  std::map<std::string, std::string> parameters;
};

// The query for the resolved catalog and schema and the two table names
// (empty when not given). A table name holding "%" is compared with LIKE;
// any other is a name and is compared with "=", so "_" in it is literal.
ForeignKeysQuery BuildForeignKeysQuery(absl::string_view catalog,
                                       absl::string_view schema,
                                       absl::string_view pk_table,
                                       absl::string_view fk_table);

// Whether the table-metadata path answers: a foreign-key table is named
// and neither table name holds "%".
bool UsesForeignKeyTableMetadata(absl::string_view pk_table,
                                 absl::string_view fk_table);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_FOREIGN_KEY_QUERY_H_
