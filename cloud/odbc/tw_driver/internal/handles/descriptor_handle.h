// The ODBC descriptor handle.
//
// A descriptor is either explicit (allocated by the application on a
// connection, kind 0, allocation type SQL_DESC_ALLOC_USER) or one of a
// statement's four implicit descriptors (its kind is its role, allocation
// type SQL_DESC_ALLOC_AUTO). It holds the header fields and the records by
// record number (0 is the bookmark record), and it records which statements
// use it in which role, so that freeing it can send those statements back
// to their implicit descriptors and so that its lock can be found.
//
// The header and records are guarded by the lock of the call that reached
// the descriptor. The set of users has its own small lock, taken last and
// never held while another lock is taken, because statements of different
// threads attach to and detach from one explicit descriptor.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_HANDLE_H_

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_record.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;
class StatementHandle;

// Roles of a statement's descriptors; also the kinds of implicit ones.
enum DescriptorRole : int {
  kExplicitDescriptor = 0,
  kImplementationRowDescriptor = 1,
  kImplementationParamDescriptor = 2,
  kApplicationRowDescriptor = 3,
  kApplicationParamDescriptor = 4,
};

// The header fields of a descriptor.
struct HeaderRecord {
  // Copies every field but the count and the allocation type.
  void CopyHeaderRecordsFrom(const HeaderRecord& other);

  SQLULEN array_size = 1;
  SQLUSMALLINT* array_status_ptr = nullptr;
  SQLLEN* bind_offset_ptr = nullptr;
  // Kept whole as the statement attribute sets it; the descriptor field
  // itself reads and writes its low 32 bits.
  SQLULEN bind_type = SQL_BIND_BY_COLUMN;
  SQLSMALLINT count = 0;
  SQLULEN* rows_processed_ptr = nullptr;
  SQLSMALLINT alloc_type = SQL_DESC_ALLOC_AUTO;
};

using DescriptorUser = std::pair<StatementHandle*, int>;

class DescriptorHandle : public HandleHeader {
 public:
  // `connection_in` is the owner of an explicit descriptor, null otherwise.
  DescriptorHandle(DescriptorRole kind_in, ConnectionHandle* connection_in);
  // Copies everything but the lock (a fresh one) and keeps tag 4.
  DescriptorHandle(const DescriptorHandle& other);
  DescriptorHandle& operator=(const DescriptorHandle&) = delete;

  bool IsImplicit() const { return kind != kExplicitDescriptor; }

  // Whether record `number` is present.
  bool HasRecord(SQLSMALLINT number) const;
  // Record `number`, inserted with defaults when absent; the count stays.
  DescriptorRecord& GetOrCreateRecord(SQLSMALLINT number);
  // Record `number`, or a record with default values when absent.
  const DescriptorRecord& RecordOrDefault(SQLSMALLINT number) const;
  // Stores a copy under `number` and sets the count to the highest number.
  void SetDescriptorRecord(SQLSMALLINT number, const DescriptorRecord& record);
  // Replaces every record, stopping (with "HY021") at the first record whose
  // data pointer is set and whose types are inconsistent; that record is
  // kept with a null data pointer, the ones after it are not copied.
  odbc_internal::StatusRecord SetDescriptorRecords(
      const std::map<SQLSMALLINT, DescriptorRecord>& source);
  // Removes every record numbered above `number` ("07009" when negative).
  odbc_internal::StatusRecord UnbindAllDescriptorRecordsFrom(
      SQLSMALLINT number);
  // Removes record `number` and hands it back ("HY000" when absent).
  odbc_internal::StatusRecordOr<DescriptorRecord> UnbindDescriptorRecord(
      SQLSMALLINT number);

  // The set of (statement, role) pairs that use this descriptor.
  void AddUser(StatementHandle* statement, int role);
  void RemoveUser(StatementHandle* statement, int role);
  std::set<DescriptorUser> Users() const;
  bool HasUsers() const;
  // The first pair (by statement address, then role), if any.
  std::optional<DescriptorUser> FirstUser() const;

  DescriptorRole kind;
  HeaderRecord header;
  std::map<SQLSMALLINT, DescriptorRecord> records;
  ConnectionHandle* connection;
  std::mutex mutex;

 private:
  // The highest record number present, or 0.
  SQLSMALLINT HighestRecordNumber() const;

  mutable std::mutex users_mutex_;
  std::set<DescriptorUser> users_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_HANDLE_H_
