// The changes DDL makes to the tables and views of the fake's catalog, kept
// in the same catalog tables and SQLite file as the seeded ones: creating,
// replacing, dropping, renaming and truncating tables, adding and dropping
// columns, and views over service SQL. Each change keeps the table's value
// checks (`value_checks.h`) in step with its schema.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_SCHEMA_STORE_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_SCHEMA_STORE_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// A table or view of the catalog as its entry holds it.
struct StoredTable {
  TableSpec definition;  // type "VIEW" for views
  std::string view_query;
};

class SchemaStore {
 public:
  explicit SchemaStore(FakeCatalog& catalog) : catalog_(catalog) {}

  static std::string SqliteName(std::string const& p, std::string const& d,
                                std::string const& t) {
    return p + "." + d + "." + t;
  }

  std::optional<StoredTable> Find(std::string const& p, std::string const& d,
                                  std::string const& t) const;
  // Adds the table (its entry and its SQLite table, empty).
  void CreateTable(TableSpec const& definition);
  // A view whose rows are `sqlite_sql` (the query in SQLite's text) and
  // whose schema is `fields`; `query` is the service SQL kept.
  void CreateView(std::string const& p, std::string const& d, std::string const& v,
                  std::string const& query, std::string const& sqlite_sql,
                  nlohmann::json const& fields, std::string const& description);
  // Drops a table or view with its rows.
  void Drop(std::string const& p, std::string const& d, std::string const& t);
  void Truncate(std::string const& p, std::string const& d, std::string const& t);
  void Rename(std::string const& p, std::string const& d, std::string const& from,
              std::string const& to);
  void AddColumn(std::string const& p, std::string const& d, std::string const& t,
                 nlohmann::json const& field);
  void DropColumn(std::string const& p, std::string const& d, std::string const& t,
                  std::string const& column);
  void SetDescription(std::string const& p, std::string const& d, std::string const& t,
                      std::string const& description);

 private:
  void WriteSchema(std::string const& p, std::string const& d, std::string const& t,
                   nlohmann::json const& fields,
                   std::vector<std::string> const& primary_key);
  FakeCatalog& catalog_;
};

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_SCHEMA_STORE_H
