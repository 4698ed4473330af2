/*
 * Records projects, datasets, tables, views and routines as rows of SQLite bookkeeping tables and
 * builds the service's JSON resources back from them. A table or view also becomes a real SQLite
 * object named by its full dotted id, and that id, kept in `sqlite_name`, ties the catalog row to
 * the data. Statement text finds these objects through `ResolveName`; `ResultFields` goes the
 * other way, from a prepared statement's columns to the stored schemas. The reads and writes share
 * the one connection that the constructor opens and the destructor closes.
 */
#include "testing/fake_service/rest/fake_catalog.h"

#include <utility>

#include "absl/strings/str_split.h"
#include "testing/fake_service/rest/sql_dialect.h"
#include "testing/fake_service/rest/sql_text.h"
#include "testing/fake_service/rest/sqlite_statement.h"
#include "testing/fake_service/rest/value_checks.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// `sqlite_name` holds the unquoted full id, such as p.d.t. `schema`, `primary_key` and
// `foreign_keys` hold JSON text that the readers parse, so writers must store '[]' for an empty
// list and not NULL. The tables keep their implicit rowid, which the listings sort by.
constexpr char kCatalogSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS _tw_projects(
  project_id TEXT PRIMARY KEY, friendly_name TEXT);
CREATE TABLE IF NOT EXISTS _tw_datasets(
  project_id TEXT, dataset_id TEXT, location TEXT, description TEXT,
  PRIMARY KEY(project_id, dataset_id));
CREATE TABLE IF NOT EXISTS _tw_tables(
  project_id TEXT, dataset_id TEXT, table_id TEXT, sqlite_name TEXT UNIQUE,
  type TEXT, schema TEXT, primary_key TEXT, foreign_keys TEXT,
  view_query TEXT, description TEXT,
  PRIMARY KEY(project_id, dataset_id, table_id));
CREATE TABLE IF NOT EXISTS _tw_object_status(
  path TEXT PRIMARY KEY, status INTEGER);
CREATE TABLE IF NOT EXISTS _tw_service_states(
  project_id TEXT, service TEXT, state TEXT,
  PRIMARY KEY(project_id, service));
CREATE TABLE IF NOT EXISTS _tw_routines(
  project_id TEXT, dataset_id TEXT, routine_name TEXT, routine_type TEXT,
  data_type TEXT, remarks TEXT,
  PRIMARY KEY(project_id, dataset_id, routine_name));
CREATE TABLE IF NOT EXISTS _tw_parameters(
  project_id TEXT, dataset_id TEXT, routine_name TEXT,
  ordinal_position INTEGER, parameter_mode TEXT, is_nullable TEXT,
  parameter_name TEXT, data_type TEXT,
  PRIMARY KEY(project_id, dataset_id, routine_name, ordinal_position));
)sql";

// A fixed instant for every creation and modification time (2024-01-02).
constexpr char kCatalogTime[] = "1704153600000";

// Depends on the id alone, so an object keeps its etag when its contents change.
std::string Etag(std::string const& id) {
  return "etag-" + std::to_string(std::hash<std::string>{}(id) % 1000000007);
}

nlohmann::json TableReference(std::string const& p, std::string const& d,
                              std::string const& t) {
  return {{"projectId", p}, {"datasetId", d}, {"tableId", t}};
}

}  // namespace

// The connection settings come before the catalog tables, and a failed step throws SqliteError, so
// a constructed catalog has an open connection with its tables in place.
FakeCatalog::FakeCatalog(std::string path) : path_(std::move(path)) {
  // No locking inside SQLite: the users of a catalog serialise their calls
  // (the warehouse under its lock), and SQLite's own lock would be taken
  // for every cell read.
  if (sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                          SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // The message text belongs to the connection, so it is copied before the close. `db_` is null
    // when SQLite could not allocate the connection at all.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still leave a handle to release, and the destructor does not run for an
    // object whose constructor throws.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError("cannot open " + path_ + ": " + message);
  }
  // Write-ahead logging: a session's open transaction blocks no reader; a
  // writer waits a while for it instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
  // The journal mode is stored in the database file, unlike the busy timeout and the LIKE setting,
  // which hold for this connection only and must be set on each open.
  Exec("PRAGMA journal_mode=WAL");
  RegisterDialectFunctions(db_);
  // The service's LIKE tells letter case apart; SQLite's does not by default.
  Exec("PRAGMA case_sensitive_like = ON");
  // Safe to repeat on an existing file: IF NOT EXISTS leaves the tables and rows of an earlier run
  // in place.
  Exec(kCatalogSchema);
}

// sqlite3_close refuses to close while prepared statements remain, so statements made on `db()`
// must be finalised before the catalog is destroyed.
FakeCatalog::~FakeCatalog() { sqlite3_close(db_); }

// The text may hold several statements separated by semicolons. SQLite runs them in order and
// stops at the first failure; outside a transaction the earlier ones stay in effect.
void FakeCatalog::Exec(std::string const& sql) const {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // SQLite allocates the error text and the caller must free it, so it is copied into `message`
    // before the free and the throw.
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw SqliteError(message);
  }
}

// Doubles each inner quote, so a"b becomes "a""b". Dots inside the quotes are plain characters:
// "p.d.t" is one table name and not a path through schemas.
std::string FakeCatalog::Quote(std::string const& identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string FakeCatalog::DeclaredType(nlohmann::json const& field) {
  // Tested before the type, because a repeated INT64 holds a JSON array as text and must not get
  // INTEGER affinity.
  if (field.value("mode", std::string()) == "REPEATED") return "TEXT";
  auto const type = field.value("type", std::string());
  if (type == "INT64" || type == "INTEGER" || type == "BOOL" ||
      type == "BOOLEAN") {
    return "INTEGER";
  }
  if (type == "FLOAT64" || type == "FLOAT") return "REAL";
  if (type == "BYTES") return "BLOB";
  // Stored as plain decimal text, compared and sorted by value.
  if (type == "NUMERIC" || type == "BIGNUMERIC") {
    // TEXT keeps the digits as written, and the collation supplies the ordering: plain text
    // comparison would put '10' before '9'.
    return std::string("TEXT COLLATE ") + kNumericCollation;
  }
  // Strings, records and types not named above end here, as does a field without a type.
  return "TEXT";
}

// Works on its own copy, so the caller's schema is unchanged. Both spellings are accepted:
// {"type": "INT64"} becomes {"type": "INTEGER", "mode": "NULLABLE"}, and a field already in schema
// form keeps its type. A value that is not an array, such as null, gives an empty array.
nlohmann::json FakeCatalog::SchemaNames(nlohmann::json fields) {
  if (!fields.is_array()) return nlohmann::json::array();
  for (auto& f : fields) {
    auto type = f.value("type", std::string("STRING"));
    if (type == "INT64") type = "INTEGER";
    if (type == "FLOAT64") type = "FLOAT";
    if (type == "BOOL") type = "BOOLEAN";
    if (type == "STRUCT") type = "RECORD";
    f["type"] = type;
    if (!f.contains("mode")) f["mode"] = "NULLABLE";
    // Subfields of a record need the same names and default modes, at any depth.
    if (f.contains("fields")) f["fields"] = SchemaNames(f["fields"]);
  }
  return fields;
}

// Replacing deletes the old row and inserts a new one with a new rowid, so a project added again
// moves to the end of `Projects`.
void FakeCatalog::AddProject(std::string const& project_id,
                             std::string const& friendly_name) {
  SqliteStatement s(db_,
                    "INSERT OR REPLACE INTO _tw_projects VALUES(?1, ?2)");
  s.Bind(1, project_id).Bind(2, friendly_name).Step();
}

// The project is not looked up: a dataset can be stored before its project, and no project row is
// made for it. Adding it again replaces location and description.
void FakeCatalog::AddDataset(std::string const& project_id,
                             std::string const& dataset_id,
                             std::string const& location,
                             std::string const& description) {
  SqliteStatement s(
      db_, "INSERT OR REPLACE INTO _tw_datasets VALUES(?1, ?2, ?3, ?4)");
  s.Bind(1, project_id).Bind(2, dataset_id).Bind(3, location).Bind(4, description);
  s.Step();
}

// Creates the SQLite table first, then its value checks, which need the table to exist, and last
// the catalog row that makes it visible to `HasTable`. `fields` must not be empty, since SQLite
// rejects a table without columns and `Exec` then throws.
void FakeCatalog::AddTable(TableSpec const& recipe) {
  auto const name = recipe.project_id + "." + recipe.dataset_id + "." + recipe.table_id;
  std::string ddl = "CREATE TABLE IF NOT EXISTS " + Quote(name) + "(";
  bool first = true;
  for (auto const& f : recipe.fields) {
    if (!first) ddl += ", ";
    first = false;
    // For example, a REQUIRED INT64 `id` and a REPEATED STRING `tags` give "id" INTEGER NOT NULL,
    // "tags" TEXT. A field without a name makes `at` throw before any SQL runs.
    ddl += Quote(f.at("name").get<std::string>()) + " " + DeclaredType(f);
    if (f.value("mode", std::string()) == "REQUIRED") ddl += " NOT NULL";
  }
  ddl += ")";
  Exec(ddl);
  Exec(ValueCheckTriggersSql(name, recipe.fields));
  // The parameter numbers do not follow the column order: ?9 fills the fifth column, `type`, and
  // ?5 the sixth, `schema`. The literal NULL is `view_query`, which only views have.
  SqliteStatement s(db_,
                    "INSERT OR REPLACE INTO _tw_tables VALUES(?1, ?2, ?3, ?4, "
                    "?9, ?5, ?6, ?7, NULL, ?8)");
  s.Bind(1, recipe.project_id).Bind(2, recipe.dataset_id).Bind(3, recipe.table_id);
  s.Bind(4, name).Bind(5, recipe.fields.dump()).Bind(9, recipe.type);
  // Wrapping the vector in JSON gives '[]' for no key, which `TableJson` can parse and then leaves
  // out.
  s.Bind(6, nlohmann::json(recipe.primary_key).dump());
  s.Bind(7, recipe.foreign_keys.dump()).Bind(8, recipe.description);
  s.Step();
}

void FakeCatalog::AddView(std::string const& project_id,
                          std::string const& dataset_id,
                          std::string const& view_id,
                          std::string const& query) {
  auto const name = project_id + "." + dataset_id + "." + view_id;
  // The view body must use SQLite names, so each name the rewrite hands over is resolved in the
  // view's own project and dataset. The null argument means that no list of referenced tables is
  // kept.
  auto const sql = RewriteSql(query, [&](std::string const& n) {
    return ResolveName(n, project_id, dataset_id, nullptr);
  });
  Exec("CREATE VIEW IF NOT EXISTS " + Quote(name) + " AS " + sql);
  // Preparing the statement is enough to learn the view's columns, so it is never stepped and no
  // row is read. It must come after the view is created.
  SqliteStatement probe(db_, "SELECT * FROM " + Quote(name));
  // Columns that SQLite traces to a catalogued table keep that table's schema entry. The fixed
  // text stands in for the query, so it offers no casts or literals to type computed columns by.
  auto const fields = ResultFields(probe.get(), "SELECT * FROM x", {});
  // Views share `_tw_tables` with tables, which is why `HasTable` and `Tables` find them too. The
  // query is stored as the service SQL given and not as rewritten, because `TableJson` reports it.
  SqliteStatement s(db_,
                    "INSERT OR REPLACE INTO _tw_tables VALUES(?1, ?2, ?3, ?4, "
                    "'VIEW', ?5, '[]', '[]', ?6, '')");
  s.Bind(1, project_id).Bind(2, dataset_id).Bind(3, view_id).Bind(4, name);
  s.Bind(5, fields.dump()).Bind(6, query);
  s.Step();
}

void FakeCatalog::AddRoutine(RoutineSpec const& routine) {
  SqliteStatement r(db_,
                    "INSERT OR REPLACE INTO _tw_routines VALUES(?1, ?2, ?3, ?4, "
                    "?5, ?6)");
  r.Bind(1, routine.project_id).Bind(2, routine.dataset_id);
  r.Bind(3, routine.routine_name).Bind(4, routine.routine_type);
  // A parameter that is never bound is NULL in SQLite, so a routine without a return type stores
  // NULL and not an empty string.
  if (!routine.data_type.empty()) r.Bind(5, routine.data_type);
  r.Bind(6, routine.remarks).Step();
  // Old parameter rows go first: the plain INSERT below would collide with their primary keys, and
  // a routine redefined with fewer parameters would keep the surplus ones.
  SqliteStatement clear(db_,
                        "DELETE FROM _tw_parameters WHERE project_id = ?1 AND "
                        "dataset_id = ?2 AND routine_name = ?3");
  clear.Bind(1, routine.project_id).Bind(2, routine.dataset_id);
  clear.Bind(3, routine.routine_name).Step();
  SqliteStatement p(db_,
                    "INSERT INTO _tw_parameters VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
                    "?7, ?8)");
  // One prepared statement serves every row. Mode, nullability and name are bound only when set,
  // so storing NULL for the others relies on `Reset` dropping the previous row's bindings as well
  // as rewinding.
  auto add = [&](std::int64_t ordinal, RoutineParameterSpec const& parameter) {
    p.Reset();
    p.Bind(1, routine.project_id).Bind(2, routine.dataset_id);
    p.Bind(3, routine.routine_name).Bind(4, ordinal);
    if (!parameter.mode.empty()) p.Bind(5, parameter.mode);
    if (parameter.nullable) p.Bind(6, std::string("YES"));
    if (!parameter.name.empty()) p.Bind(7, parameter.name);
    p.Bind(8, parameter.data_type).Step();
  };
  // A FUNCTION returning INT64 with two parameters gets ordinals 0, 1 and 2; a PROCEDURE with two
  // gets 1 and 2. A TABLE FUNCTION gets no return row, even with a data type.
  if (routine.routine_type == "FUNCTION" && !routine.data_type.empty()) {
    add(0, RoutineParameterSpec{"", "", routine.data_type, true});
  }
  std::int64_t ordinal = 0;
  for (auto const& parameter : routine.parameters) add(++ordinal, parameter);
}

bool FakeCatalog::HasProject(std::string const& project_id) const {
  SqliteStatement s(db_, "SELECT 1 FROM _tw_projects WHERE project_id = ?1");
  s.Bind(1, project_id);
  // `Step` reports whether a row came back, so the constant 1 in the SELECT only has to exist.
  return s.Step();
}

bool FakeCatalog::HasDataset(std::string const& project_id,
                             std::string const& dataset_id) const {
  SqliteStatement s(db_,
                    "SELECT 1 FROM _tw_datasets WHERE project_id = ?1 AND "
                    "dataset_id = ?2");
  s.Bind(1, project_id).Bind(2, dataset_id);
  return s.Step();
}

// Expects the unquoted full id with its project and dataset, as `FullId` returns it. True for
// views as well as tables.
bool FakeCatalog::HasTable(std::string const& full_id) const {
  SqliteStatement s(db_, "SELECT 1 FROM _tw_tables WHERE sqlite_name = ?1");
  s.Bind(1, full_id);
  return s.Step();
}

void FakeCatalog::SetServiceState(std::string const& project_id,
                                  std::string const& service,
                                  std::string const& state) {
  SqliteStatement s(
      db_, "INSERT OR REPLACE INTO _tw_service_states VALUES(?1, ?2, ?3)");
  s.Bind(1, project_id).Bind(2, service).Bind(3, state).Step();
}

std::optional<std::string> FakeCatalog::ServiceState(
    std::string const& project_id, std::string const& service) const {
  SqliteStatement s(db_,
                    "SELECT state FROM _tw_service_states "
                    "WHERE project_id = ?1 AND service = ?2");
  s.Bind(1, project_id).Bind(2, service);
  // No row means that the data names no state, which callers can tell apart from a state stored as
  // empty text.
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

// The path is not checked against the catalog, so a status can be set for an object that does not
// exist. Clearing removes the row, so `ObjectStatus` then returns nullopt.
void FakeCatalog::SetObjectStatus(std::string const& path,
                                  std::optional<int> status) {
  if (!status) {
    SqliteStatement s(db_, "DELETE FROM _tw_object_status WHERE path = ?1");
    s.Bind(1, path);
    s.Step();
    return;
  }
  SqliteStatement s(db_,
                    "INSERT OR REPLACE INTO _tw_object_status VALUES(?1, ?2)");
  s.Bind(1, path).Bind(2, static_cast<std::int64_t>(*status));
  s.Step();
}

std::optional<int> FakeCatalog::ObjectStatus(std::string const& path) const {
  SqliteStatement s(db_, "SELECT status FROM _tw_object_status WHERE path = ?1");
  s.Bind(1, path);
  if (!s.Step()) return std::nullopt;
  return static_cast<int>(s.Int(0));
}

std::vector<std::string> FakeCatalog::Projects() const {
  SqliteStatement s(db_, "SELECT project_id FROM _tw_projects ORDER BY rowid");
  std::vector<std::string> ids;
  while (s.Step()) ids.push_back(s.Text(0));
  return ids;
}

// An unknown project still gives a resource, with an empty friendly name; `HasProject` tells the
// two cases apart.
nlohmann::json FakeCatalog::ProjectJson(std::string const& project_id) const {
  SqliteStatement s(db_,
                    "SELECT friendly_name FROM _tw_projects WHERE project_id = ?1");
  s.Bind(1, project_id);
  std::string friendly;
  if (s.Step()) friendly = s.Text(0);
  return {{"kind", "tarnwell#project"},
          {"id", project_id},
          {"friendlyName", friendly},
          {"projectReference", {{"projectId", project_id}}}};
}

// An unknown project gives an empty list, the same as a project without datasets.
std::vector<std::string> FakeCatalog::Datasets(
    std::string const& project_id) const {
  SqliteStatement s(db_,
                    "SELECT dataset_id FROM _tw_datasets WHERE project_id = ?1 "
                    "ORDER BY rowid");
  s.Bind(1, project_id);
  std::vector<std::string> ids;
  while (s.Step()) ids.push_back(s.Text(0));
  return ids;
}

std::optional<nlohmann::json> FakeCatalog::DatasetJson(
    std::string const& project_id, std::string const& dataset_id) const {
  SqliteStatement s(db_,
                    "SELECT location, description FROM _tw_datasets WHERE "
                    "project_id = ?1 AND dataset_id = ?2");
  s.Bind(1, project_id).Bind(2, dataset_id);
  if (!s.Step()) return std::nullopt;
  // The service's ids put a colon after the project, as in p:d, while the SQLite names use dots
  // throughout.
  auto const id = project_id + ":" + dataset_id;
  return nlohmann::json{
      {"kind", "tarnwell#dataset"},
      {"etag", Etag(id)},
      {"id", id},
      {"selfLink", "/tarnwell/v2/projects/" + project_id + "/datasets/" + dataset_id},
      {"datasetReference", {{"projectId", project_id}, {"datasetId", dataset_id}}},
      {"location", s.Text(0)},
      {"description", s.Text(1)},
      {"creationTime", kCatalogTime},
      {"lastModifiedTime", kCatalogTime}};
}

std::vector<std::string> FakeCatalog::Tables(
    std::string const& project_id, std::string const& dataset_id) const {
  SqliteStatement s(db_,
                    "SELECT table_id FROM _tw_tables WHERE project_id = ?1 AND "
                    "dataset_id = ?2 ORDER BY rowid");
  s.Bind(1, project_id).Bind(2, dataset_id);
  std::vector<std::string> ids;
  while (s.Step()) ids.push_back(s.Text(0));
  return ids;
}

// Builds the resource from the stored row, except for the row count, which is read from the data
// at each call.
std::optional<nlohmann::json> FakeCatalog::TableJson(
    std::string const& project_id, std::string const& dataset_id,
    std::string const& table_id) const {
  SqliteStatement s(db_,
                    "SELECT type, schema, primary_key, foreign_keys, view_query, "
                    "description, sqlite_name FROM _tw_tables WHERE project_id = "
                    "?1 AND dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, project_id).Bind(2, dataset_id).Bind(3, table_id);
  if (!s.Step()) return std::nullopt;
  auto const type = s.Text(0);
  auto const id = project_id + ":" + dataset_id + "." + table_id;
  nlohmann::json t = {
      {"kind", "tarnwell#table"},
      {"etag", Etag(id)},
      {"id", id},
      {"selfLink", "/tarnwell/v2/projects/" + project_id + "/datasets/" +
                       dataset_id + "/tables/" + table_id},
      {"tableReference", TableReference(project_id, dataset_id, table_id)},
      {"type", type},
      {"description", s.Text(5)},
      {"location", "US"},
      {"creationTime", kCatalogTime},
      {"lastModifiedTime", kCatalogTime},
      {"schema", {{"fields", SchemaNames(nlohmann::json::parse(s.Text(1)))}}}};
  auto const primary = nlohmann::json::parse(s.Text(2));
  auto const foreign = nlohmann::json::parse(s.Text(3));
  // The whole `tableConstraints` member is left out when there are no keys, and with only one kind
  // of key the other member is absent.
  if (!primary.empty() || !foreign.empty()) {
    nlohmann::json constraints = nlohmann::json::object();
    if (!primary.empty()) constraints["primaryKey"] = {{"columns", primary}};
    if (!foreign.empty()) constraints["foreignKeys"] = foreign;
    t["tableConstraints"] = constraints;
  }
  if (type == "VIEW") {
    t["view"] = {{"query", s.Text(4)}, {"useLegacySql", false}};
  } else {
    // Every type but VIEW takes this branch, MATERIALIZED_VIEW and EXTERNAL included, because
    // `AddTable` gives them a real SQLite table. `sqlite_name` contains dots, so it must be
    // quoted.
    SqliteStatement count(db_, "SELECT COUNT(*) FROM " + Quote(s.Text(6)));
    count.Step();
    // The count goes out as a JSON string, so three rows read "3".
    t["numRows"] = std::to_string(count.Int(0));
    t["numBytes"] = "0";
  }
  return t;
}

// Reads only the type and counts no rows, so listing a large dataset stays cheap compared with
// calling `TableJson` for each table.
nlohmann::json FakeCatalog::TableListEntry(std::string const& project_id,
                                           std::string const& dataset_id,
                                           std::string const& table_id) const {
  SqliteStatement s(db_,
                    "SELECT type FROM _tw_tables WHERE project_id = ?1 AND "
                    "dataset_id = ?2 AND table_id = ?3");
  s.Bind(1, project_id).Bind(2, dataset_id).Bind(3, table_id);
  // Reported when the table has no catalog row; this method has no result for an unknown table.
  std::string type = "TABLE";
  if (s.Step()) type = s.Text(0);
  return {{"kind", "tarnwell#table"},
          {"id", project_id + ":" + dataset_id + "." + table_id},
          {"tableReference", TableReference(project_id, dataset_id, table_id)},
          {"type", type},
          {"creationTime", kCatalogTime}};
}

// Matches the name exactly, letter case included, and looks at top-level fields only, not inside
// records. The schema text is parsed anew on each call.
std::optional<nlohmann::json> FakeCatalog::ColumnField(
    std::string const& sqlite_table, std::string const& column) const {
  SqliteStatement s(db_, "SELECT schema FROM _tw_tables WHERE sqlite_name = ?1");
  s.Bind(1, sqlite_table);
  if (!s.Step()) return std::nullopt;
  for (auto const& f : nlohmann::json::parse(s.Text(0))) {
    if (f.value("name", std::string()) == column) return f;
  }
  return std::nullopt;
}

std::string FakeCatalog::FullId(std::string const& name,
                                std::string const& project_id,
                                std::string const& dataset_id) {
  std::vector<std::string> parts = absl::StrSplit(name, '.');
  // Longer names count as complete too, so one with four parts comes back unchanged. With project
  // p and dataset d, x.t becomes p.x.t and t becomes p.d.t.
  if (parts.size() >= 3) return name;
  if (parts.size() == 2) return project_id + "." + name;
  return project_id + "." + dataset_id + "." + name;
}

// With project p and dataset d, `users` becomes "p.d.users" if that table is catalogued and stays
// "users" otherwise. A table therefore wins over a column or alias of the same name.
std::string FakeCatalog::ResolveName(std::string const& name,
                                     std::string const& project_id,
                                     std::string const& dataset_id,
                                     std::vector<std::string>* referenced) const {
  auto const full = FullId(name, project_id, dataset_id);
  bool const dotted = name.find('.') != std::string::npos;
  // A dotted name is taken for a table even when unknown, so SQLite sees the full id. Only
  // catalogued tables enter `referenced`, once per mention, so the list can hold duplicates.
  if (HasTable(full) || dotted) {
    if (referenced != nullptr && HasTable(full)) referenced->push_back(full);
    return Quote(full);
  }
  // Not a table of the default dataset: a quoted column or alias name.
  return Quote(name);
}

// The first table holding the column decides, so the order of `tables` matters when names repeat.
std::string FakeCatalog::ColumnType(std::vector<std::string> const& tables,
                                    std::string const& name) const {
  auto column = name;
  // The size test keeps a lone back-quote from counting as both the opening and the closing one.
  if (column.size() >= 2 && column.front() == '`' && column.back() == '`') {
    column = column.substr(1, column.size() - 2);
  }
  for (auto const& table : tables) {
    auto const f = ColumnField(table, column);
    if (!f) continue;
    auto const type = f->value("type", std::string());
    if (f->value("mode", std::string()) == "REPEATED" || type == "RECORD" ||
        type == "STRUCT") {
      // Ends the search instead of trying the next table: if x is REPEATED in the first table and
      // INT64 in the second, the result is empty.
      return {};
    }
    // The reverse of the renaming in `SchemaNames`. Stored schemas keep the spelling they were
    // added with, so INT64 may also be found and passes through unchanged.
    if (type == "INTEGER") return "INT64";
    if (type == "FLOAT") return "FLOAT64";
    if (type == "BOOLEAN") return "BOOL";
    return type;
  }
  return {};
}

// Gives one field per result column, in order. Type names are left as found, so a caller that
// needs the schema spelling has to apply `SchemaNames`.
nlohmann::json FakeCatalog::ResultFields(
    sqlite3_stmt* stmt, std::string const& service_sql,
    std::vector<std::string> const& storage_types,
    std::vector<std::string> const& referenced, MarkerTypeFn marker_type) const {
  // Worked out once from the service's text, not the rewritten SQL, and looked up below by column
  // position counted from 0.
  auto const casts = ComputedColumnTypes(
      service_sql, [&](std::string const& name) { return ColumnType(referenced, name); },
      std::move(marker_type));
  auto fields = nlohmann::json::array();
  auto const n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    auto const* name = sqlite3_column_name(stmt, i);
    std::string const column_name = name ? name : "f" + std::to_string(i);
    // These two calls exist only in an SQLite built with SQLITE_ENABLE_COLUMN_METADATA. They
    // return null for an expression, and look through views and aliases to the underlying table
    // column.
    auto const* table = sqlite3_column_table_name(stmt, i);
    auto const* origin = sqlite3_column_origin_name(stmt, i);
    nlohmann::json field;
    if (table != nullptr && origin != nullptr) {
      // The lookup can still fail, for instance for the `_tw_` tables, which have no catalog
      // entry. `field` then stays null and is typed below like an expression.
      if (auto f = ColumnField(table, origin)) field = *f;
    }
    if (field.is_null()) {
      auto c = casts.find(i);
      std::string type = "STRING";
      if (c != casts.end()) {
        type = c->second;
      } else if (static_cast<std::size_t>(i) < storage_types.size() &&
                 !storage_types[i].empty()) {
        // Consulted only when the text gave no type. The list may be shorter than the column
        // count, hence the bounds test before the read.
        type = storage_types[i];
      }
      field = {{"type", type}, {"mode", "NULLABLE"}};
    }
    // Set last so that the result's own name replaces the origin's: `SELECT id AS user_id` yields
    // the entry of `id`, with its type and mode, under the name user_id.
    field["name"] = column_name;
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
