// Workers of the catalog functions and of SQLGetInfo and SQLGetFunctions.
// Names are UTF-8 (null allowed) with byte lengths or SQL_NTS.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_WORKERS_H_

#include <sql.h>
#include <sqlext.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Every name is followed by its own length, and the pairs share the same types throughout, so the
// compiler does not notice two swapped pairs. Callers must keep the order catalog, schema, table,
// column.
SQLRETURN SQLColumnsInternal(SQLHSTMT statement, SQLCHAR* catalog,
                             SQLSMALLINT catalog_length, SQLCHAR* schema,
                             SQLSMALLINT schema_length, SQLCHAR* table,
                             SQLSMALLINT table_length, SQLCHAR* column,
                             SQLSMALLINT column_length);
// Takes two full table names, the primary-key side first and the foreign-key side second. ODBC
// lets a caller give either side or both, and which side is given decides whether the question is
// about the keys a table refers to or the keys that refer to it.
SQLRETURN SQLForeignKeysInternal(
    SQLHSTMT statement, SQLCHAR* pk_catalog, SQLSMALLINT pk_catalog_length,
    SQLCHAR* pk_schema, SQLSMALLINT pk_schema_length, SQLCHAR* pk_table,
    SQLSMALLINT pk_table_length, SQLCHAR* fk_catalog,
    SQLSMALLINT fk_catalog_length, SQLCHAR* fk_schema,
    SQLSMALLINT fk_schema_length, SQLCHAR* fk_table,
    SQLSMALLINT fk_table_length);
// There is no column argument: the key is asked for by table alone.
SQLRETURN SQLPrimaryKeysInternal(SQLHSTMT statement, SQLCHAR* catalog,
                                 SQLSMALLINT catalog_length, SQLCHAR* schema,
                                 SQLSMALLINT schema_length, SQLCHAR* table,
                                 SQLSMALLINT table_length);
SQLRETURN SQLProcedureInternal(SQLHSTMT statement, SQLCHAR* catalog,
                               SQLSMALLINT catalog_length, SQLCHAR* schema,
                               SQLSMALLINT schema_length, SQLCHAR* procedure,
                               SQLSMALLINT procedure_length);
// The procedure takes the place the table has in SQLColumnsInternal, with the column name again
// last.
SQLRETURN SQLProcedureColumnsInternal(
    SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalog_length,
    SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* procedure,
    SQLSMALLINT procedure_length, SQLCHAR* column, SQLSMALLINT column_length);
// The identifier type comes before the names, while scope and nullable follow them. All three are
// SQLUSMALLINT, so a mix-up among them compiles. In ODBC the first chooses between SQL_BEST_ROWID
// and SQL_ROWVER.
SQLRETURN SQLSpecialColumnsInternal(SQLHSTMT statement,
                                    SQLUSMALLINT identifier_type,
                                    SQLCHAR* catalog,
                                    SQLSMALLINT catalog_length,
                                    SQLCHAR* schema, SQLSMALLINT schema_length,
                                    SQLCHAR* table, SQLSMALLINT table_length,
                                    SQLUSMALLINT scope, SQLUSMALLINT nullable);
// `unique` takes SQL_INDEX_UNIQUE or SQL_INDEX_ALL, and `reserved` takes SQL_QUICK or SQL_ENSURE;
// they share one type, so their order matters.
SQLRETURN SQLStatisticsInternal(SQLHSTMT statement, SQLCHAR* catalog,
                                SQLSMALLINT catalog_length, SQLCHAR* schema,
                                SQLSMALLINT schema_length, SQLCHAR* table,
                                SQLSMALLINT table_length, SQLUSMALLINT unique,
                                SQLUSMALLINT reserved);
// Unlike the other name arguments, the table type may be a comma-separated list of types in ODBC,
// with its length covering the whole list.
SQLRETURN SQLTablesInternal(SQLHSTMT statement, SQLCHAR* catalog,
                            SQLSMALLINT catalog_length, SQLCHAR* schema,
                            SQLSMALLINT schema_length, SQLCHAR* table,
                            SQLSMALLINT table_length, SQLCHAR* table_type,
                            SQLSMALLINT table_type_length);
// The warehouse grants no table or column privileges through ODBC: both
// answer an empty, described result.
SQLRETURN SQLColumnPrivilegesInternal(
    SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalog_length,
    SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* table,
    SQLSMALLINT table_length, SQLCHAR* column, SQLSMALLINT column_length);
SQLRETURN SQLTablePrivilegesInternal(SQLHSTMT statement, SQLCHAR* catalog,
                                     SQLSMALLINT catalog_length,
                                     SQLCHAR* schema, SQLSMALLINT schema_length,
                                     SQLCHAR* table, SQLSMALLINT table_length);
// The size `supported` must have depends on `function`: one element for a single function, 100 for
// SQL_API_ALL_FUNCTIONS and SQL_API_ODBC3_ALL_FUNCTIONS_SIZE for SQL_API_ODBC3_ALL_FUNCTIONS. A
// caller passing a single variable for the last two would have memory past it written.
SQLRETURN SQLGetFunctionsInternal(SQLHDBC connection, SQLUSMALLINT function,
                                  SQLUSMALLINT* supported);
// Text information types as UTF-8 with their byte length, others as integers.
SQLRETURN SQLGetInfoInternal(SQLHDBC connection, SQLUSMALLINT info_type,
                             SQLPOINTER value, SQLSMALLINT buffer_length,
                             SQLSMALLINT* string_length);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_WORKERS_H_
