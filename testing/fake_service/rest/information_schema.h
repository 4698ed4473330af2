// The INFORMATION_SCHEMA views the fake serves, per dataset, from its side
// catalog: ROUTINES and PARAMETERS from the routines, KEY_COLUMN_USAGE,
// TABLE_CONSTRAINTS and CONSTRAINT_COLUMN_USAGE from the tables' keys.
//
// A query names a view as a back-quoted `project.dataset.
// INFORMATION_SCHEMA.VIEW` (split from the right, as project ids may hold
// "." and ":"), `dataset.INFORMATION_SCHEMA.VIEW`, or, back-quoted or not,
// `INFORMATION_SCHEMA.VIEW` in the query's default dataset. The name is
// replaced by a parenthesised SELECT of the view's rows, values written as
// quoted literals.
//
// Columns, in this order:
//   ROUTINES: specific_catalog, specific_schema, specific_name,
//     routine_catalog, routine_schema, routine_name, routine_type,
//     data_type, remarks
//   PARAMETERS: specific_catalog, specific_schema, specific_name,
//     ordinal_position, parameter_mode, is_nullable ('YES', else NULL),
//     parameter_name, data_type
//   TABLE_CONSTRAINTS: constraint_catalog, constraint_schema,
//     constraint_name, table_catalog, table_schema, table_name,
//     constraint_type ('PRIMARY KEY', 'FOREIGN KEY'), is_deferrable,
//     enforced
//   KEY_COLUMN_USAGE: constraint_catalog, constraint_schema,
//     constraint_name, table_catalog, table_schema, table_name,
//     column_name, ordinal_position, position_in_unique_constraint (an FK
//     column's place in the referenced table's primary key)
//   CONSTRAINT_COLUMN_USAGE: table_catalog, table_schema, table_name,
//     column_name, constraint_catalog, constraint_schema, constraint_name
//     (a foreign key's referenced columns under the key's name)
// A primary key is named "<table>.pk$", an unnamed foreign key
// "<table>.fk$<n>" (n counting the table's foreign keys from 1).
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_INFORMATION_SCHEMA_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_INFORMATION_SCHEMA_H

#include <string>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {

struct InformationSchemaView {
  bool matched = false;  // the name ends in INFORMATION_SCHEMA.<view>
  // For a matched name that cannot be served: 400 (unknown view, no
  // dataset), 404 (unknown project or dataset) or the persistent status of
  // the project or dataset (`FakeCatalog::SetObjectStatus`), and the
  // message.
  int status = 0;
  std::string message;
  std::string project_id;
  std::string dataset_id;
  std::string sql;  // the parenthesised SELECT
};

InformationSchemaView ResolveInformationSchema(
    FakeCatalog const& catalog, std::string const& name,
    std::string const& default_project, std::string const& default_dataset);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_INFORMATION_SCHEMA_H
