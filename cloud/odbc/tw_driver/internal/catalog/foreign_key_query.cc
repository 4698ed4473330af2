/*
 * Builds the foreign-key query and its parameter map in step: each filter fragment is followed in
 * the text by a parameter name, and the same name keys the value in the map. The second function
 * decides from the two table names whether table metadata can answer instead. Both rest on the
 * same test for "%".
 */
#include "cloud/odbc/tw_driver/internal/catalog/foreign_key_query.h"

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_queries.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

bool IsPattern(absl::string_view name) { return absl::StrContains(name, '%'); }

}  // namespace

ForeignKeysQuery BuildForeignKeysQuery(absl::string_view catalog,
                                       absl::string_view schema,
                                       absl::string_view pk_table,
                                       absl::string_view fk_table) {
  ForeignKeysQuery query;
  // Catalog and schema each appear twice in the text, for the primary and the foreign side, yet
  // need one map entry because the parameters are named.
  query.text = absl::StrCat(kForeignKeysQueryTemplate, kPkCatalogFilter,
                            kCatalogNameParameter, kPkDatasetFilter,
                            kSchemaNameParameter, kFkCatalogFilter,
                            kCatalogNameParameter, kFkDatasetFilter,
                            kSchemaNameParameter);
  query.parameters[std::string(kCatalogNameParameter)] = std::string(catalog);
  query.parameters[std::string(kSchemaNameParameter)] = std::string(schema);
  // An empty name adds neither filter nor parameter, so the text never mentions a parameter
  // without a value.
  if (!pk_table.empty()) {
    absl::StrAppend(&query.text,
                    IsPattern(pk_table) ? kPkTableFilter : kPkTableEqualsFilter,
                    kPkTableNameParameter);
    query.parameters[std::string(kPkTableNameParameter)] =
        std::string(pk_table);
  }
  if (!fk_table.empty()) {
    absl::StrAppend(&query.text,
                    IsPattern(fk_table) ? kFkTableFilter : kFkTableEqualsFilter,
                    kFkTableNameParameter);
    query.parameters[std::string(kFkTableNameParameter)] =
        std::string(fk_table);
  }
  // Must come last, since the optional filters extend the WHERE clause.
  absl::StrAppend(&query.text, " ", kForeignKeysOrderByClause);
  return query;
}

bool UsesForeignKeyTableMetadata(absl::string_view pk_table,
                                 absl::string_view fk_table) {
  // An empty `pk_table` passes, as it holds no "%".
  return !fk_table.empty() && !IsPattern(fk_table) && !IsPattern(pk_table);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
