// SQLTables: the catalog list, the schema list, the table types or the
// matching tables, chosen from the arguments as the application gave them.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_listing.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// ValidateTableParameters covers catalog, schema and table but is not given the table type length,
// so that one is checked here afterwards.
StatusRecord ValidateInputParameters(SQLCHAR* catalog,
                                     SQLSMALLINT catalog_length,
                                     SQLCHAR* schema, SQLSMALLINT schema_length,
                                     SQLCHAR* table, SQLSMALLINT table_length,
                                     SQLSMALLINT table_type_length,
                                     SQLULEN metadata_id) {
  StatusRecord checked =
      ValidateTableParameters(catalog, catalog_length, schema, schema_length,
                              table, table_length, metadata_id);
  if (!checked.IsEmpty()) {
    TW_LOG(ERROR) << "ValidateInputParameters::ValidateTableParameters:: "
                  << checked.message;
    return checked;
  }
  // SQL_NTS is itself negative and has to be let through; another negative length, such as -1,
  // gives HY090.
  if (table_type_length < 0 && table_type_length != SQL_NTS) {
    TW_LOG(ERROR) << "ValidateInputParameters:: Invalid buffer length - table "
                     "type length is invalid.";
    return StatusRecord("HY090",
                        "Invalid buffer length - table type length is invalid");
  }
  return StatusRecord();
}

}  // namespace

// Arguments are validated before the connection is looked at, so a bad length is reported even on
// a statement whose connection is broken. After that the texts are read, one of four listings is
// chosen, and its rows go to the frame.
SQLRETURN SQLTablesInternal(SQLHSTMT statement_handle, SQLCHAR* catalog,
                            SQLSMALLINT catalog_length, SQLCHAR* schema,
                            SQLSMALLINT schema_length, SQLCHAR* table,
                            SQLSMALLINT table_length, SQLCHAR* table_type,
                            SQLSMALLINT table_type_length) {
  SQLRETURN invalid = SQL_INVALID_HANDLE;
  auto frame =
      CatalogFrame::Begin(statement_handle, "SQLTables", true, &invalid);
  if (!frame) return invalid;
  auto metadata_id = frame->MetadataId();
  if (!metadata_id.ok()) return frame->Fail("GetAttribute", metadata_id);
  StatusRecord valid = ValidateInputParameters(
      catalog, catalog_length, schema, schema_length, table, table_length,
      table_type_length, *metadata_id);
  if (!valid.IsEmpty()) return frame->Fail("ValidateInputParameters", valid);
  StatusRecord has_connection = frame->RequireConnection();
  if (!has_connection.IsEmpty()) return frame->Fail("", has_connection);
  ConnectionHandle& connection = *frame->connection();

  const std::string catalog_text =
      frame->CatalogArgument(catalog, catalog_length);
  // The three special listings are chosen from the catalog as passed: a
  // given empty text (SQL_NTS or length 0) asks for the schema list or the
  // table types even when the connection has a current catalog; only a
  // null catalog stands for the current one there too.
  const std::string catalog_as_passed =
      catalog == nullptr ? catalog_text
                         : ReadNameArgument(catalog, catalog_length);
  // These three texts are read with the match-all pattern as an extra argument, which the catalog
  // read above does not use. The choice of listing depends on telling an empty text from that
  // pattern.
  std::string schema_text =
      ReadNameArgument(schema, schema_length, kMatchAllPattern);
  const std::string table_text =
      ReadNameArgument(table, table_length, kMatchAllPattern);
  const std::string type_text =
      ReadNameArgument(table_type, table_type_length, kMatchAllPattern);
  const DsnConfiguration settings = connection.GetDsnConfiguration();
  // Holds only if the schema is the match-all pattern, the filter setting is on and a default
  // dataset is configured. A schema named by the application is thus left alone, and so is every
  // call with the metadata-id attribute set to SQL_TRUE.
  const bool default_dataset_only = *metadata_id != SQL_TRUE &&
                                    schema_text == kMatchAllPattern &&
                                    settings.FilterTablesOnDefaultDataset &&
                                    !settings.DefaultDataset.empty();

  StatusRecord connected = frame->RequireConnected();
  if (!connected.IsEmpty()) return frame->Fail("", connected);
  CatalogClient client = connection.client;
  // This comes ahead of the choice of listing, so even the table types, which are built without
  // the client, need one.
  if (!client) {
    return frame->Fail(
        "", StatusRecord("HY000", "Error establishing Datasource connection"));
  }

  // The listing is chosen from the arguments as given; the default-dataset
  // rule then narrows the schema list or substitutes the table list's
  // schema.
  const std::string default_pattern =
      default_dataset_only ? EscapeSearchPattern(settings.DefaultDataset)
                           : std::string(kMatchAllPattern);
  // Each branch below either assigns this or returns, so the check after them covers all four
  // listings.
  odbc_internal::StatusRecordOr<ResultSet> result;
  // Match-all catalog with empty schema and table asks for the project list. The table type is not
  // consulted.
  if (*metadata_id != SQL_TRUE && catalog_as_passed == kMatchAllPattern &&
      schema_text.empty() && table_text.empty()) {
    result = GetResultSetForProjects(client, SQL_FALSE,
                                     settings.AdditionalProjects,
                                     settings.AllowedProjects);
  } else if (*metadata_id != SQL_TRUE && catalog_as_passed.empty() &&
             schema_text == kMatchAllPattern && table_text.empty()) {
    // Empty catalog and table with a match-all schema asks for the schema list. It spans the
    // projects, since the match-all pattern is passed for them, and default_pattern narrows it to
    // one dataset when the default-dataset rule applies.
    result = GetResultSetForDatasets(
        client, SQL_FALSE, kMatchAllPattern, settings.AdditionalProjects,
        settings.AllowedProjects, CatalogWindowLimit(), default_pattern);
  } else if (*metadata_id != SQL_TRUE && catalog_as_passed.empty() &&
             schema_text.empty() && table_text.empty() &&
             type_text == kMatchAllPattern) {
    // Reached only when catalog, schema and table are all empty and the type is the match-all
    // pattern. With a type such as "TABLE" the same three empty texts fall through to the table
    // listing.
    result = BuildTableTypesResultSet();
  } else {
    // Beyond the project, schema and table-type lists the listing reads
    // one project's tables: one must be named.
    StatusRecord project = frame->RequireProject(catalog, catalog_length);
    if (!project.IsEmpty()) return frame->Fail("", project);
    // The replacement waits until here because the branches above compare schema_text with the
    // match-all pattern, and an earlier change would hide a request for the schema list. The name
    // was escaped because it is now used as a pattern: in "my_data" a bare underscore would match
    // any single character.
    if (default_dataset_only) schema_text = default_pattern;
    CatalogListingSettings listing;
    listing.additional_projects = settings.AdditionalProjects;
    listing.allowed_projects = settings.AllowedProjects;
    listing.max_retries = settings.MaxRetries;
    // With the metadata-id attribute at SQL_TRUE the three special listings are skipped and each
    // call ends up here. The attribute is passed along with the texts.
    result = GetResultSetForTables(client, listing, catalog_text, schema_text,
                                   table_text, type_text, *metadata_id,
                                   CatalogWindowLimit());
  }
  if (!result.ok()) return frame->Fail("ResultSet", result);
  return frame->Finish(std::move(*result), TablesColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
