// The service's DDL, read and applied to the fake's catalog:
//
//   CREATE [OR REPLACE] TABLE [IF NOT EXISTS] name (
//       column type [NOT NULL] [PRIMARY KEY NOT ENFORCED]
//           [REFERENCES t(c) NOT ENFORCED] [OPTIONS(description = '...')], ...
//       [, [CONSTRAINT k] PRIMARY KEY (c, ...) NOT ENFORCED]
//       [, [CONSTRAINT k] FOREIGN KEY (c, ...) REFERENCES t(c, ...) NOT ENFORCED])
//     [OPTIONS(description = '...')]
//   CREATE [OR REPLACE] TABLE [IF NOT EXISTS] name [OPTIONS(...)] AS query
//   CREATE [OR REPLACE] VIEW [IF NOT EXISTS] name [OPTIONS(...)] AS query
//   ALTER TABLE [IF EXISTS] name ADD COLUMN [IF NOT EXISTS] column type, ...
//   ALTER TABLE [IF EXISTS] name DROP COLUMN [IF EXISTS] column, ...
//   ALTER TABLE [IF EXISTS] name RENAME TO new_name
//   ALTER TABLE|VIEW [IF EXISTS] name SET OPTIONS(description = '...')
//   DROP TABLE|VIEW [IF EXISTS] name
//   TRUNCATE TABLE name
//
// Types: INT64 (INT, SMALLINT, INTEGER, BIGINT, TINYINT, BYTEINT), FLOAT64,
// NUMERIC(p[, s]) (DECIMAL), BIGNUMERIC(p[, s]) (BIGDECIMAL), BOOL
// (BOOLEAN), STRING[(n)], BYTES[(n)], DATE, TIME, DATETIME, TIMESTAMP,
// JSON, GEOGRAPHY, INTERVAL, RANGE<DATE|DATETIME|TIMESTAMP>, ARRAY<type>,
// STRUCT<name type [NOT NULL], ...>. Keys are only ever NOT ENFORCED, as on
// the service. Refusals are `ServiceRefusal`s in the service's words.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_DDL_STATEMENTS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_DDL_STATEMENTS_H

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// Whether `StatementType` names a statement `RunDdl` runs. A TEMP table of
// a session or script is no catalog table: `RunDdl` leaves it (SQLite keeps
// it on the session's connection), as `CreatesTemporaryTable` tells.
bool IsDdlStatement(std::string const& statement_type);
bool CreatesTemporaryTable(std::string const& sql);

struct DdlRequest {
  std::string sql;
  std::string default_project;
  std::string default_dataset;
  // The SQLite text of a query in service SQL, its names resolved in
  // `project` and `dataset`; the tables it reads added to `referenced`.
  // Throws `ServiceRefusal` for a query the service refuses.
  std::function<std::string(std::string const& query, std::string const& project,
                            std::string const& dataset,
                            std::vector<std::string>* referenced)>
      to_sqlite;
};

struct DdlOutcome {
  // The job's statement type: CREATE_TABLE, CREATE_TABLE_AS_SELECT,
  // CREATE_VIEW, ALTER_TABLE, ALTER_VIEW, DROP_TABLE, DROP_VIEW,
  // TRUNCATE_TABLE.
  std::string statement_type;
  // CREATE, REPLACE, SKIP, DROP, ALTER.
  std::string operation;
  std::string project_id;
  std::string dataset_id;
  std::string table_id;
};

// Runs one DDL statement against `catalog`.
DdlOutcome RunDdl(FakeCatalog& catalog, DdlRequest const& request);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_DDL_STATEMENTS_H
