// SQLColAttributes, the ODBC 2 form of SQLColAttribute: each identifier is
// answered through SQLColAttribute's field for it, or, for the three whose
// ODBC 2 meaning no field has, through SQLDescribeCol and the transfer
// octet length.
#include <sql.h>
#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/constants/odbc2_column_fields.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

SQLRETURN SQLColAttributesInternal(SQLHSTMT statement, SQLUSMALLINT column,
                                   SQLUSMALLINT field,
                                   SQLPOINTER character_attribute,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* string_length,
                                   SQLLEN* numeric_attribute) {
  TW_LOG(INFO) << "SQLColAttributesInternal:: Start";
  SQLLEN number = 0;
  SQLRETURN rc = SQL_SUCCESS;
  switch (field) {
    case SQL_COLUMN_LENGTH:
      // The bytes a value takes in its default C type.
      rc = SQLColAttributeInternal(statement, column, SQL_DESC_OCTET_LENGTH,
                                   nullptr, 0, nullptr, &number);
      break;
    case SQL_COLUMN_PRECISION:
    case SQL_COLUMN_SCALE: {
      // ODBC 2's precision and scale are the column size and decimal
      // digits SQLDescribeCol gives.
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      rc = SQLDescribeColInternal(statement, column, nullptr, 0, nullptr,
                                  nullptr, &size, &digits, nullptr);
      number = field == SQL_COLUMN_PRECISION ? static_cast<SQLLEN>(size)
                                             : digits;
      break;
    }
    case SQL_COLUMN_TYPE:
      rc = SQLColAttributeInternal(statement, column, SQL_DESC_CONCISE_TYPE,
                                   nullptr, 0, nullptr, &number);
      number = Odbc2TypeCode(number);
      break;
    default:
      return SQLColAttributeInternal(statement, column, Odbc3ColumnField(field),
                                     character_attribute, buffer_length,
                                     string_length, numeric_attribute);
  }
  if (SQL_SUCCEEDED(rc) && numeric_attribute != nullptr) {
    *numeric_attribute = number;
  }
  return rc;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
