// The column identifiers of the ODBC 2 function SQLColAttributes and the
// SQLColAttribute fields that answer them.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_ODBC2_COLUMN_FIELDS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_ODBC2_COLUMN_FIELDS_H_

#include <sql.h>
#include <sqlext.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The ODBC 2 identifiers whose answer is text.
inline bool IsOdbc2TextColumnField(SQLUSMALLINT field) {
  switch (field) {
    case SQL_COLUMN_NAME:
    case SQL_COLUMN_TYPE_NAME:
    case SQL_COLUMN_TABLE_NAME:
    case SQL_COLUMN_OWNER_NAME:
    case SQL_COLUMN_QUALIFIER_NAME:
    case SQL_COLUMN_LABEL:
      return true;
    default:
      return false;
  }
}

// The SQLColAttribute field of an ODBC 2 identifier. Only COUNT, NAME and
// NULLABLE are renumbered; TYPE is the concise type, and DISPLAY_SIZE,
// UNSIGNED, MONEY (fixed precision and scale), UPDATABLE, AUTO_INCREMENT,
// CASE_SENSITIVE, SEARCHABLE, TYPE_NAME, TABLE_NAME, OWNER_NAME (schema),
// QUALIFIER_NAME (catalog) and LABEL keep their numbers. LENGTH, PRECISION
// and SCALE have ODBC 2 meanings of their own and are answered apart.
inline SQLUSMALLINT Odbc3ColumnField(SQLUSMALLINT field) {
  switch (field) {
    case SQL_COLUMN_COUNT:
      return SQL_DESC_COUNT;
    case SQL_COLUMN_NAME:
      return SQL_DESC_NAME;
    case SQL_COLUMN_NULLABLE:
      return SQL_DESC_NULLABLE;
    default:
      return field;
  }
}

// ODBC 2 names the date and time types by their old codes.
inline SQLLEN Odbc2TypeCode(SQLLEN concise_type) {
  switch (concise_type) {
    case SQL_TYPE_DATE:
      return SQL_DATE;
    case SQL_TYPE_TIME:
      return SQL_TIME;
    case SQL_TYPE_TIMESTAMP:
      return SQL_TIMESTAMP;
    default:
      return concise_type;
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_ODBC2_COLUMN_FIELDS_H_
