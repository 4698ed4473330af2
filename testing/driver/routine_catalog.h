// Routines of a test project answered through `FakeTWClient`: the dataset
// listing, the routine search posted as a query, and the ROUTINES, count
// and PARAMETERS queries run through jobs.query. The answers are built
// from the routines below the way the service's INFORMATION_SCHEMA views
// would give them; a test may change a dataset's status, cut a routine's
// row, or make the post's answer incomplete.
//
//   RoutineCatalog routines;
//   routines.Install(fake());
//   SQLProceduresInternal(...);
#ifndef TW_TESTING_DRIVER_ROUTINE_CATALOG_H_
#define TW_TESTING_DRIVER_ROUTINE_CATALOG_H_

#include <map>
#include <string>
#include <vector>

#include "testing/driver/fake_tw_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

struct RoutineParameterRow {
  std::string ordinal;  // "<null>" for NULL
  std::string mode;     // "<null>" for NULL
  bool nullable = true;
  std::string name;
  std::string type;
};

struct TestRoutine {
  std::string name;
  std::string type;  // PROCEDURE, FUNCTION, TABLE FUNCTION
  std::vector<RoutineParameterRow> parameters;
};

class RoutineCatalog {
 public:
  // `sales`: a PROCEDURE (IN, OUT, INOUT), a FUNCTION (one IN and its
  // return row), a TABLE FUNCTION, one without parameters, abc, a_c and
  // CamelProc; `sales_eu`: one procedure.
  RoutineCatalog();

  // Handlers for FilterDatasets, PostQuery and Query.
  void Install(FakeTWClient& fake);

  std::string project = "test-project";
  // Datasets in listing order with their routines.
  std::vector<std::pair<std::string, std::vector<TestRoutine>>> datasets;
  // A native error (403, 404, ...) per dataset, answered to its searches.
  std::map<std::string, int> dataset_status;
  // A native error for the dataset listing (the project).
  int project_status = 0;
  // Routines whose ROUTINES row the service no longer returns.
  std::vector<std::string> vanished;
  // Routines whose count query answers no row.
  std::vector<std::string> without_counts;
  // Queries (Query calls) whose text contains this fail with HY000.
  std::string failing_query;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_ROUTINE_CATALOG_H_
