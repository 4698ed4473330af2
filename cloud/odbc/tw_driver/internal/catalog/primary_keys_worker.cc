// SQLPrimaryKeys: the columns of one table's primary key, built from the
// table's metadata (no query runs).
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/table_metadata.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// A name argument and whether its length was acceptable (positive or
// SQL_NTS).
struct KeyName {
  std::string text;
  bool length_ok = false;
};

// The text and the length verdict are kept apart because FetchPKResultSetFromTableMetaData refuses
// a name when either is bad. A length of 0, another negative such as -1, or a null pointer leaves
// length_ok false, whatever text was read.
KeyName ReadKeyName(const SQLCHAR* name, SQLSMALLINT length) {
  return KeyName{ReadNameArgument(name, length),
                 name != nullptr && (length >= 1 || length == SQL_NTS)};
}

StatusRecordOr<DSRow> PrimaryKeyRow(const tw::TableReference& table,
                                    const std::string& column,
                                    std::int64_t position) {
  // The key sequence is a 16-bit value in ODBC, so 32767 still passes and 32768 is refused rather
  // than truncated.
  if (position > INT16_MAX) {
    TW_LOG(ERROR) << "CreateResultSetDSRow:: Invalid ordinal position: "
                  << position;
    return StatusRecord("HY000", "Invalid ordinal position");
  }
  // Cells are positional and must keep the ODBC order: catalog, schema, table, column, key
  // sequence, key name.
  DSRow row;
  row.push_back(TextOrNullCell(table.project_id));
  row.push_back(TextOrNullCell(table.dataset_id));
  row.push_back(TextOrNullCell(table.table_id));
  row.push_back(TextOrNullCell(column));
  row.push_back(IntegerCell(position));
  // The key name is derived from the table: "orders" gives "orders.pk$". Without a table name the
  // cell is NULL, not a bare ".pk$".
  row.push_back(table.table_id.empty() ? NullCell()
                                       : TextCell(table.table_id + ".pk$"));
  return row;
}

// Checks the three names in argument order, then the connection, then reads the table's metadata
// and joins its key columns to its schema fields.
StatusRecordOr<ResultSet> FetchPKResultSetFromTableMetaData(
    StatementHandle& statement, const KeyName& catalog, const KeyName& schema,
    const KeyName& table) {
  // Builds the one answer for an empty name and for an unacceptable length, so a caller sees the
  // same text in both cases.
  const auto refuse = [](const char* what) {
    TW_LOG(ERROR) << "FetchPKResultSetFromTableMetaData:: Parameter " << what
                  << " cannot be empty.";
    return StatusRecord("HY090",
                        std::string("Parameter ") + what + " cannot be empty");
  };
  if (catalog.text.empty() || !catalog.length_ok) return refuse("catalog_name");
  if (schema.text.empty() || !schema.length_ok) return refuse("schema_name");
  if (table.text.empty() || !table.length_ok) return refuse("table_name");
  if (statement.connection == nullptr) {
    TW_LOG(ERROR)
        << "FetchPKResultSetFromTableMetaData:: Connection handle is null.";
    return StatusRecord("HY013", "Internal connection handle is null");
  }
  auto read = FetchTWTableData(statement.connection, catalog.text, schema.text,
                               table.text);
  if (!read.ok()) return read.record_or_success();
  ResultSet result;
  // Set before any row is added, so a table without a primary key still answers its columns with
  // zero rows.
  result.schema = ColumnSchemaFromList(PrimaryKeysColumnList());
  std::int64_t position = 0;
  for (const std::string& column :
       read->table_constraints.primary_key.columns) {
    // Counted for each key column reached, even one that matches no field: keys a, x, b with x
    // absent from the schema give a at 1 and b at 3.
    ++position;
    // An empty name ends the list; key columns after it are not looked at.
    if (column.empty()) break;
    for (const auto& field : read->schema.fields) {
      if (field.name != column) continue;
      auto row = PrimaryKeyRow(read->table_reference, field.name, position);
      if (!row.ok()) {
        TW_LOG(ERROR) << "FetchPKResultSetFromTableMetaData::"
                         "CreateResultSetForPrimaryKeys:: "
                      << row.record_or_success().message;
        // One bad row fails the whole call, and rows gathered so far are dropped.
        return row.record_or_success();
      }
      result.rows.push_back(std::move(*row));
      // The first field of that name wins, so a key column adds at most one row.
      break;
    }
  }
  return result;
}

}  // namespace

SQLRETURN SQLPrimaryKeysInternal(SQLHSTMT statement_handle, SQLCHAR* catalog,
                                 SQLSMALLINT catalog_length, SQLCHAR* schema,
                                 SQLSMALLINT schema_length, SQLCHAR* table,
                                 SQLSMALLINT table_length) {
  SQLRETURN invalid = SQL_INVALID_HANDLE;
  auto frame =
      CatalogFrame::Begin(statement_handle, "SQLPrimaryKeys", true, &invalid);
  if (!frame) return invalid;
  StatusRecord project = frame->RequireProject(catalog, catalog_length);
  // An empty record means success here; anything else is reported through the frame.
  if (!project.IsEmpty()) return frame->Fail("", project);
  KeyName catalog_name = ReadKeyName(catalog, catalog_length);
  if (TakesCurrentCatalog(catalog, catalog_length) &&
      frame->connection() != nullptr) {
    // The caller's length described the replaced argument, so the verdict is taken again from the
    // new text. An empty current catalog is then refused as an empty catalog_name.
    catalog_name.text = ReadCurrentCatalog(*frame->connection());
    catalog_name.length_ok = !catalog_name.text.empty();
  }
  auto result = FetchPKResultSetFromTableMetaData(
      frame->statement(), catalog_name, ReadKeyName(schema, schema_length),
      ReadKeyName(table, table_length));
  if (!result.ok()) {
    return frame->Fail("FetchResultSetFromTableMetaData", result);
  }
  return frame->Finish(std::move(*result), PrimaryKeysColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
