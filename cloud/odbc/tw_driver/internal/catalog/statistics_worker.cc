// SQLStatistics: the warehouse has no indexes, so the answer is at most
// the table-statistics row, with the table's row count as CARDINALITY.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// The checks run in a fixed order: the two options first, then the table name, then the client,
// and last a single GetTable call. A bad option is therefore reported even for a name that would
// select no table, and a name that selects none succeeds even without a client.
StatusRecordOr<ResultSet> FetchStatisticsResultSet(
    const ConnectionHandle& connection, const std::string& catalog,
    const std::string& schema, const std::string& table, SQLUSMALLINT unique,
    SQLUSMALLINT accuracy) {
  if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL) {
    TW_LOG(ERROR) << "FetchStatisticsResultSet:: Invalid fUnique option: "
                  << unique;
    return StatusRecord("HY100", "Invalid fUnique option.");
  }
  // Only these two values pass, so an accuracy of 5 gives HY101. An accepted value changes nothing
  // in the row, because neither `unique` nor `accuracy` is read again below.
  if (accuracy != SQL_QUICK && accuracy != SQL_ENSURE) {
    TW_LOG(ERROR) << "FetchStatisticsResultSet:: Invalid fAccuracy option: "
                  << accuracy;
    return StatusRecord("HY101", "Invalid fAccuracy option.");
  }
  ResultSet result;
  // The schema is set before the first early return, so that an answer without rows still carries
  // its columns.
  result.schema = ColumnSchemaInPositionOrder(StatisticsColumnList());
  // The names are not patterns: such a name selects no table.
  if (table.empty() || table.find_first_of("%\\") != std::string::npos) {
    return result;
  }
  if (!connection.client) {
    TW_LOG(ERROR) << "FetchStatisticsResultSet:: Invalid or null TW Client.";
    return StatusRecord("HY000", "Invalid or null TW Client.");
  }
  auto read = connection.client->GetTable(
      catalog, schema, table, {}, tw::TableMetadataView::Full(),
      Options{}.set<ci::MaxRetriesOption>(
          connection.GetDsnConfiguration().MaxRetries));
  // A 404 is turned into a successful empty result, since a table that does not exist simply has
  // no statistics. Any other failure, such as a 403 on a table the user may not read, goes back to
  // the caller as an error with its native code kept.
  if (!read.ok()) {
    const StatusRecord failure = read.record_or_success();
    if (failure.native_error == 404) {
      TW_LOG(INFO) << "FetchStatisticsResultSet:: Table not found, returning "
                      "empty result set.";
      return result;
    }
    TW_LOG(ERROR) << "FetchStatisticsResultSet::GetTable:: "
                  << failure.message;
    return failure;
  }
  // Every cell starts as NULL and just the known ones are filled, so the index columns stay NULL.
  // Positions count from zero: row[6] is the seventh column, TYPE, and row[10] the eleventh,
  // CARDINALITY. A table with 12 rows gives 0 in the first and 12 in the second.
  DSRow row(StatisticsColumnList().size(), NullCell());
  row[0] = TextOrNullCell(catalog);
  row[1] = TextOrNullCell(schema);
  row[2] = TextCell(table);
  row[6] = IntegerCell(SQL_TABLE_STAT);
  // A row count the service did not send (a view's) reads as NULL.
  if (read->num_rows >= 0) row[10] = IntegerCell(read->num_rows);
  result.rows.push_back(std::move(row));
  return result;
}

}  // namespace

// Turns the raw arguments into three plain names, fetches the row for them and hands it to the
// frame. `reserved` is the accuracy option, and it is checked in FetchStatisticsResultSet together
// with `unique`.
SQLRETURN SQLStatisticsInternal(SQLHSTMT statement_handle, SQLCHAR* catalog,
                                SQLSMALLINT catalog_length, SQLCHAR* schema,
                                SQLSMALLINT schema_length, SQLCHAR* table,
                                SQLSMALLINT table_length, SQLUSMALLINT unique,
                                SQLUSMALLINT reserved) {
  SQLRETURN invalid = SQL_INVALID_HANDLE;
  auto frame =
      CatalogFrame::Begin(statement_handle, "SQLStatistics", false, &invalid);
  if (!frame) return invalid;
  StatusRecord has_connection = frame->RequireConnection();
  if (!has_connection.IsEmpty()) return frame->Fail("", has_connection);
  // The connection is dereferenced here, so RequireConnection has to succeed first.
  const ConnectionHandle& connection = *frame->connection();
  std::string catalog_text;
  if (!TakesCurrentCatalog(catalog, catalog_length) && catalog_length != -1) {
    catalog_text = ReadNameArgument(catalog, catalog_length);
  } else {
    catalog_text = ReadCurrentCatalog(connection);
  }
  std::string schema_text = ReadNameArgument(schema, schema_length);
  std::string table_text = ReadNameArgument(table, table_length);
  // With no schema given, a qualified table name is split at its first dot: "d.three" becomes
  // schema "d" and table "three", and "a.b.c" becomes "a" and "b.c". When a schema was given, a
  // dot stays part of the table name.
  if (schema_text.empty()) {
    const std::size_t dot = table_text.find('.');
    if (dot != std::string::npos) {
      schema_text = table_text.substr(0, dot);
      table_text = table_text.substr(dot + 1);
    }
  }
  // The default dataset is the last choice, after the argument and the dotted prefix, and it
  // applies only while the filter setting is on.
  if (schema_text.empty()) {
    const DsnConfiguration settings = connection.GetDsnConfiguration();
    if (settings.FilterTablesOnDefaultDataset &&
        !settings.DefaultDataset.empty()) {
      schema_text = settings.DefaultDataset;
    }
  }
  if (table == nullptr) {
    TW_LOG(ERROR)
        << "SQLStatistics:: table_name is required (null pointer passed)";
    return odbc_internal::ToSqlReturn(
        frame->statement().diagnostics,
        StatusRecord("HY009", "TableName is required for SQLStatistics"));
  }
  // The project may come from the argument or the current catalog, so it is tested only once both
  // have been tried.
  if (catalog_text.empty()) {
    return frame->Fail("", StatusRecord(odbc_internal::SqlStateHY000(),
                                        kNoProjectMessage));
  }
  auto result = FetchStatisticsResultSet(connection, catalog_text, schema_text,
                                         table_text, unique, reserved);
  if (!result.ok()) return frame->Fail("FetchStatisticsResultSet", result);
  return frame->Finish(std::move(*result), StatisticsColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
