/*
 * Holds the constant SQLGetInfo answers in tables keyed by information type, separated by result
 * type and, within that, into listed values and plain "N", empty or zero answers. Each getter
 * builds its table on the first call, keeps it for the life of the process and searches it through
 * Find, which gives the value or an HY096 record. The table a type is placed in also decides how
 * SQLGetInfo stores its answer: as text, as 16 bits or as 32 bits.
 */
#include "cloud/odbc/tw_driver/internal/catalog/info_values.h"

#include <map>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/text/scalar_functions.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Keys are unique: if a type is listed twice in a table, only one of the entries is kept and no
// error is raised.
template <typename T>
using InfoTable = std::map<SQLUSMALLINT, T>;

// A miss comes back as a status and not as a default value, because 0 and the empty string are
// real answers in these tables.
template <typename T>
StatusRecordOr<T> Find(const InfoTable<T>& table, SQLUSMALLINT info_type) {
  auto it = table.find(info_type);
  if (it == table.end()) return InvalidType(info_type);
  return it->second;
}

// A table whose every type answers `value`.
template <typename T>
InfoTable<T>* AllAnswer(T value, std::initializer_list<SQLUSMALLINT> types) {
  // The caller keeps the pointer in a function-local static and never deletes it, so no destructor
  // runs at exit while another thread may still be reading.
  auto* table = new InfoTable<T>;
  for (SQLUSMALLINT type : types) table->emplace(type, value);
  return table;
}

}  // namespace

// Only builds the record and touches no handle; type 3 gives "Invalid infoType: 3". The caller
// decides whether the miss becomes an error.
StatusRecord InvalidType(SQLUSMALLINT info_type) {
  StatusRecord record(odbc_internal::SqlStateHY096(),
                      absl::StrCat("Invalid infoType: ", info_type));
  // Not an error yet: SQLGetInfo asks the next lookup, and logs a type that
  // none knows.
  return record;
}

StatusRecordOr<std::string> GetCharInfoValue(SQLUSMALLINT info_type) {
  // The static is initialised once, even when several threads make the first call together, and
  // the table is only read after that, so no lock is needed. The other getters rely on the same
  // pattern.
  static const auto* const table = new InfoTable<std::string>{
      {SQL_DRIVER_NAME, "ODBC Driver For Tarnwell"},
      {SQL_DRIVER_VER, "1.4.1"},
      {SQL_SERVER_NAME, "Korvel"},
      {SQL_SEARCH_PATTERN_ESCAPE, "\\"},
      {SQL_DBMS_NAME, "Tarnwell"},
      {SQL_DBMS_VER, "2"},
      {SQL_ACCESSIBLE_TABLES, "Y"},
      {SQL_PROCEDURES, "Y"},
      {SQL_EXPRESSIONS_IN_ORDERBY, "Y"},
      {SQL_IDENTIFIER_QUOTE_CHAR, "`"},
      {SQL_MULTIPLE_ACTIVE_TXN, "Y"},
      {SQL_SCHEMA_TERM, "Dataset"},
      {SQL_CATALOG_NAME_SEPARATOR, "."},
      {SQL_CATALOG_TERM, "Project"},
      {SQL_TABLE_TERM, "Table"},
      {SQL_COLUMN_ALIAS, "Y"},
      {SQL_DESCRIBE_PARAMETER, "Y"},
      {SQL_CATALOG_NAME, "Y"},
      {SQL_COLLATION_SEQ, "UTF-16LE_BINARY"},
  };
  return Find(*table, info_type);
}

// An empty answer is a success: SQL_KEYWORDS gives "" with length 0, whereas a type missing from
// the table gives HY096.
StatusRecordOr<std::string> GetNoOrEmptyCharInfoValue(SQLUSMALLINT info_type) {
  static const auto* const table = new InfoTable<std::string>{
      {SQL_ROW_UPDATES, "N"},
      {SQL_ACCESSIBLE_PROCEDURES, "N"},
      {SQL_DATA_SOURCE_READ_ONLY, "N"},
      {SQL_MULT_RESULT_SETS, "N"},
      {SQL_PROCEDURE_TERM, ""},
      {SQL_USER_NAME, ""},
      {SQL_INTEGRITY, "N"},
      {SQL_KEYWORDS, ""},
      {SQL_ORDER_BY_COLUMNS_IN_SELECT, "N"},
      {SQL_SPECIAL_CHARACTERS, ""},
      {SQL_MAX_ROW_SIZE_INCLUDES_LONG, "N"},
      {SQL_NEED_LONG_DATA_LEN, "N"},
      {SQL_LIKE_ESCAPE_CLAUSE, "N"},
  };
  return Find(*table, info_type);
}

// The default isolation level has to be one of the levels in SQL_TXN_ISOLATION_OPTION, which
// GetBitmaskInfoValue answers, so change the two together.
StatusRecordOr<SQLUINTEGER> GetUIntegerInfoValue(SQLUSMALLINT info_type) {
  static const auto* const table = new InfoTable<SQLUINTEGER>{
      {SQL_DEFAULT_TXN_ISOLATION, SQL_TXN_SERIALIZABLE},
      {SQL_SQL_CONFORMANCE, SQL_SC_SQL92_ENTRY},
      {SQL_ODBC_INTERFACE_CONFORMANCE, SQL_OIC_CORE},
      {SQL_ASYNC_MODE, SQL_AM_STATEMENT},
      // Parameter arrays of a plain INSERT run as one statement per batch:
      // one row count for the whole array, and no SELECT takes arrays.
      {SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_NO_BATCH},
      {SQL_PARAM_ARRAY_SELECTS, SQL_PAS_NO_SELECT},
  };
  return Find(*table, info_type);
}

// For the maximum sizes and lengths ODBC reads 0 as no limit or an unknown one, so these entries
// do not forbid anything. For the batch and index types 0 means that no option is offered.
StatusRecordOr<SQLUINTEGER> GetZeroUIntegerInfoValue(SQLUSMALLINT info_type) {
  static const auto* const table = AllAnswer<SQLUINTEGER>(
      0, {
             SQL_BOOKMARK_PERSISTENCE,
             SQL_MAX_INDEX_SIZE,
             SQL_MAX_ROW_SIZE,
             SQL_MAX_STATEMENT_LEN,
             SQL_MAX_CHAR_LITERAL_LEN,
             SQL_MAX_BINARY_LITERAL_LEN,
             SQL_BATCH_ROW_COUNT,
             SQL_BATCH_SUPPORT,
             SQL_DDL_INDEX,
             SQL_CURSOR_SENSITIVITY,
             SQL_MAX_ASYNC_CONCURRENT_STATEMENTS,
         });
  return Find(*table, info_type);
}

// These answers fill 2 bytes of the application's buffer. Moving a type from here to a 32-bit
// table would make SQLGetInfo write 4 bytes where the application may have provided only 2.
StatusRecordOr<SQLUSMALLINT> GetUSmallIntInfoValue(SQLUSMALLINT info_type) {
  static const auto* const table = new InfoTable<SQLUSMALLINT>{
      {SQL_ODBC_API_CONFORMANCE, SQL_OAC_LEVEL2},
      {SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_CLOSE},
      {SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_CLOSE},
      {SQL_IDENTIFIER_CASE, SQL_IC_SENSITIVE},
      {SQL_MAX_COLUMN_NAME_LEN, 128},
      {SQL_MAX_SCHEMA_NAME_LEN, 1024},
      {SQL_MAX_CATALOG_NAME_LEN, 128},
      {SQL_MAX_TABLE_NAME_LEN, 1024},
      {SQL_TXN_CAPABLE, SQL_TC_DML},
      {SQL_CORRELATION_NAME, SQL_CN_ANY},
      {SQL_NULL_COLLATION, SQL_NC_LOW},
      {SQL_GROUP_BY, SQL_GB_GROUP_BY_CONTAINS_SELECT},
      {SQL_QUOTED_IDENTIFIER_CASE, SQL_IC_SENSITIVE},
      {SQL_MAX_COLUMNS_IN_TABLE, 10000},
      {SQL_MAX_TABLES_IN_SELECT, 1000},
      {SQL_CATALOG_LOCATION, SQL_CL_START},
      {SQL_MAX_IDENTIFIER_LEN, 255},
  };
  return Find(*table, info_type);
}

// Besides limits, this list has types for which 0 is a defined choice: SQL_CONCAT_NULL_BEHAVIOR
// reads as SQL_CB_NULL and SQL_NON_NULLABLE_COLUMNS as SQL_NNC_NULL.
StatusRecordOr<SQLUSMALLINT> GetZeroUSmallIntInfoValue(SQLUSMALLINT info_type) {
  static const auto* const table = AllAnswer<SQLUSMALLINT>(
      0, {
             SQL_MAX_DRIVER_CONNECTIONS,
             SQL_MAX_CONCURRENT_ACTIVITIES,
             SQL_CONCAT_NULL_BEHAVIOR,
             SQL_MAX_CURSOR_NAME_LEN,
             SQL_MAX_PROCEDURE_NAME_LEN,
             SQL_NON_NULLABLE_COLUMNS,
             SQL_FILE_USAGE,
             SQL_MAX_COLUMNS_IN_GROUP_BY,
             SQL_MAX_COLUMNS_IN_INDEX,
             SQL_MAX_COLUMNS_IN_ORDER_BY,
             SQL_MAX_COLUMNS_IN_SELECT,
             SQL_MAX_USER_NAME_LEN,
             SQL_ACTIVE_ENVIRONMENTS,
         });
  return Find(*table, info_type);
}

// The results of AdvertisedFunctionMask are dereferenced without a test, so the rewriter's table
// must know each type asked for here. The masks are read once, when this table is built.
// Conversions with at least one target are listed here; source types with none are in
// GetZeroBitmaskInfoValue.
StatusRecordOr<SQLUINTEGER> GetBitmaskInfoValue(SQLUSMALLINT info_type) {
  static const auto* const table = new InfoTable<SQLUINTEGER>{
      {SQL_SCROLL_OPTIONS, 0x1},
      // The scalar function masks are those of the escape rewriter's
      // table: exactly the functions it has a service form for.
      {SQL_CONVERT_FUNCTIONS, *AdvertisedFunctionMask(SQL_CONVERT_FUNCTIONS)},
      {SQL_NUMERIC_FUNCTIONS, *AdvertisedFunctionMask(SQL_NUMERIC_FUNCTIONS)},
      {SQL_STRING_FUNCTIONS, *AdvertisedFunctionMask(SQL_STRING_FUNCTIONS)},
      {SQL_SYSTEM_FUNCTIONS, *AdvertisedFunctionMask(SQL_SYSTEM_FUNCTIONS)},
      {SQL_TIMEDATE_FUNCTIONS, *AdvertisedFunctionMask(SQL_TIMEDATE_FUNCTIONS)},
      {SQL_CONVERT_BIGINT, 0x5180},
      {SQL_CONVERT_BIT, 0x5100},
      {SQL_CONVERT_DATE, 0x28100},
      {SQL_CONVERT_DOUBLE, 0x4180},
      {SQL_CONVERT_TIME, 0x10100},
      {SQL_CONVERT_TIMESTAMP, 0x30100},
      {SQL_CONVERT_VARBINARY, 0x900},
      {SQL_CONVERT_VARCHAR, 0x3D980},
      {SQL_TXN_ISOLATION_OPTION, 0x8},
      {SQL_GETDATA_EXTENSIONS, 0xF},
      {SQL_SCHEMA_USAGE, 0x1F},
      {SQL_CATALOG_USAGE, 0x1},
      {SQL_SUBQUERIES, 0x1F},
      {SQL_TIMEDATE_ADD_INTERVALS,
       *AdvertisedFunctionMask(SQL_TIMEDATE_ADD_INTERVALS)},
      {SQL_TIMEDATE_DIFF_INTERVALS,
       *AdvertisedFunctionMask(SQL_TIMEDATE_DIFF_INTERVALS)},
      {SQL_OJ_CAPABILITIES, 0x7F},
      {SQL_DATETIME_LITERALS, 0x4},
      {SQL_SQL92_DATETIME_FUNCTIONS, 0x7},
      {SQL_SQL92_PREDICATES, 0x3F07},
      {SQL_SQL92_RELATIONAL_JOIN_OPERATORS, 0x15A},
      {SQL_SQL92_ROW_VALUE_CONSTRUCTOR, 0xF},
      {SQL_SQL92_STRING_FUNCTIONS, 0xFE},
      {SQL_SQL92_VALUE_EXPRESSIONS, 0x2},
      {SQL_STANDARD_CLI_CONFORMANCE, 0x2},
      {SQL_AGGREGATE_FUNCTIONS, 0x7F},
      // The forward-only cursor fetches the next rowset; it is read-only,
      // and SQL_ATTR_MAX_ROWS bounds queries and catalog results.
      {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT},
      {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2,
       SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT |
           SQL_CA2_MAX_ROWS_CATALOG},
  };
  return Find(*table, info_type);
}

StatusRecordOr<SQLUINTEGER> GetZeroBitmaskInfoValue(SQLUSMALLINT info_type) {
  // A lambda called on the spot builds the table in several steps and still leaves a single
  // initialisation of the static, so no caller can see it half filled.
  static const auto* const table = [] {
    InfoTable<SQLUINTEGER>* zeros = AllAnswer<SQLUINTEGER>(
        0, {
               SQL_CONVERT_BINARY,
               SQL_CONVERT_CHAR,
               SQL_CONVERT_DECIMAL,
               SQL_CONVERT_FLOAT,
               SQL_CONVERT_INTEGER,
               SQL_CONVERT_LONGVARCHAR,
               SQL_CONVERT_NUMERIC,
               SQL_CONVERT_REAL,
               SQL_CONVERT_SMALLINT,
               SQL_CONVERT_TINYINT,
               SQL_CONVERT_LONGVARBINARY,
               SQL_POS_OPERATIONS,
               SQL_ALTER_TABLE,
               SQL_UNION,
               SQL_ALTER_DOMAIN,
               SQL_CONVERT_INTERVAL_DAY_TIME,
               SQL_CONVERT_INTERVAL_YEAR_MONTH,
               SQL_SQL92_FOREIGN_KEY_DELETE_RULE,
               SQL_SQL92_FOREIGN_KEY_UPDATE_RULE,
               SQL_SQL92_GRANT,
               SQL_SQL92_NUMERIC_VALUE_FUNCTIONS,
               SQL_SQL92_REVOKE,
               SQL_STATIC_CURSOR_ATTRIBUTES1,
               SQL_STATIC_CURSOR_ATTRIBUTES2,
               SQL_INSERT_STATEMENT,
           });
    // SQL_CREATE_ASSERTION to SQL_CREATE_VIEW, and SQL_DROP_ASSERTION to
    // SQL_KEYSET_CURSOR_ATTRIBUTES2 but the forward-only cursor's
    // attributes.
    for (SQLUSMALLINT type = SQL_CREATE_ASSERTION; type <= SQL_CREATE_VIEW;
         ++type) {
      // emplace leaves an existing entry alone, so a type that is also in the list above would do
      // no harm.
      zeros->emplace(type, 0);
    }
    // The ranges are kept apart because the type between them, SQL_DRIVER_HDESC, asks for a handle
    // and must not be answered with 0.
    for (SQLUSMALLINT type = SQL_DROP_ASSERTION;
         type <= SQL_KEYSET_CURSOR_ATTRIBUTES2; ++type) {
      // GetBitmaskInfoValue has non-zero masks for these two. SQLGetInfo asks that table first,
      // but leaving them out keeps a direct call to this function from answering 0 for them.
      if (type == SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1 ||
          type == SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2) {
        continue;
      }
      zeros->emplace(type, 0);
    }
    return zeros;
  }();
  return Find(*table, info_type);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
