// Workers of the statement functions (and of SQLNativeSql and SQLEndTran),
// called by the exports under the handle's lock. Text arguments and results
// are UTF-8; lengths of text arguments are byte counts or SQL_NTS.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_WORKERS_H_

#include <sql.h>
#include <sqlext.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The buffers are kept by address and filled by later fetches, so they must outlive the binding. A
// null `target` unbinds the column.
SQLRETURN SQLBindColInternal(SQLHSTMT statement, SQLUSMALLINT column,
                             SQLSMALLINT target_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator);
// `value` and `indicator` are read when the statement executes, not here, so they must still be
// valid then. A change to the buffer between executions takes effect without binding again.
SQLRETURN SQLBindParameterInternal(SQLHSTMT statement, SQLUSMALLINT parameter,
                                   SQLSMALLINT direction, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN column_size,
                                   SQLSMALLINT decimal_digits, SQLPOINTER value,
                                   SQLLEN buffer_length, SQLLEN* indicator);
// Asks a running call to stop; the call that was waiting is the one that reports HY008.
SQLRETURN SQLCancelInternal(SQLHSTMT statement);
// Closing without an open cursor is an error in ODBC, whereas SQLFreeStmt with SQL_CLOSE accepts
// it.
SQLRETURN SQLCloseCursorInternal(SQLHSTMT statement);
// Text fields go as UTF-8 into `character_attribute`, integer fields into
// `numeric_attribute`.
SQLRETURN SQLColAttributeInternal(SQLHSTMT statement, SQLUSMALLINT column,
                                  SQLUSMALLINT field,
                                  SQLPOINTER character_attribute,
                                  SQLSMALLINT buffer_length,
                                  SQLSMALLINT* string_length,
                                  SQLLEN* numeric_attribute);
// The ODBC 2 identifiers (SQL_COLUMN_*), answered as SQLColAttribute does;
// SQL_COLUMN_TYPE names the date and time types by their ODBC 2 codes.
SQLRETURN SQLColAttributesInternal(SQLHSTMT statement, SQLUSMALLINT column,
                                   SQLUSMALLINT field,
                                   SQLPOINTER character_attribute,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* string_length,
                                   SQLLEN* numeric_attribute);
SQLRETURN SQLDescribeColInternal(SQLHSTMT statement, SQLUSMALLINT column,
                                 SQLCHAR* name, SQLSMALLINT buffer_length,
                                 SQLSMALLINT* name_length,
                                 SQLSMALLINT* data_type, SQLULEN* column_size,
                                 SQLSMALLINT* decimal_digits,
                                 SQLSMALLINT* nullable);
// Describes a parameter marker of the prepared text, numbered from 1.
SQLRETURN SQLDescribeParamInternal(SQLHSTMT statement, SQLUSMALLINT parameter,
                                   SQLSMALLINT* data_type,
                                   SQLULEN* parameter_size,
                                   SQLSMALLINT* decimal_digits,
                                   SQLSMALLINT* nullable);
// `handle` is an environment or a connection, as `handle_type` says; it is not a statement like
// most handles here.
SQLRETURN SQLEndTranInternal(SQLSMALLINT handle_type, SQLHANDLE handle,
                             SQLSMALLINT completion_type);
// Prepares and executes in one step, for text that is run once.
SQLRETURN SQLExecDirectInternal(SQLHSTMT statement, SQLCHAR* text,
                                SQLINTEGER text_length);
SQLRETURN SQLExecuteInternal(SQLHSTMT statement);
// Moves forward by one rowset, as SQLFetchScroll does with SQL_FETCH_NEXT.
SQLRETURN SQLFetchInternal(SQLHSTMT statement);
// `offset` matters only for orientations that need a position, such as absolute or relative;
// SQL_FETCH_NEXT ignores it.
SQLRETURN SQLFetchScrollInternal(SQLHSTMT statement, SQLSMALLINT orientation,
                                 SQLLEN offset);
// `option` selects what is released: the cursor, the column bindings or the parameter bindings.
// With these the handle itself stays usable.
SQLRETURN SQLFreeStmtInternal(SQLHSTMT statement, SQLUSMALLINT option);
SQLRETURN SQLGetCursorNameInternal(SQLHSTMT statement, SQLCHAR* name,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* name_length);
// Repeated calls for the same column return long data piece by piece, so a truncated result is
// continued, not restarted.
SQLRETURN SQLGetDataInternal(SQLHSTMT statement, SQLUSMALLINT column,
                             SQLSMALLINT target_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator);
// Writes a full 8 bytes to `value` for each attribute and ignores `buffer_length`, so a 4-byte
// variable is too small.
SQLRETURN SQLGetStmtAttrInternal(SQLHSTMT statement, SQLINTEGER attribute,
                                 SQLPOINTER value, SQLINTEGER buffer_length,
                                 SQLINTEGER* string_length);
// `value` is the integer or address itself, not a pointer to it. `string_length` is ignored.
SQLRETURN SQLSetStmtAttrInternal(SQLHSTMT statement, SQLINTEGER attribute,
                                 SQLPOINTER value, SQLINTEGER string_length);
// The answer is a result set on the statement, read with the fetch functions like that of a query.
SQLRETURN SQLGetTypeInfoInternal(SQLHSTMT statement, SQLSMALLINT data_type);
SQLRETURN SQLMoreResultsInternal(SQLHSTMT statement);
SQLRETURN SQLNumParamsInternal(SQLHSTMT statement, SQLSMALLINT* count);
SQLRETURN SQLNumResultColsInternal(SQLHSTMT statement, SQLSMALLINT* count);
// Works in a loop with SQLPutData. After an execution returns SQL_NEED_DATA, this names the
// parameter that wants data by handing back the pointer given when it was bound. The next call
// ends that parameter and moves to the following one, or executes once none is left.
SQLRETURN SQLParamDataInternal(SQLHSTMT statement, SQLPOINTER* value);
// May be called several times for one parameter to send a long value in pieces.
SQLRETURN SQLPutDataInternal(SQLHSTMT statement, SQLPOINTER data,
                             SQLLEN length);
SQLRETURN SQLRowCountInternal(SQLHSTMT statement, SQLLEN* row_count);
// Takes a connection because it only translates text; nothing is prepared or executed.
SQLRETURN SQLNativeSqlInternal(SQLHDBC connection, SQLCHAR* in_text,
                               SQLINTEGER in_length, SQLCHAR* out_text,
                               SQLINTEGER buffer_length,
                               SQLINTEGER* out_length);
// Once prepared, the statement refuses changes to its cursor type, concurrency, simulated cursor
// and bookmark attributes with HY011.
SQLRETURN SQLPrepareInternal(SQLHSTMT statement, SQLCHAR* text,
                             SQLINTEGER text_length);
// Replaces the name given at allocation, which is SQL_CUR followed by digits.
SQLRETURN SQLSetCursorNameInternal(SQLHSTMT statement, SQLCHAR* name,
                                   SQLSMALLINT name_length);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_WORKERS_H_
