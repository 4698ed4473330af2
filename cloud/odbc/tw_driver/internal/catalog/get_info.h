// SQLGetInfo: the worker (declared with the other catalog workers) and the
// step that answers the information types taken from the connection.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_GET_INFO_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_GET_INFO_H_

#include <sql.h>
#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Answers SQL_DATA_SOURCE_NAME and SQL_DATABASE_NAME from the connection's
// settings and SQL_DRIVER_ODBC_VER, as text. `must_be_connected` is passed
// to the handle check.
SQLRETURN HandleConnectionInformationTypes(SQLHDBC connection,
                                           SQLUSMALLINT info_type,
                                           SQLPOINTER value,
                                           SQLSMALLINT buffer_length,
                                           SQLSMALLINT* length,
                                           bool must_be_connected);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_GET_INFO_H_
