// The values of a parameter array that the application hands over at
// execution (SQL_DATA_AT_EXEC or SQL_LEN_DATA_AT_EXEC in a set's
// indicator). Before anything of the array is sent, SQLParamData asks for
// every such value set by set, parameter by parameter; SQLPutData collects
// the pieces of the one asked for in its APD record, and moving on files
// them under their set, where the execution reads them.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_DATA_AT_EXECUTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_DATA_AT_EXECUTION_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

bool IsDataAtExecutionIndicator(SQLLEN indicator);

// The indicator of `record` (an APD record) for parameter set `set`, as
// the APD binds it (column- or row-wise, after the bind offset); null
// when the record has no indicator.
const SQLLEN* SetIndicator(const DescriptorHandle& apd,
                           const DescriptorRecord& record, SQLULEN set);

// The address of the value of `record` for parameter set `set`; null
// when the record has no data pointer.
void* SetDataPointer(const DescriptorHandle& apd,
                     const DescriptorRecord& record, SQLULEN set);

// One value taken at execution: parameter `parameter` of set `set`.
struct AtExecution {
  SQLULEN set = 0;
  SQLSMALLINT parameter = 0;
};

// A value SQLPutData handed over whole: its bytes, or NULL.
struct CollectedValue {
  std::vector<std::uint8_t> bytes;
  bool is_null = false;
};

// The values handed over, by set and parameter number.
using CollectedValues =
    std::map<std::pair<SQLULEN, SQLSMALLINT>, CollectedValue>;

// The first value taken at execution after `after` (or the first of all
// when `after` is empty), among parameters 1..`parameters` of the sets
// 0..`sets` - 1 that `operations` (the APD's SQL_PARAM_PROCEED /
// SQL_PARAM_IGNORE array, may be null) does not ignore.
std::optional<AtExecution> NextAtExecution(
    const DescriptorHandle& apd, std::size_t parameters, SQLULEN sets,
    const std::optional<AtExecution>& after);

// The parameter sets of an execution of `apd` for a statement with
// `parameters` parameters: its SQL_DESC_ARRAY_SIZE (1 when 0 or without
// parameters).
SQLULEN ParameterSetCount(const DescriptorHandle& apd, std::size_t parameters);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_DATA_AT_EXECUTION_H_
