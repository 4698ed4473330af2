// CALL of a stored procedure: the statement read, and checked against the
// procedures the catalog holds. The fake's procedures have no bodies, so a
// call that names one with the right number of arguments runs as an empty
// script.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_PROCEDURE_CALL_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_PROCEDURE_CALL_H

#include <optional>
#include <string>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {

struct ProcedureCall {
  std::string name;  // as written, back-quotes removed
  int arguments = 0;
};

// "CALL name(arguments)" (an optional ";" behind); nullopt when `sql` is
// not such a statement.
std::optional<ProcedureCall> ParseProcedureCall(std::string const& sql);

// Why the service refuses a call: its HTTP status, reason and message.
struct CallRefusal {
  int status = 0;
  std::string reason;
  std::string message;
};

// The refusal of `sql` (a CALL statement) against `catalog`, with names
// resolved in the default project and dataset; nullopt when it runs.
std::optional<CallRefusal> CheckProcedureCall(FakeCatalog const& catalog,
                                              std::string const& sql,
                                              std::string const& default_project,
                                              std::string const& default_dataset);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_PROCEDURE_CALL_H
