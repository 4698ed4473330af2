/*
 * Keeps two records of a table or view in step: the SQLite object named by `SqliteName`, and the
 * row of `_tw_tables` with its type, schema, keys, view query and description. Column changes read
 * that row through `Find`, alter the SQLite table, then store the new schema through
 * `WriteSchema`. Value-check triggers are dropped before a table is altered and made again
 * afterwards. The steps are separate statements with no transaction opened here, so their order
 * matters.
 */
#include "testing/fake_service/rest/schema_store.h"

#include "testing/fake_service/rest/sqlite_statement.h"
#include "testing/fake_service/rest/value_checks.h"

namespace korvel {
namespace cloud {
namespace fake_service {

std::optional<StoredTable> SchemaStore::Find(std::string const& p, std::string const& d,
                                             std::string const& t) const {
  SqliteStatement s(catalog_.db(),
                    "SELECT type, schema, primary_key, foreign_keys, view_query, "
                    "description FROM _tw_tables WHERE project_id = ?1 AND "
                    "dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, p).Bind(2, d).Bind(3, t);
  if (!s.Step()) return std::nullopt;
  StoredTable out;
  out.definition.project_id = p;
  out.definition.dataset_id = d;
  out.definition.table_id = t;
  out.definition.type = s.Text(0);
  // With exceptions off, text that is not JSON parses to a discarded value. That is not an array,
  // so it becomes an empty list and the lookup still succeeds.
  out.definition.fields = nlohmann::json::parse(s.Text(1), nullptr, false);
  if (!out.definition.fields.is_array()) out.definition.fields = nlohmann::json::array();
  auto const primary = nlohmann::json::parse(s.Text(2), nullptr, false);
  if (primary.is_array()) {
    for (auto const& c : primary) {
      if (c.is_string()) out.definition.primary_key.push_back(c.get<std::string>());
    }
  }
  out.definition.foreign_keys = nlohmann::json::parse(s.Text(3), nullptr, false);
  if (!out.definition.foreign_keys.is_array()) out.definition.foreign_keys = nlohmann::json::array();
  out.view_query = s.Text(4);
  out.definition.description = s.Text(5);
  return out;
}

void SchemaStore::CreateTable(TableSpec const& definition) { catalog_.AddTable(definition); }

void SchemaStore::CreateView(std::string const& p, std::string const& d,
                             std::string const& v, std::string const& query,
                             std::string const& sqlite_sql, nlohmann::json const& fields,
                             std::string const& description) {
  auto const name = SqliteName(p, d, v);
  catalog_.Exec("CREATE VIEW " + FakeCatalog::Quote(name) + " AS " + sqlite_sql);
  // The values go in by position, with no column list, so their order must match the columns of
  // `_tw_tables`. The two '[]' are the keys, which a view does not have.
  SqliteStatement s(catalog_.db(),
                    "INSERT OR REPLACE INTO _tw_tables VALUES(?1, ?2, ?3, ?4, "
                    "'VIEW', ?5, '[]', '[]', ?6, ?7)");
  s.Bind(1, p).Bind(2, d).Bind(3, v).Bind(4, name);
  s.Bind(5, fields.dump()).Bind(6, query).Bind(7, description);
  s.Step();
}

void SchemaStore::Drop(std::string const& p, std::string const& d, std::string const& t) {
  // The entry's type picks the statement, since SQLite refuses DROP TABLE on a view and DROP VIEW
  // on a table. A name without an entry is left alone. SQLite drops a table's triggers along with
  // it, so they need no step here.
  auto const found = Find(p, d, t);
  if (!found) return;
  auto const name = FakeCatalog::Quote(SqliteName(p, d, t));
  catalog_.Exec(found->definition.type == "VIEW" ? "DROP VIEW IF EXISTS " + name
                                           : "DROP TABLE IF EXISTS " + name);
  SqliteStatement s(catalog_.db(),
                    "DELETE FROM _tw_tables WHERE project_id = ?1 AND dataset_id = ?2 "
                    "AND table_id = ?3");
  s.Bind(1, p).Bind(2, d).Bind(3, t).Step();
}

void SchemaStore::Truncate(std::string const& p, std::string const& d,
                           std::string const& t) {
  // Removes rows only: the entry, columns and triggers stay. There is no lookup first, so the
  // table has to exist.
  catalog_.Exec("DELETE FROM " + FakeCatalog::Quote(SqliteName(p, d, t)));
}

void SchemaStore::Rename(std::string const& p, std::string const& d,
                         std::string const& from, std::string const& to) {
  auto const old_name = SqliteName(p, d, from);
  auto const new_name = SqliteName(p, d, to);
  // Read before the UPDATE below, which moves the entry to the name `to`.
  auto const found = Find(p, d, from);
  // SQLite carries triggers along with a renamed table under their old trigger names, so they are
  // dropped by the old table name first and built for the new one at the end.
  catalog_.Exec(DropValueCheckTriggersSql(old_name));
  catalog_.Exec("ALTER TABLE " + FakeCatalog::Quote(old_name) + " RENAME TO " +
                FakeCatalog::Quote(new_name));
  SqliteStatement s(catalog_.db(),
                    "UPDATE _tw_tables SET table_id = ?4, sqlite_name = ?5 WHERE "
                    "project_id = ?1 AND dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, p).Bind(2, d).Bind(3, from).Bind(4, to).Bind(5, new_name).Step();
  if (found) catalog_.Exec(ValueCheckTriggersSql(new_name, found->definition.fields));
}

// Replaces the entry's schema and primary key, then runs the trigger SQL for the new fields.
// `AddColumn` and `DropColumn` have dropped the old triggers and altered the table by then, so the
// new triggers match its columns.
void SchemaStore::WriteSchema(std::string const& p, std::string const& d,
                              std::string const& t, nlohmann::json const& fields,
                              std::vector<std::string> const& primary_key) {
  SqliteStatement s(catalog_.db(),
                    "UPDATE _tw_tables SET schema = ?4, primary_key = ?5 WHERE "
                    "project_id = ?1 AND dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, p).Bind(2, d).Bind(3, t).Bind(4, fields.dump());
  s.Bind(5, nlohmann::json(primary_key).dump()).Step();
  catalog_.Exec(ValueCheckTriggersSql(SqliteName(p, d, t), fields));
}

void SchemaStore::AddColumn(std::string const& p, std::string const& d,
                            std::string const& t, nlohmann::json const& field) {
  auto found = Find(p, d, t);
  if (!found) return;
  auto const name = SqliteName(p, d, t);
  catalog_.Exec(DropValueCheckTriggersSql(name));
  catalog_.Exec("ALTER TABLE " + FakeCatalog::Quote(name) + " ADD COLUMN " +
                FakeCatalog::Quote(field.at("name").get<std::string>()) + " " +
                FakeCatalog::DeclaredType(field));
  // SQLite adds a column after the existing ones, so appending the field keeps the schema in the
  // table's column order.
  found->definition.fields.push_back(field);
  WriteSchema(p, d, t, found->definition.fields, found->definition.primary_key);
}

void SchemaStore::DropColumn(std::string const& p, std::string const& d,
                             std::string const& t, std::string const& column) {
  auto found = Find(p, d, t);
  if (!found) return;
  auto const name = SqliteName(p, d, t);
  // Must come before the ALTER: SQLite refuses to drop a column that a trigger still uses.
  catalog_.Exec(DropValueCheckTriggersSql(name));
  catalog_.Exec("ALTER TABLE " + FakeCatalog::Quote(name) + " DROP COLUMN " +
                FakeCatalog::Quote(column));
  auto fields = nlohmann::json::array();
  for (auto const& f : found->definition.fields) {
    if (f.value("name", std::string()) != column) fields.push_back(f);
  }
  std::vector<std::string> key;
  // The column leaves the primary key as well: with key [a, b], dropping b stores [a].
  for (auto const& k : found->definition.primary_key) {
    if (k != column) key.push_back(k);
  }
  WriteSchema(p, d, t, fields, key);
}

void SchemaStore::SetDescription(std::string const& p, std::string const& d,
                                 std::string const& t, std::string const& description) {
  // Touches the entry only. For an unknown table the UPDATE matches no row and nothing changes.
  SqliteStatement s(catalog_.db(),
                    "UPDATE _tw_tables SET description = ?4 WHERE project_id = ?1 AND "
                    "dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, p).Bind(2, d).Bind(3, t).Bind(4, description).Step();
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
