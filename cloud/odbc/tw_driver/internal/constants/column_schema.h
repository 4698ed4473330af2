// One column of a result set: its 0-based position, its value type and
// whether its cells are arrays.
//
// Query results and catalog results share this description; readers find a
// column by `col_index`, never by the order of a schema list.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_COLUMN_SCHEMA_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_COLUMN_SCHEMA_H_

#include <cstdint>

#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct ColumnSchema {
  std::int32_t col_index = 0;
  DSType ds_type = DSType::kString;
  bool is_repeated = false;
};

inline bool operator==(const ColumnSchema& a, const ColumnSchema& b) {
  return a.col_index == b.col_index && a.ds_type == b.ds_type &&
         a.is_repeated == b.is_repeated;
}
inline bool operator!=(const ColumnSchema& a, const ColumnSchema& b) {
  return !(a == b);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_COLUMN_SCHEMA_H_
