// SQLTablePrivileges and SQLColumnPrivileges: the warehouse reports no
// privileges through ODBC, so both answer their standard columns and no
// rows, installed through the catalog frame like every catalog result.
#include <sql.h>
#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

SQLRETURN EmptyPrivileges(SQLHSTMT statement_handle, const char* log_name,
                          const ColumnList& columns) {
  SQLRETURN invalid = SQL_INVALID_HANDLE;
  auto frame = CatalogFrame::Begin(statement_handle, log_name, true, &invalid);
  if (!frame) return invalid;
  odbc_internal::StatusRecord has_connection = frame->RequireConnection();
  if (!has_connection.IsEmpty()) return frame->Fail("", has_connection);
  ResultSet result;
  result.schema = ColumnSchemaInPositionOrder(columns);
  return frame->Finish(std::move(result), columns);
}

}  // namespace

SQLRETURN SQLColumnPrivilegesInternal(
    SQLHSTMT statement, SQLCHAR* /*catalog*/, SQLSMALLINT /*catalog_length*/,
    SQLCHAR* /*schema*/, SQLSMALLINT /*schema_length*/, SQLCHAR* /*table*/,
    SQLSMALLINT /*table_length*/, SQLCHAR* /*column*/,
    SQLSMALLINT /*column_length*/) {
  return EmptyPrivileges(statement, "SQLColumnPrivileges",
                         ColumnPrivilegesColumnList());
}

SQLRETURN SQLTablePrivilegesInternal(SQLHSTMT statement, SQLCHAR* /*catalog*/,
                                     SQLSMALLINT /*catalog_length*/,
                                     SQLCHAR* /*schema*/,
                                     SQLSMALLINT /*schema_length*/,
                                     SQLCHAR* /*table*/,
                                     SQLSMALLINT /*table_length*/) {
  return EmptyPrivileges(statement, "SQLTablePrivileges",
                         TablePrivilegesColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
