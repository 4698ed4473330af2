// Which descriptor fields SQLGetDescField may read and SQLSetDescField may
// set, per descriptor category.
//
// The category is 1 for an implementation row descriptor, 2 for an
// implementation parameter descriptor and 0 for every application
// descriptor. A field not listed for the category is refused ("HY091").
// Both maps are built on first use and never destroyed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DESCRIPTOR_FIELDS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DESCRIPTOR_FIELDS_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr std::int32_t kApplicationDescriptorCategory = 0;
inline constexpr std::int32_t kImplementationRowDescriptorCategory = 1;
inline constexpr std::int32_t kImplementationParamDescriptorCategory = 2;

using DescriptorFieldMap = std::map<std::int32_t, std::vector<SQLSMALLINT>>;

// Category to the SQL_DESC_* fields that can be read, in stored order.
const DescriptorFieldMap& ReadableDescriptorFields();
// Category to the SQL_DESC_* fields that can be set, in stored order.
const DescriptorFieldMap& SettableDescriptorFields();

// Whether `field` is listed for `category`; false for an unknown category.
bool IsReadableDescriptorField(std::int32_t category, SQLSMALLINT field);
bool IsSettableDescriptorField(std::int32_t category, SQLSMALLINT field);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DESCRIPTOR_FIELDS_H_
