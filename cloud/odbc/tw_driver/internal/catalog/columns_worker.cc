// SQLColumns: one row per top-level field of every matching table, read
// with one table read when the names are plain, else by listing datasets
// and tables in bounded parallel windows and reading each matching table.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_listing.h"
#include "cloud/odbc/tw_driver/internal/catalog/column_metadata.h"
#include "cloud/odbc/tw_driver/internal/catalog/parallel_tasks.h"
#include "cloud/odbc/tw_driver/internal/catalog/table_metadata.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// What the listing tasks share, copied from the connection before any task
// starts; tasks never touch a handle.
struct TableSource {
  // Pointer-like, and tested for null before the first dereference. The task lambdas capture the
  // whole struct by value, so they hold no reference to the caller's locals.
  CatalogClient client;
  std::int32_t max_retries = 0;
  std::string catalog;
};

// Result of one listing task. The dataset name travels with its matching ids so that the table
// tasks can be built from the results alone. A dataset that was skipped as inaccessible has an
// empty `tables`.
struct DatasetTables {
  std::string dataset;
  std::vector<std::string> tables;
};

// One table read of the second window. Flattening the listings makes the window count tables and
// not datasets: two datasets with 3 and 1 matches give 4 tasks.
struct TableTask {
  std::string dataset;
  std::string table;
};

// Runs the shared table checks first, so their error wins when several arguments are bad.
// `catalog_text` must be the text that `catalog` points to, since the pattern check reads only the
// former. An empty record means the arguments are valid.
StatusRecord ValidateColumnParameters(const SQLCHAR* catalog,
                                      SQLSMALLINT catalog_length,
                                      const SQLCHAR* schema,
                                      SQLSMALLINT schema_length,
                                      const SQLCHAR* table,
                                      SQLSMALLINT table_length,
                                      SQLSMALLINT column_length,
                                      const std::string& catalog_text,
                                      SQLULEN metadata_id) {
  StatusRecord checked =
      ValidateTableParameters(catalog, catalog_length, schema, schema_length,
                              table, table_length, metadata_id);
  if (!checked.IsEmpty()) return checked;
  // SQL_NTS (-3) is the one negative length accepted: 0 passes and -7 is refused.
  if (column_length < 0 && column_length != SQL_NTS) {
    return StatusRecord("HY090",
                        "Invalid buffer length - column name length is invalid");
  }
  // This check does not look at `metadata_id`, so a catalog such as cat_alpha is refused in either
  // mode because of its "_".
  if (HasSearchPatternCharacters(catalog_text)) {
    return StatusRecord("HY090", "Catalog name cannot be a search pattern");
  }
  return StatusRecord();
}

// The tables whose columns are reported, in report order. With
// `schema_is_literal` the schema is a dataset id, never a pattern.
StatusRecordOr<std::vector<tw::Table>> FetchTWTablesData(
    const TableSource& source, const std::string& schema,
    bool schema_is_literal, const std::string& table, SQLULEN metadata_id) {
  // The emptiness and null checks come before the choice of path, because both paths dereference
  // the client and use all three names.
  if (source.catalog.empty()) {
    return StatusRecord("HY000", "Catalog cannot be empty for TW Data source");
  }
  if (schema.empty()) {
    return StatusRecord("HY000",
                        "Dataset pattern cannot be empty for TW Data source");
  }
  if (table.empty()) {
    return StatusRecord("HY000",
                        "Table pattern cannot be empty for TW Data source");
  }
  if (!source.client) {
    return StatusRecord(
        "HY000", "Invalid or null TW Client within the connection handle");
  }
  // True when the names are ordinary or pattern arguments. Under SQL_TRUE an identifier may differ
  // in case from the stored id, so it has to be matched against a listing and cannot be sent
  // straight to a table read.
  const bool literal_ids = metadata_id != SQL_TRUE;
  // "sales" is plain, while "sales_eu" is not because "_" is a wildcard, unless the caller vouches
  // for it with `schema_is_literal`.
  const bool plain_schema =
      schema_is_literal || (literal_ids && !HasSearchPatternCharacters(schema));
  // Both names must be free of pattern characters. sales with orders costs one read; sales with
  // order_items goes on to list the tables of sales, because the "_" could match other ids.
  if (plain_schema && literal_ids && !HasSearchPatternCharacters(table)) {
    auto read = ReadTableMetadata(*source.client, source.max_retries,
                                  source.catalog, schema, table);
    if (read.ok()) return std::vector<tw::Table>{std::move(*read)};
    const StatusRecord failure = read.record_or_success();
    // Only a 404 turns into an empty result here. A 403 on a table named outright is reported,
    // whereas the listing path below skips tables it cannot access.
    if (failure.native_error == 404) return std::vector<tw::Table>{};
    TW_LOG(ERROR) << "FetchTWTablesData::FetchTWTableData (fast path):: "
                  << failure.message;
    return failure;
  }

  std::vector<std::string> datasets;
  // A plain schema needs no dataset listing. Its existence is not checked here: a missing dataset
  // shows up when its tables are listed, and is skipped there.
  if (plain_schema) {
    datasets.push_back(schema);
  } else {
    auto listed = GetFilteredDatasetIds(*source.client, source.catalog, schema,
                                        metadata_id);
    if (listed.ok()) {
      datasets = std::move(*listed);
    } else if (IsInaccessible(listed.record_or_success())) {
      // `datasets` stays empty, so no table task is built and the caller gets an empty result with
      // a warning in the log instead of an error.
      TW_LOG(WARNING) << "FetchTWTablesData:: Skipping inaccessible project: '"
                      << source.catalog
                      << "': " << listed.record_or_success().message;
    } else {
      return listed.record_or_success();
    }
  }
  // Read only after the single-table path has returned, so a missing or non-positive limit fails
  // listings but not plain lookups.
  const std::optional<std::int32_t> limit = CatalogWindowLimit();
  if (!limit || *limit <= 0) return MaxThreadsNotConfigured();
  auto compiled = MakeSearchPatternMatcher(table, metadata_id);
  if (!compiled.ok()) return compiled.record_or_success();
  // RE2 cannot be copied, so the task lambda shares one compiled object. Concurrent matching
  // against a const RE2 is supported by the library.
  const std::shared_ptr<const RE2> matcher(std::move(*compiled));

  // Lists one dataset and keeps the matching ids. It captures by value and returns its findings,
  // so tasks running at the same time write to nothing in common.
  const auto list_matching_tables =
      [source, matcher](
          const std::string& dataset) -> StatusRecordOr<DatasetTables> {
    auto listed = source.client->ListAllTables(
        source.catalog, dataset,
        Options{}.set<ci::MaxRetriesOption>(source.max_retries));
    DatasetTables found{dataset, {}};
    if (!listed.ok()) {
      const StatusRecord failure = listed.record_or_success();
      if (!IsInaccessible(failure)) {
        TW_LOG(ERROR) << "FetchTWTablesData::ListAllTables:: "
                      << failure.message;
        return failure;
      }
      TW_LOG(WARNING)
          << "FetchTWTablesData:: Skipping inaccessible or missing dataset: '"
          << dataset << "': " << failure.message;
      // An empty entry and not an error: an error would fail the whole request, while this costs
      // only the rows of the one dataset.
      return found;
    }
    for (const auto& entry : *listed) {
      const std::string& id = entry.table_reference.table_id;
      // FullMatch anchors both ends, so the pattern "order" does not pick up "orders".
      if (RE2::FullMatch(id, *matcher)) found.tables.push_back(id);
    }
    return found;
  };
  // This window must be complete before the next is built, since its results supply the table ids.
  // The results are read in dataset order, which fixes the order of the report.
  auto per_dataset = ExecuteParallelTasks(*limit, datasets, list_matching_tables);
  if (!per_dataset.ok()) {
    TW_LOG(ERROR)
        << "FetchTWTablesData::ExecuteParallelTasks(GetFilteredTables):: "
        << per_dataset.record_or_success().message;
    return per_dataset.record_or_success();
  }
  std::vector<TableTask> table_tasks;
  for (const auto& found : *per_dataset) {
    for (const auto& id : found.tables) {
      table_tasks.push_back(TableTask{found.dataset, id});
    }
  }
  // Three outcomes: a table, an empty optional for a table that is skipped, or an error that fails
  // the request. The middle one exists because a table can vanish, or refuse access, between the
  // listing and this read.
  const auto fetch_table =
      [source](const TableTask& task) -> StatusRecordOr<std::optional<tw::Table>> {
    auto read = ReadTableMetadata(*source.client, source.max_retries,
                                  source.catalog, task.dataset, task.table);
    if (read.ok()) return std::optional<tw::Table>(std::move(*read));
    const StatusRecord failure = read.record_or_success();
    if (!IsInaccessible(failure)) return failure;
    TW_LOG(WARNING) << "FetchTWTablesData:: Skipping table that disappeared "
                    << "or became inaccessible for dataset='" << task.dataset
                    << "' table='" << task.table << "': " << failure.message;
    return std::optional<tw::Table>();
  };
  auto tables = ExecuteParallelTasks(*limit, table_tasks, fetch_table);
  if (!tables.ok()) {
    TW_LOG(ERROR) << "FetchTWTablesData::ExecuteParallelTasks:: "
                  << tables.record_or_success().message;
    return tables.record_or_success();
  }
  std::vector<tw::Table> kept;
  // Drops the skipped tables and keeps the rest in task order.
  for (auto& table_read : *tables) {
    if (table_read) kept.push_back(std::move(*table_read));
  }
  return kept;
}

// The rows of one table's fields that the column argument selects.
StatusRecordOr<std::vector<DSRow>> ProcessTableResults(
    std::int64_t string_length, const tw::Table& table,
    const std::string& column, SQLULEN metadata_id) {
  // Under SQL_TRUE the column is an identifier, so "%" or an empty text gets no special meaning
  // and goes through the matcher.
  const bool all_columns =
      metadata_id != SQL_TRUE && (column.empty() || column == kMatchAllPattern);
  // Stays null when every column is wanted; the loop takes a null matcher as "keep the field".
  std::unique_ptr<RE2> matcher;
  if (!all_columns) {
    auto compiled = MakeSearchPatternMatcher(column, metadata_id);
    if (!compiled.ok()) return compiled.record_or_success();
    matcher = std::move(*compiled);
  }
  const tw::TableReference& reference = table.table_reference;
  std::vector<DSRow> rows;
  const auto& fields = table.schema.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (matcher && !RE2::FullMatch(fields[i].name, *matcher)) continue;
    // The position counts all fields of the table, including those filtered out: "a%" over a1, a2,
    // b, a3 reports 1, 2 and 4. The cap keeps field 65536 at 65535, where a bare cast would wrap
    // to 0.
    const auto position = static_cast<std::uint16_t>(
        std::min<std::size_t>(i + 1, UINT16_MAX));
    auto row = CreateResultSetDSRow(string_length, reference.project_id,
                                    reference.dataset_id, reference.table_id,
                                    fields[i], position);
    if (!row.ok()) return row.record_or_success();
    rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace

// Validates and resolves the arguments, fetches the tables, then builds rows up to the row limit.
// The result is assembled in a local and given to the frame only when complete, so a failure
// midway hands over no partial rows.
SQLRETURN SQLColumnsInternal(SQLHSTMT statement_handle, SQLCHAR* catalog,
                             SQLSMALLINT catalog_length, SQLCHAR* schema,
                             SQLSMALLINT schema_length, SQLCHAR* table,
                             SQLSMALLINT table_length, SQLCHAR* column,
                             SQLSMALLINT column_length) {
  // Returned only when Begin yields no frame. Begin receives its address and can replace the
  // initial value.
  SQLRETURN invalid = SQL_INVALID_HANDLE;
  auto frame =
      CatalogFrame::Begin(statement_handle, "SQLColumns", true, &invalid);
  if (!frame) return invalid;
  auto metadata_id = frame->MetadataId();
  if (!metadata_id.ok()) return frame->Fail("GetAttribute", metadata_id);
  // Order matters: the connection must be known to exist before it is asked whether it is
  // connected, and before it is dereferenced below.
  StatusRecord has_connection = frame->RequireConnection();
  if (!has_connection.IsEmpty()) return frame->Fail("", has_connection);
  StatusRecord connected = frame->RequireConnected();
  if (!connected.IsEmpty()) return frame->Fail("", connected);
  const ConnectionHandle& connection = *frame->connection();

  // A null or empty catalog takes the current catalog (empty when there is
  // none, refused below); the substituted text stands for the argument.
  std::string catalog_text;
  const SQLCHAR* catalog_checked = catalog;
  SQLSMALLINT catalog_checked_length = catalog_length;
  if (TakesCurrentCatalog(catalog, catalog_length)) {
    catalog_text = ReadCurrentCatalog(connection);
    // Points into the buffer of `catalog_text`, which must not change until validation has
    // returned.
    catalog_checked = reinterpret_cast<const SQLCHAR*>(catalog_text.c_str());
    catalog_checked_length = SQL_NTS;
  } else {
    catalog_text = ReadNameArgument(catalog, catalog_length);
  }
  StatusRecord valid = ValidateColumnParameters(
      catalog_checked, catalog_checked_length, schema, schema_length, table,
      table_length, column_length, catalog_text, *metadata_id);
  if (!valid.IsEmpty()) return frame->Fail("ValidateColumnParameters", valid);
  // Receives the caller's own catalog argument, not the substituted text.
  StatusRecord project = frame->RequireProject(catalog, catalog_length);
  if (!project.IsEmpty()) return frame->Fail("", project);

  std::string schema_text =
      ReadNameArgument(schema, schema_length, kMatchAllPattern);
  std::string table_text =
      ReadNameArgument(table, table_length, kMatchAllPattern);
  std::string column_text =
      ReadNameArgument(column, column_length, kMatchAllPattern);
  const DsnConfiguration settings = connection.GetDsnConfiguration();
  bool schema_is_literal = false;
  // Identifiers are normalised here, before any matching. The default dataset is not consulted in
  // this mode.
  if (*metadata_id == SQL_TRUE) {
    NormalizeIdentifierArgument(schema_text);
    NormalizeIdentifierArgument(table_text);
    NormalizeIdentifierArgument(column_text);
  } else if (schema_text == kMatchAllPattern &&
             settings.FilterTablesOnDefaultDataset &&
             !settings.DefaultDataset.empty()) {
    // Replaces the schema only when it is exactly the match-all pattern; "sales%" is left alone.
    // The flag is needed because a dataset id may hold "_": without it sales_eu would be read as a
    // pattern and also reach salesXeu.
    schema_text = settings.DefaultDataset;
    schema_is_literal = true;
  }

  TableSource source{connection.client, settings.MaxRetries, catalog_text};
  auto tables = FetchTWTablesData(source, schema_text, schema_is_literal,
                                  table_text, *metadata_id);
  if (!tables.ok()) return frame->Fail("FetchTWTablesData", tables);

  // A value of 0 means no limit.
  auto max_rows = frame->statement().GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) return frame->Fail("GetAttribute", max_rows);
  auto schema_columns = CreateResultSetRowSchema();
  if (!schema_columns.ok()) {
    return frame->Fail("CreateResultSetRowSchema", schema_columns);
  }
  ResultSet result;
  result.schema = std::move(*schema_columns);
  for (const auto& read : *tables) {
    // Tested here to avoid building rows for further tables, and again below to cut within a
    // table. With a limit of 5 and tables of 3 and 4 columns, 3 + 2 rows are kept. The limit does
    // not reduce table reads, which are finished by now.
    if (*max_rows != 0 && result.rows.size() >= *max_rows) break;
    auto rows = ProcessTableResults(settings.DefaultStringColumnLength, read,
                                    column_text, *metadata_id);
    if (!rows.ok()) return frame->Fail("ProcessTableResults", rows);
    for (auto& row : *rows) {
      if (*max_rows != 0 && result.rows.size() >= *max_rows) break;
      result.rows.push_back(std::move(row));
    }
  }
  return frame->Finish(std::move(result), ColumnsColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
