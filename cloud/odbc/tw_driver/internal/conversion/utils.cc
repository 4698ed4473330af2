/*
 * Answers questions about ODBC codes through switch tables and handles two small text tasks,
 * endpoint names and Base64. The functions keep no state and can be called in any order. Codes
 * that a table doesn't list take its default branch, so a new code has to be added to each table
 * it concerns.
 */
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

#include <cstddef>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "cloud/internal/deployment_constants.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Includes the scheme, so that the endpoint name starts directly behind the match.
constexpr absl::string_view kPrivateEndpointPrefix = "TARNWELL=https://";

// Relies on the ODBC headers numbering the interval C types without gaps, from year to
// minute-to-second.
bool IsIntervalCType(SQLSMALLINT c_type) {
  return c_type >= SQL_C_INTERVAL_YEAR &&
         c_type <= SQL_C_INTERVAL_MINUTE_TO_SECOND;
}

}  // namespace

bool IsValidCType(SQLSMALLINT c_type) {
  // The interval types are accepted here because the switch doesn't list them.
  if (IsIntervalCType(c_type)) return true;
  switch (c_type) {
    case SQL_C_CHAR:
    case SQL_C_NUMERIC:
    case SQL_C_LONG:
    case SQL_C_SHORT:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
    case SQL_C_TYPE_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TYPE_TIMESTAMP:
    // SQL_C_DEFAULT and SQL_ARD_TYPE are requests to look the type up elsewhere, not buffer
    // layouts. They pass this test, but GetCTypeOctetLength has no size for them and returns its
    // fallback.
    case SQL_C_DEFAULT:
    case SQL_ARD_TYPE:
    case SQL_C_UTINYINT:
    case SQL_C_UBIGINT:
    case SQL_C_STINYINT:
    case SQL_C_SBIGINT:
    case SQL_C_ULONG:
    case SQL_C_USHORT:
    case SQL_C_SLONG:
    case SQL_C_SSHORT:
    case SQL_C_GUID:
    case SQL_C_WCHAR:
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_BINARY:
      return true;
    default:
      return false;
  }
}

bool IsCharOrBinaryCType(SQLSMALLINT c_type) {
  return c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR ||
         c_type == SQL_C_BINARY;
}

SQLSMALLINT GetDefaultCType(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return SQL_C_NUMERIC;
    case SQL_INTEGER:
      return SQL_C_SLONG;
    case SQL_SMALLINT:
      return SQL_C_SSHORT;
    // ODBC's SQL_FLOAT is double precision, like SQL_DOUBLE; only SQL_REAL maps to the
    // single-precision C type.
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_REAL:
      return SQL_C_FLOAT;
    case SQL_TYPE_DATE:
      return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
      return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
      return SQL_C_TYPE_TIMESTAMP;
    case SQL_GUID:
      return SQL_C_GUID;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return SQL_C_WCHAR;
    case SQL_BIT:
      return SQL_C_BIT;
    // TINYINT and BIGINT map to the signed C types; this function is given no signedness to choose
    // by.
    case SQL_TINYINT:
      return SQL_C_STINYINT;
    case SQL_BIGINT:
      return SQL_C_SBIGINT;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    default:
      return SQL_C_CHAR;
  }
}

SQLLEN GetCTypeOctetLength(SQLSMALLINT c_type, SQLLEN fallback) {
  // The sizes of the ODBC structures as this platform's headers define them.
  if (IsIntervalCType(c_type)) return sizeof(SQL_INTERVAL_STRUCT);
  switch (c_type) {
    case SQL_C_NUMERIC:
      return sizeof(SQL_NUMERIC_STRUCT);
    // Sized by SQLINTEGER, not by the C type long, which is 8 bytes on many 64-bit platforms while
    // this ODBC type has 4.
    case SQL_C_LONG:
    case SQL_C_ULONG:
    case SQL_C_SLONG:
      return sizeof(SQLINTEGER);
    case SQL_C_FLOAT:
      return sizeof(SQLREAL);
    case SQL_C_SHORT:
    case SQL_C_USHORT:
    case SQL_C_SSHORT:
      return sizeof(SQLSMALLINT);
    case SQL_C_DOUBLE:
      return sizeof(SQLDOUBLE);
    case SQL_C_UBIGINT:
    case SQL_C_SBIGINT:
      return sizeof(SQLBIGINT);
    case SQL_C_TYPE_DATE:
      return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
      return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
      return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_GUID:
      return sizeof(SQLGUID);
    case SQL_C_UTINYINT:
    case SQL_C_STINYINT:
    case SQL_C_BIT:
    case SQL_C_TINYINT:
      return sizeof(SQLCHAR);
    // SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY arrive here, as their size is whatever the
    // application allotted.
    default:
      return fallback;
  }
}

// The SQLSTATE counts as text, being a five-character code; numeric fields such as the native
// error code fall to the default.
bool IsStringDiagField(SQLSMALLINT diag_identifier) {
  switch (diag_identifier) {
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_DYNAMIC_FUNCTION:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      return true;
    default:
      return false;
  }
}

bool IsStringDescField(SQLSMALLINT field_identifier) {
  switch (field_identifier) {
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_NAME:
      return true;
    default:
      return false;
  }
}

// Many of these types answer "Y" or "N", which ODBC returns as character strings and not as
// integers. Some header names are aliases with one value, such as SQL_OWNER_TERM and
// SQL_SCHEMA_TERM; listing both would be a duplicate case and not compile.
bool IsStringInfoType(SQLUSMALLINT info_type) {
  switch (info_type) {
    case SQL_DATA_SOURCE_NAME:
    case SQL_DRIVER_NAME:
    case SQL_DRIVER_VER:
    case SQL_ROW_UPDATES:
    case SQL_SERVER_NAME:
    case SQL_SEARCH_PATTERN_ESCAPE:
    case SQL_DATABASE_NAME:
    case SQL_DBMS_NAME:
    case SQL_DBMS_VER:
    case SQL_ACCESSIBLE_TABLES:
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_PROCEDURES:
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_IDENTIFIER_QUOTE_CHAR:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_SCHEMA_TERM:
    case SQL_PROCEDURE_TERM:
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_TABLE_TERM:
    case SQL_USER_NAME:
    case SQL_INTEGRITY:
    case SQL_DRIVER_ODBC_VER:
    case SQL_COLUMN_ALIAS:
    case SQL_KEYWORDS:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_SPECIAL_CHARACTERS:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_XOPEN_CLI_YEAR:
    case SQL_DESCRIBE_PARAMETER:
    case SQL_CATALOG_NAME:
    case SQL_COLLATION_SEQ:
      return true;
    default:
      return false;
  }
}

std::string ExtractPrivateEndpointName(absl::string_view link_uris) {
  const std::size_t prefix = link_uris.find(kPrivateEndpointPrefix);
  if (prefix == absl::string_view::npos) return std::string();
  const std::size_t name_start = prefix + kPrivateEndpointPrefix.size();
  const std::string host_suffix =
      absl::StrCat("-", ::korvel::cloud::internal::kTarnwellRestHost);
  // Searching from the name's start ignores a host that appears earlier in the setting. The dash
  // is matched together with the host, so a name such as "my-ep" keeps its own dash.
  const std::size_t suffix = link_uris.find(host_suffix, name_start);
  if (suffix == absl::string_view::npos) return std::string();
  return std::string(link_uris.substr(name_start, suffix - name_start));
}

std::string BytesToBase64(const void* bytes, SQLLEN length) {
  // Must precede the cast below, which would turn a negative length into a huge size.
  if (bytes == nullptr || length <= 0) return std::string();
  // The bytes 01 02 03 give "AQID"; a single byte 01 gives "AQ==". Zero bytes are encoded like
  // others, because the view carries its length.
  return absl::Base64Escape(absl::string_view(static_cast<const char*>(bytes),
                                              static_cast<std::size_t>(length)));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
