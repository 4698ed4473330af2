/*
 * Turns a dotted INFORMATION_SCHEMA name into one parenthesised SQLite SELECT that can stand in
 * the name's place in a query. The name is split and checked first, and a failure comes back as a
 * status and message instead of SQL. Routine and parameter views become a filtered SELECT over
 * side tables, read when the query runs. Key views are computed at once: JSON keys are decoded,
 * turned into typed values and written as a UNION ALL of literals, so they are a snapshot.
 */
#include "testing/fake_service/rest/information_schema.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/ascii.h"
#include "absl/strings/str_join.h"
#include "absl/strings/str_split.h"
#include "testing/fake_service/rest/sqlite_statement.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// A value as an SQL literal: NULL, a number, or quoted text.
struct Value {
  enum class Kind { kNull, kInt, kText } kind = Kind::kNull;
  std::int64_t number = 0;
  std::string text;
};
Value Text(std::string t) { return {Value::Kind::kText, 0, std::move(t)}; }
Value Int(std::int64_t n) { return {Value::Kind::kInt, n, {}}; }
Value Null() { return {}; }

// Quotes inside text are doubled, as SQL requires, so it's becomes 'it''s'. Numbers stay unquoted,
// which keeps them integers when a query compares or orders them.
std::string Literal(Value const& v) {
  switch (v.kind) {
    case Value::Kind::kNull:
      return "NULL";
    case Value::Kind::kInt:
      return std::to_string(v.number);
    case Value::Kind::kText:
      break;
  }
  std::string out = "'";
  for (char c : v.text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// "(SELECT NULL AS c1, ... WHERE 0 UNION ALL SELECT v1, ... ...)": the
// first, empty select names the columns, so an empty view still has them.
std::string Rows(std::vector<std::string> const& columns,
                 std::vector<std::vector<Value>> const& rows) {
  // Column names go into the SQL as they are. Each row needs as many values as there are columns,
  // since SQLite rejects a UNION ALL whose sides differ in width. Columns a, b and one row (1,
  // 'x') give (SELECT NULL AS a, NULL AS b WHERE 0 UNION ALL SELECT 1, 'x').
  std::vector<std::string> names;
  for (auto const& c : columns) names.push_back("NULL AS " + c);
  std::string sql = "(SELECT " + absl::StrJoin(names, ", ") + " WHERE 0";
  for (auto const& row : rows) {
    std::vector<std::string> values;
    for (auto const& v : row) values.push_back(Literal(v));
    sql += " UNION ALL SELECT " + absl::StrJoin(values, ", ");
  }
  return sql + ")";
}

// The project and dataset are written in as literals, not bound, because the text ends up inside
// another query that has its own parameters.
std::string RoutinesSql(std::string const& p, std::string const& d) {
  return "(SELECT project_id AS specific_catalog, dataset_id AS "
         "specific_schema, routine_name AS specific_name, project_id AS "
         "routine_catalog, dataset_id AS routine_schema, routine_name AS "
         "routine_name, routine_type AS routine_type, data_type AS data_type, "
         "remarks AS remarks FROM _tw_routines WHERE project_id = " +
         Literal(Text(p)) + " AND dataset_id = " + Literal(Text(d)) +
         " ORDER BY rowid)";
}

// Rows are ordered by rowid, not by ordinal_position, so they come as they were stored.
std::string ParametersSql(std::string const& p, std::string const& d) {
  return "(SELECT project_id AS specific_catalog, dataset_id AS "
         "specific_schema, routine_name AS specific_name, ordinal_position AS "
         "ordinal_position, parameter_mode AS parameter_mode, is_nullable AS "
         "is_nullable, parameter_name AS parameter_name, data_type AS "
         "data_type FROM _tw_parameters WHERE project_id = " +
         Literal(Text(p)) + " AND dataset_id = " + Literal(Text(d)) +
         " ORDER BY rowid)";
}

// The decoded keys of one table. KeyedTables makes sure that foreign_keys is an array, so KeySql
// can index it without a check.
struct KeyedTable {
  std::string table_id;
  std::vector<std::string> primary_key;
  nlohmann::json foreign_keys;
};

std::vector<KeyedTable> KeyedTables(FakeCatalog const& catalog,
                                    std::string const& p, std::string const& d) {
  SqliteStatement s(catalog.db(),
                    "SELECT table_id, primary_key, foreign_keys FROM _tw_tables "
                    "WHERE project_id = ?1 AND dataset_id = ?2 ORDER BY rowid");
  s.Bind(1, p).Bind(2, d);
  std::vector<KeyedTable> tables;
  while (s.Step()) {
    KeyedTable t;
    t.table_id = s.Text(0);
    // The false argument turns off exceptions: bad JSON gives a discarded value that is not an
    // array, and the table then counts as having no primary key.
    auto primary = nlohmann::json::parse(s.Text(1), nullptr, false);
    if (primary.is_array()) {
      for (auto const& c : primary) {
        if (c.is_string()) t.primary_key.push_back(c.get<std::string>());
      }
    }
    t.foreign_keys = nlohmann::json::parse(s.Text(2), nullptr, false);
    // KeySql loops up to size(), which for a JSON object would count its members, so other types
    // become an empty array.
    if (!t.foreign_keys.is_array()) t.foreign_keys = nlohmann::json::array();
    tables.push_back(std::move(t));
  }
  return tables;
}

// An absent key and a non-string value both give an empty string. find() on a JSON value that is
// not an object returns end(), so a null reference is accepted too.
std::string Member(nlohmann::json const& j, char const* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// The primary key of a referenced table anywhere in the catalog.
std::vector<std::string> PrimaryKeyOf(FakeCatalog const& catalog,
                                      nlohmann::json const& ref) {
  SqliteStatement s(catalog.db(),
                    "SELECT primary_key FROM _tw_tables WHERE project_id = ?1 "
                    "AND dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, Member(ref, "projectId")).Bind(2, Member(ref, "datasetId"));
  s.Bind(3, Member(ref, "tableId"));
  std::vector<std::string> key;
  if (!s.Step()) return key;
  auto primary = nlohmann::json::parse(s.Text(0), nullptr, false);
  if (!primary.is_array()) return key;
  for (auto const& c : primary) {
    if (c.is_string()) key.push_back(c.get<std::string>());
  }
  return key;
}

// Tries keyName, then name, then makes a name from the index. Named keys are counted too, so an
// unnamed second key of order_items becomes order_items.fk$2. The three key views pass the same
// index, so their constraint names agree.
std::string ForeignKeyName(KeyedTable const& t, nlohmann::json const& key,
                           std::size_t index) {
  auto name = Member(key, "keyName");
  if (name.empty()) name = Member(key, "name");
  if (name.empty()) name = t.table_id + ".fk$" + std::to_string(index + 1);
  return name;
}

// view must already be in upper case. Values are matched to columns by place, so a change to a row
// must be made in the column list of its branch too.
std::string KeySql(FakeCatalog const& catalog, std::string const& p,
                   std::string const& d, std::string const& view) {
  auto const tables = KeyedTables(catalog, p, d);
  std::vector<std::vector<Value>> rows;
  if (view == "TABLE_CONSTRAINTS") {
    for (auto const& t : tables) {
      if (!t.primary_key.empty()) {
        rows.push_back({Text(p), Text(d), Text(t.table_id + ".pk$"), Text(p),
                        Text(d), Text(t.table_id), Text("PRIMARY KEY"),
                        Text("NO"), Text("NO")});
      }
      for (std::size_t i = 0; i < t.foreign_keys.size(); ++i) {
        rows.push_back({Text(p), Text(d),
                        Text(ForeignKeyName(t, t.foreign_keys[i], i)), Text(p),
                        Text(d), Text(t.table_id), Text("FOREIGN KEY"),
                        Text("NO"), Text("NO")});
      }
    }
    return Rows({"constraint_catalog", "constraint_schema", "constraint_name",
                 "table_catalog", "table_schema", "table_name",
                 "constraint_type", "is_deferrable", "enforced"},
                rows);
  }
  if (view == "KEY_COLUMN_USAGE") {
    for (auto const& t : tables) {
      // Restarts for each table and is incremented before use, so the first key column gets 1.
      std::int64_t position = 0;
      for (auto const& column : t.primary_key) {
        rows.push_back({Text(p), Text(d), Text(t.table_id + ".pk$"), Text(p),
                        Text(d), Text(t.table_id), Text(column),
                        Int(++position), Null()});
      }
      for (std::size_t i = 0; i < t.foreign_keys.size(); ++i) {
        auto const& key = t.foreign_keys[i];
        // value() throws if key is not an object, so the array must hold objects. A missing member
        // gives the default instead.
        auto const referenced_key =
            PrimaryKeyOf(catalog, key.value("referencedTable", nlohmann::json{}));
        auto const references = key.value("columnReferences",
                                           nlohmann::json::array());
        std::int64_t ordinal = 0;
        for (auto const& ref : references) {
          ++ordinal;
          auto const referenced = Member(ref, "referencedColumn");
          // The pair's own ordinal stands if the referenced column is not found in the referenced
          // key. Otherwise its place there wins: with the key (rev, id), a reference to id matches
          // at k = 1 and gives 2.
          Value in_key = Int(ordinal);
          for (std::size_t k = 0; k < referenced_key.size(); ++k) {
            if (referenced_key[k] == referenced) {
              in_key = Int(static_cast<std::int64_t>(k) + 1);
            }
          }
          rows.push_back({Text(p), Text(d),
                          Text(ForeignKeyName(t, key, i)), Text(p), Text(d),
                          Text(t.table_id), Text(Member(ref, "referencingColumn")),
                          Int(ordinal), in_key});
        }
      }
    }
    return Rows({"constraint_catalog", "constraint_schema", "constraint_name",
                 "table_catalog", "table_schema", "table_name", "column_name",
                 "ordinal_position", "position_in_unique_constraint"},
                rows);
  }
  // CONSTRAINT_COLUMN_USAGE
  for (auto const& t : tables) {
    for (std::size_t i = 0; i < t.foreign_keys.size(); ++i) {
      auto const& key = t.foreign_keys[i];
      auto const table = key.value("referencedTable", nlohmann::json{});
      for (auto const& ref :
           key.value("columnReferences", nlohmann::json::array())) {
        // The table columns describe the referenced table, while the constraint columns describe
        // the dataset that owns the key. Primary keys add no rows here.
        rows.push_back({Text(Member(table, "projectId")),
                        Text(Member(table, "datasetId")),
                        Text(Member(table, "tableId")),
                        Text(Member(ref, "referencedColumn")), Text(p), Text(d),
                        Text(ForeignKeyName(t, key, i))});
      }
    }
  }
  return Rows({"table_catalog", "table_schema", "table_name", "column_name",
               "constraint_catalog", "constraint_schema", "constraint_name"},
              rows);
}

}  // namespace

// Status 0 with matched set means that sql is ready. The order of the checks decides which error
// is reported: an unknown view in an unknown dataset gives 404, not 400.
InformationSchemaView ResolveInformationSchema(
    FakeCatalog const& catalog, std::string const& name,
    std::string const& default_project, std::string const& default_dataset) {
  InformationSchemaView out;
  std::vector<std::string> parts = absl::StrSplit(name, '.');
  if (parts.size() < 2 ||
      absl::AsciiStrToUpper(parts[parts.size() - 2]) != "INFORMATION_SCHEMA") {
    return out;
  }
  out.matched = true;
  auto const view = absl::AsciiStrToUpper(parts.back());
  out.project_id = default_project;
  out.dataset_id = default_dataset;
  if (parts.size() >= 3) out.dataset_id = parts[parts.size() - 3];
  if (parts.size() >= 4) {
    // example.com:corp.sales.INFORMATION_SCHEMA.ROUTINES splits into five parts. The last three
    // are left out, and joining the other two restores example.com:corp.
    out.project_id = absl::StrJoin(parts.begin(), parts.end() - 3, ".");
  }
  if (out.dataset_id.empty() || out.project_id.empty()) {
    out.status = 400;
    out.message = "Table \"" + name +
                  "\" must be qualified with a dataset (e.g. "
                  "dataset.INFORMATION_SCHEMA.VIEW).";
    return out;
  }
  // A project or dataset given a persistent answer gives it to its views.
  for (auto const& path :
       {out.project_id, out.project_id + "/" + out.dataset_id}) {
    // The project is tried first, so its status wins if both have one. Asking before HasDataset
    // lets a stored status take the place of the 404 for a missing dataset.
    if (auto const status = catalog.ObjectStatus(path)) {
      out.status = *status;
      out.message = "Object status " + std::to_string(*status) + " (" + path + ")";
      return out;
    }
  }
  if (!catalog.HasDataset(out.project_id, out.dataset_id)) {
    out.status = 404;
    out.message = "Not found: Dataset " + out.project_id + ":" + out.dataset_id;
    return out;
  }
  if (view == "ROUTINES") {
    out.sql = RoutinesSql(out.project_id, out.dataset_id);
  } else if (view == "PARAMETERS") {
    out.sql = ParametersSql(out.project_id, out.dataset_id);
  } else if (view == "KEY_COLUMN_USAGE" || view == "TABLE_CONSTRAINTS" ||
             view == "CONSTRAINT_COLUMN_USAGE") {
    out.sql = KeySql(catalog, out.project_id, out.dataset_id, view);
  } else {
    out.status = 400;
    out.message = "Unrecognized INFORMATION_SCHEMA view: " + parts.back();
  }
  return out;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
