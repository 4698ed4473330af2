// The INFORMATION_SCHEMA query behind SQLForeignKeys and the texts appended
// to it.
//
// The foreign-key worker copies `kForeignKeysQueryTemplate`, appends filter
// fragments (each followed by one of the parameter names, bound as a named
// STRING parameter), then `kForeignKeysOrderByClause`. The template is used
// verbatim: it ends in a blank, and every fragment starts with " AND", so no
// filter text ever runs into the template's last condition. Values never go
// into the text; they travel only as bound parameters.
//
// The query yields one row per foreign-key column with the columns
// pk_catalog, pk_dataset, pk_table, pk_column, fk_catalog, fk_dataset,
// fk_table, fk_column, fk_column_ordinal_position, update_rule, delete_rule,
// fk_name, pk_name and deferrability, which map one to one, in order, to the
// SQLForeignKeys result columns.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CATALOG_QUERIES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CATALOG_QUERIES_H_

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// One line, 2037 characters, ending in a single blank.
inline constexpr absl::string_view kForeignKeysQueryTemplate =
    "WITH pk_constraint AS ( SELECT key_column_usage.constraint_catalog as "
    "pk_catalog,key_column_usage.constraint_schema as pk_dataset, "
    "key_column_usage.table_name as pk_table, key_column_usage.column_name as "
    "pk_column, key_column_usage.constraint_name as pk_name, "
    "key_column_usage.ordinal_position as pk_column_ordinal_position FROM "
    "INFORMATION_SCHEMA.KEY_COLUMN_USAGE key_column_usage INNER JOIN "
    "INFORMATION_SCHEMA.TABLE_CONSTRAINTS table_constraints ON  "
    "table_constraints.table_name = key_column_usage.table_name AND "
    "table_constraints.constraint_name = key_column_usage.constraint_name AND "
    "table_constraints.constraint_schema = key_column_usage.constraint_schema "
    "WHERE table_constraints.CONSTRAINT_TYPE = 'PRIMARY KEY' ), pk_references "
    "AS ( SELECT pk_constraint.*, constraints_column_usage.constraint_schema "
    "as fk_constraint_schema, constraints_column_usage.constraint_name as "
    "fk_constraint_name FROM pk_constraint JOIN "
    "INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE constraints_column_usage ON "
    "true AND pk_constraint.pk_table = constraints_column_usage.table_name "
    "AND pk_constraint.pk_column = constraints_column_usage.column_name AND "
    "pk_constraint.pk_dataset = constraints_column_usage.TABLE_SCHEMA ) "
    "SELECT pk_references.pk_catalog, pk_references.pk_dataset, "
    "pk_references.pk_table, pk_references.pk_column, "
    "key_column_usage.table_catalog as fk_catalog, "
    "key_column_usage.table_schema as fk_dataset, key_column_usage.table_name "
    "as fk_table, key_column_usage.column_name as fk_column, "
    "key_column_usage.ordinal_position as fk_column_ordinal_position, "
    "CAST(NULL AS INT64) AS update_rule, CAST(NULL AS INT64) AS delete_rule, "
    "key_column_usage.constraint_name as fk_name, pk_references.pk_name, "
    "CAST(2 AS INT64) AS deferrability FROM "
    "INFORMATION_SCHEMA.KEY_COLUMN_USAGE key_column_usage JOIN pk_references "
    "ON pk_references.fk_constraint_name = key_column_usage.constraint_name "
    "AND pk_references.fk_constraint_schema = "
    "key_column_usage.constraint_schema AND "
    "pk_references.pk_column_ordinal_position = "
    "key_column_usage.POSITION_IN_UNIQUE_CONSTRAINT ";

// Appended after the filters (56 characters).
inline constexpr absl::string_view kForeignKeysOrderByClause =
    "ORDER BY pk_table, pk_column_ordinal_position, pk_column";

// Names of the query parameters, written after "@" in the filters.
inline constexpr absl::string_view kCatalogNameParameter = "catalog_name";
inline constexpr absl::string_view kSchemaNameParameter = "schema_name";
inline constexpr absl::string_view kPkTableNameParameter = "pk_table_name";
inline constexpr absl::string_view kFkTableNameParameter = "fk_table_name";

// Filter fragments; each is followed by a parameter name.
inline constexpr absl::string_view kPkCatalogFilter = " AND pk_catalog = @";
inline constexpr absl::string_view kPkDatasetFilter = " AND pk_dataset = @";
inline constexpr absl::string_view kFkCatalogFilter =
    " AND key_column_usage.table_catalog = @";
inline constexpr absl::string_view kFkDatasetFilter =
    " AND key_column_usage.table_schema = @";
inline constexpr absl::string_view kPkTableFilter =
    " AND pk_references.pk_table LIKE @";
inline constexpr absl::string_view kFkTableFilter =
    " AND key_column_usage.table_name LIKE @";
// A table name without "%" names one table: it is compared with "=", so
// that "_" in a name stays a literal character.
inline constexpr absl::string_view kPkTableEqualsFilter =
    " AND pk_references.pk_table = @";
inline constexpr absl::string_view kFkTableEqualsFilter =
    " AND key_column_usage.table_name = @";

// Suffixes of the constraint names made up by the foreign-key path that
// reads table metadata instead of querying.
inline constexpr absl::string_view kPrimaryKeyConstraintSuffix = ".pk$";
inline constexpr absl::string_view kForeignKeyConstraintSuffix = ".fk$";

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CATALOG_QUERIES_H_
