// The service's value types as the driver knows them.
//
// Every result column, query or catalog, carries one of these types; it
// fixes the byte form of the column's cells and the converter that turns a
// cell into an ODBC C type. Only the enumeration lives here; the name and
// SQL-type translations belong to the result-set code.
//
// The enumerators carry a "k" prefix because two of the service's names,
// BOOL and NULL, are macros in the ODBC and C headers.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_TYPE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_TYPE_H_

#include <cstdint>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

enum class DSType : std::int32_t {
  kArray = 0,
  kBigNumeric = 1,
  kNumeric = 2,
  kBytes = 3,
  kInt64 = 4,
  kDate = 5,
  kFloat64 = 6,
  kInterval = 7,
  kGeography = 8,
  kDatetime = 9,
  kTime = 10,
  kBool = 11,
  kString = 12,
  kRange = 13,
  kStruct = 14,
  kJson = 15,
  kTimestamp = 16,
  kNull = 17,
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_TYPE_H_
