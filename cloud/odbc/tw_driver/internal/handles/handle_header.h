// The beginning that every ODBC handle object shares.
//
// The driver hands the addresses of its handle objects to the Driver Manager
// as the ODBC handle values. Each object begins with its `Diagnostics` and a
// 32-bit type tag, so that a handle of unknown kind can be read as a
// `HandleHeader` to check its kind before it is used. The tags are the
// driver's own numbers, not the ODBC handle-type numbers.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_HEADER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_HEADER_H_

#include <sql.h>

#include <cstdint>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

enum HandleTag : std::int32_t {
  kFreedHandleTag = 0,
  kConnectionHandleTag = 1,
  kEnvironmentHandleTag = 2,
  kStatementHandleTag = 3,
  kDescriptorHandleTag = 4,
};

struct HandleHeader {
  explicit HandleHeader(HandleTag tag) : type_tag(tag) {}

  odbc_internal::Diagnostics diagnostics;
  std::int32_t type_tag;
};

// The header of a raw ODBC handle (which must be non-null).
inline HandleHeader* AsHandleHeader(void* handle) {
  return static_cast<HandleHeader*>(handle);
}

// The tag that belongs to an ODBC handle type (SQL_HANDLE_ENV ... DESC), or
// kFreedHandleTag for any other number.
inline HandleTag TagForOdbcHandleType(SQLSMALLINT handle_type) {
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return kEnvironmentHandleTag;
    case SQL_HANDLE_DBC:
      return kConnectionHandleTag;
    case SQL_HANDLE_STMT:
      return kStatementHandleTag;
    case SQL_HANDLE_DESC:
      return kDescriptorHandleTag;
    default:
      return kFreedHandleTag;
  }
}

// True when the handle is non-null and carries the tag of the ODBC type.
inline bool HasTagOf(void* handle, SQLSMALLINT handle_type) {
  HandleTag tag = TagForOdbcHandleType(handle_type);
  return handle != nullptr && tag != kFreedHandleTag &&
         AsHandleHeader(handle)->type_tag == tag;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_HEADER_H_
