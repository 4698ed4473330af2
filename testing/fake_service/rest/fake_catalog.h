// The fake service's catalog and data in one SQLite database: projects,
// datasets and tables (with their service schemas, keys and views) in
// catalog tables, and each table's rows in a SQLite table named after the
// table's full id "project.dataset.table".
//
// Columns are declared INTEGER, REAL, BLOB or TEXT by service type, so that
// SQLite keeps values as written (a STRING column holding '007' stays
// '007'); the service types live in the catalog. REPEATED and RECORD
// columns hold JSON text. Not thread-safe: the owner serialises calls.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_CATALOG_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_CATALOG_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "testing/fake_service/rest/sql_dialect.h"

namespace korvel {
namespace cloud {
namespace fake_service {

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TableSpec {
  std::string project_id;
  std::string dataset_id;
  std::string table_id;
  // The schema's "fields" array: {"name", "type", "mode", "fields", ...}.
  nlohmann::json fields = nlohmann::json::array();
  // Column names of the primary key, and foreign keys in the service's
  // form ({"name", "referencedTable", "columnReferences"}).
  std::vector<std::string> primary_key;
  // The type the listings and table reads report: TABLE, EXTERNAL,
  // MATERIALIZED_VIEW, SNAPSHOT, CLONE (views come from `AddView`).
  std::string type = "TABLE";
  nlohmann::json foreign_keys = nlohmann::json::array();
  std::string description;
};

// One parameter of a routine; an empty mode is stored as NULL.
struct RoutineParameterSpec {
  std::string name;
  std::string mode;  // "IN", "OUT", "INOUT" or empty
  std::string data_type;
  bool nullable = true;
};

// A routine of a dataset, listed by its INFORMATION_SCHEMA views. A
// FUNCTION with a return type gets the return row (ordinal 0, NULL mode
// and name) before its parameters, which are numbered from 1.
struct RoutineSpec {
  std::string project_id;
  std::string dataset_id;
  std::string routine_name;
  std::string routine_type;  // "PROCEDURE", "FUNCTION", "TABLE FUNCTION"
  std::string data_type;     // the return type; empty for none
  std::string remarks;
  std::vector<RoutineParameterSpec> parameters;
};

// Not for calls from several threads at once: its connection takes no
// lock of its own.
class FakeCatalog {
 public:
  // Opens (or creates) the database file and the catalog tables.
  explicit FakeCatalog(std::string path);
  ~FakeCatalog();
  FakeCatalog(FakeCatalog const&) = delete;
  FakeCatalog& operator=(FakeCatalog const&) = delete;

  sqlite3* db() const { return db_; }
  std::string const& path() const { return path_; }

  // Runs statements without results; throws SqliteError.
  void Exec(std::string const& sql) const;

  void AddProject(std::string const& project_id,
                  std::string const& friendly_name);
  void AddDataset(std::string const& project_id, std::string const& dataset_id,
                  std::string const& location, std::string const& description);
  // Creates the SQLite table (replacing nothing: an existing table is kept,
  // with its rows), its catalog entry and the checks of the values written
  // to it (`value_checks.h`).
  void AddTable(TableSpec const& recipe);
  // A view over `query` (service SQL, back-quoted names resolved in the
  // view's project and dataset); its schema comes from the query's columns.
  void AddView(std::string const& project_id, std::string const& dataset_id,
               std::string const& view_id, std::string const& query);

  // The status every call addressing an object answers: `path` is
  // "project", "project/dataset" or "project/dataset/table"; none clears.
  void SetObjectStatus(std::string const& path, std::optional<int> status);
  std::optional<int> ObjectStatus(std::string const& path) const;
  // Adds (or replaces) a routine and its parameter rows.
  void AddRoutine(RoutineSpec const& routine);

  bool HasProject(std::string const& project_id) const;
  bool HasDataset(std::string const& project_id,
                  std::string const& dataset_id) const;
  bool HasTable(std::string const& full_id) const;

  // Projects, datasets and tables list in creation order.
  std::vector<std::string> Projects() const;
  // The state a project gives a platform service ("ENABLED", "DISABLED",
  // ...), when the data names one.
  void SetServiceState(std::string const& project_id,
                       std::string const& service, std::string const& state);
  std::optional<std::string> ServiceState(std::string const& project_id,
                                          std::string const& service) const;
  nlohmann::json ProjectJson(std::string const& project_id) const;
  std::vector<std::string> Datasets(std::string const& project_id) const;
  // The dataset resource; nullopt when unknown.
  std::optional<nlohmann::json> DatasetJson(std::string const& project_id,
                                            std::string const& dataset_id) const;
  std::vector<std::string> Tables(std::string const& project_id,
                                  std::string const& dataset_id) const;
  // The table resource (schema, keys, numRows as text for tables, view
  // query for views); nullopt when unknown.
  std::optional<nlohmann::json> TableJson(std::string const& project_id,
                                          std::string const& dataset_id,
                                          std::string const& table_id) const;
  // The list entry of a table.
  nlohmann::json TableListEntry(std::string const& project_id,
                                std::string const& dataset_id,
                                std::string const& table_id) const;

  // The schema entry of column `column` of the SQLite table `sqlite_table`
  // (a full id); nullopt when either is not in the catalog.
  std::optional<nlohmann::json> ColumnField(std::string const& sqlite_table,
                                            std::string const& column) const;

  // `table` resolved against a project and dataset: "p.d.t", "d.t" in
  // `project_id`, or "t" in `dataset_id` of `project_id`.
  static std::string FullId(std::string const& name,
                            std::string const& project_id,
                            std::string const& dataset_id);
  // The text SQLite needs for a back-quoted name in a statement.
  std::string ResolveName(std::string const& name,
                          std::string const& project_id,
                          std::string const& dataset_id,
                          std::vector<std::string>* referenced) const;

  // The service schema of a prepared statement's result columns: origin
  // column's catalog entry, else the type the text shows (a CAST, a
  // literal, an aggregate over a column of `referenced`), else
  // `storage_types` (by position, empty when unknown), else STRING.
  nlohmann::json ResultFields(
      sqlite3_stmt* stmt, std::string const& service_sql,
      std::vector<std::string> const& storage_types,
      std::vector<std::string> const& referenced = {},
      MarkerTypeFn marker_type = nullptr) const;
  // The service type (INT64, FLOAT64, BOOL, ...) of scalar column `name`
  // of the first of `tables` that has it; "" when none does.
  std::string ColumnType(std::vector<std::string> const& tables,
                         std::string const& name) const;

  // Service type names as the schemas write them (INTEGER, FLOAT, BOOLEAN,
  // RECORD), applied to a "fields" array and its subfields.
  static nlohmann::json SchemaNames(nlohmann::json fields);
  // The SQLite column type declared for a service type and mode.
  static std::string DeclaredType(nlohmann::json const& field);
  static std::string Quote(std::string const& identifier);

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_CATALOG_H
