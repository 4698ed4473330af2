// ODBC scalar functions ({fn NAME(args)}) in the service's SQL.
//
// One table lists every function the driver advertises through the
// SQLGetInfo function masks, with the service form of each call: the ODBC
// name and argument order where the service reads them the same, a rewrite
// where it does not (CURDATE() -> CURRENT_DATE(), YEAR(x) ->
// EXTRACT(YEAR FROM x), CONVERT(x, SQL_VARCHAR) -> CAST(x AS STRING), ...).
// The masks are computed from the table, so what is advertised is exactly
// what is rewritten.
//
// Arguments are copied as written: string literals, quoted names and nested
// escape clauses inside them stay intact (the escape scanner rewrites the
// nested clauses in its next pass). No argument is written twice, and the
// parameter markers of a call keep their order: a form that takes its
// arguments in another order (LOCATE, POSITION, TIMESTAMPADD) is refused
// when markers stand in more than one of the arguments it reorders, since
// the values bound to them would change places.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_TEXT_SCALAR_FUNCTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_TEXT_SCALAR_FUNCTIONS_H_

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// One way of writing a function in the service's SQL, for one number of
// arguments. In `form`, "$n" is the n-th argument as written, "@An" and
// "@Dn" the service date part of the n-th argument (an SQL_TSI_* interval
// advertised for TIMESTAMPADD or TIMESTAMPDIFF), "@Tn" the service type of
// the n-th argument (an SQL_* type name of CONVERT), "@P" the connection's
// project as a string literal. A null form keeps the call as written.
struct FunctionForm {
  int arity;  // -1: any number of arguments; kBare: written without "()"
  const char* form;
};

inline constexpr int kAnyArity = -1;
inline constexpr int kBare = -2;

struct ScalarFunction {
  const char* odbc_name;
  SQLUSMALLINT info_type;  // the SQLGetInfo mask that advertises it
  SQLUINTEGER bit;
  // Arguments separated by commas, or by the keyword IN (POSITION).
  bool in_separated;
  std::vector<FunctionForm> forms;
};

// Every advertised function, in mask order.
const std::vector<ScalarFunction>& AdvertisedScalarFunctions();

// The mask SQLGetInfo answers for SQL_CONVERT_FUNCTIONS,
// SQL_NUMERIC_FUNCTIONS, SQL_STRING_FUNCTIONS, SQL_SYSTEM_FUNCTIONS,
// SQL_TIMEDATE_FUNCTIONS, SQL_TIMEDATE_ADD_INTERVALS and
// SQL_TIMEDATE_DIFF_INTERVALS; nullopt for any other type.
std::optional<SQLUINTEGER> AdvertisedFunctionMask(SQLUSMALLINT info_type);

// The service form of one call, the text of a {fn ...} clause behind its
// keyword. nullopt when the call is kept as written: a function the table
// writes as the ODBC one, a function it does not list, an argument count
// or interval or type it has no form for, or text that is not one call.
// A call whose form would reorder its parameter markers is kept as written
// too, and `*refusal` (when given) says why it cannot be sent. `database`
// is the connection's project, which DATABASE() names; without one that
// call is kept as written.
std::optional<std::string> RewriteScalarFunction(
    absl::string_view call, std::string* refusal = nullptr,
    absl::string_view database = {});

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_TEXT_SCALAR_FUNCTIONS_H_
