// SQLSpecialColumns: the warehouse has no row identifiers or row versions,
// so every valid call answers with the eight described columns and no rows.
#include <sql.h>
#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

SQLRETURN SQLSpecialColumnsInternal(
    SQLHSTMT statement_handle, SQLUSMALLINT identifier_type,
    SQLCHAR* catalog, SQLSMALLINT catalog_length, SQLCHAR* /*schema*/,
    SQLSMALLINT /*schema_length*/, SQLCHAR* /*table*/,
    SQLSMALLINT /*table_length*/, SQLUSMALLINT scope, SQLUSMALLINT nullable) {
  using odbc_internal::StatusRecord;
  SQLRETURN invalid = SQL_INVALID_HANDLE;
  auto frame = CatalogFrame::Begin(statement_handle, "SQLSpecialColumnsInternal",
                                   true, &invalid);
  if (!frame) return invalid;
  if (identifier_type != SQL_BEST_ROWID && identifier_type != SQL_ROWVER) {
    return frame->Fail("", StatusRecord("HY097", "Invalid identifier_type"));
  }
  if (scope != SQL_SCOPE_CURROW && scope != SQL_SCOPE_TRANSACTION &&
      scope != SQL_SCOPE_SESSION) {
    return frame->Fail("", StatusRecord("HY098", "Invalid min_row_id_scope"));
  }
  if (nullable != SQL_NO_NULLS && nullable != SQL_NULLABLE) {
    return frame->Fail("", StatusRecord("HY099", "Invalid col_nullable"));
  }
  TW_LOG(INFO) << "FetchSpecialColumnsResultSetFromTableMetaData:: Start";
  ResultSet result;
  result.schema = ColumnSchemaFromList(SpecialColumnsColumnList());
  StatusRecord has_connection = frame->RequireConnection();
  if (!has_connection.IsEmpty()) return frame->Fail("", has_connection);
  // No table has such columns, but the answer follows the other catalog
  // functions: a call that names no project is refused as theirs are.
  StatusRecord project = frame->RequireProject(catalog, catalog_length);
  if (!project.IsEmpty()) return frame->Fail("", project);
  return frame->Finish(std::move(result), SpecialColumnsColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
