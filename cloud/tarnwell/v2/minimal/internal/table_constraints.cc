/*
 * Converts a table's key constraints to and from JSON and prints them. The conversions nest: the
 * constraints use those of the primary and foreign keys, and a foreign key uses those of its
 * column pairs. The two smallest records have no debug printer, so their owners print them.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_constraints.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

void to_json(nlohmann::json& j, PrimaryKey const& k) {
  j = nlohmann::json{{"columns", k.columns}};
}

void from_json(nlohmann::json const& j, PrimaryKey& k) {
  // A JSON null leaves `columns` as it was; without this return, value() would throw on it.
  if (j.is_null()) return;
  k.columns = j.value("columns", std::vector<std::string>());
}

void to_json(nlohmann::json& j, ColumnReference const& c) {
  j = nlohmann::json{{"referencingColumn", c.referencing_column},
                     {"referencedColumn", c.referenced_column}};
}

void from_json(nlohmann::json const& j, ColumnReference& c) {
  JsonGetString(c.referencing_column, j, "referencingColumn");
  JsonGetString(c.referenced_column, j, "referencedColumn");
}

std::string ForeignKey::DebugString(absl::string_view name,
                                    TracingOptions const& options,
                                    int indent) const {
  DebugFormatter f(name, options, indent);
  f.Field("key_name", key_name).SubMessage("referenced_table", referenced_table);
  // Repeats a block named "column_references" for each pair, in vector order. Two pairs give two
  // blocks, and an empty vector gives none.
  for (auto const& c : column_references) {
    f.Append(DebugFormatter("column_references", options, f.indent())
                 .Field("referencing_column", c.referencing_column)
                 .Field("referenced_column", c.referenced_column)
                 .Build());
  }
  return f.Build();
}

void to_json(nlohmann::json& j, ForeignKey const& k) {
  j = nlohmann::json{{"keyName", k.key_name},
                     {"referencedTable", k.referenced_table},
                     {"columnReferences", JsonArrayOf(k.column_references)}};
}

void from_json(nlohmann::json const& j, ForeignKey& k) {
  JsonGetString(k.key_name, j, "keyName");
  JsonGetRecord(k.referenced_table, j, "referencedTable");
  JsonGetVector(k.column_references, j, "columnReferences");
}

std::string TableConstraints::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  DebugFormatter f(name, options, indent);
  // Added unconditionally, so a table without a primary key still shows a "primary_key" block.
  // f.indent() nests it at the depth of the other fields.
  f.Append(DebugFormatter("primary_key", options, f.indent())
               .FieldVector("columns", primary_key.columns)
               .Build());
  DebugRecords(f, "foreign_keys", foreign_keys);
  return f.Build();
}

void to_json(nlohmann::json& j, TableConstraints const& c) {
  j = nlohmann::json{{"primaryKey", c.primary_key},
                     {"foreignKeys", JsonArrayOf(c.foreign_keys)}};
}

// The primary key is a single record and the foreign keys a list, hence the two different helpers;
// the keys match those to_json writes.
void from_json(nlohmann::json const& j, TableConstraints& c) {
  JsonGetRecord(c.primary_key, j, "primaryKey");
  JsonGetVector(c.foreign_keys, j, "foreignKeys");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
