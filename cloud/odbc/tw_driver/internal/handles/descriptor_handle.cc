/*
 * Keeps a descriptor's records, its header count and the set of statements using it. Records sit
 * in a map ordered by number, and the methods that store or remove them derive header.count again
 * from the highest number left, so the count is not the number of records. GetOrCreateRecord is
 * the exception: it can insert above the count and leaves the header alone. The record methods
 * take no lock and rely on the caller's, while the user methods lock users_mutex_ themselves.
 */
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"

#include <algorithm>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::MakeSuccessStatusRecord;
using odbc_internal::StatusRecord;

void HeaderRecord::CopyHeaderRecordsFrom(const HeaderRecord& other) {
  TW_LOG(INFO) << "HeaderRecord::CopyHeaderRecordsFrom:: Copying header "
                  "records.";
  // The pointer fields are copied as addresses, so afterwards both headers refer to the same
  // status, offset and row-count buffers. The count stays out because it must match the target's
  // own records.
  array_size = other.array_size;
  array_status_ptr = other.array_status_ptr;
  bind_offset_ptr = other.bind_offset_ptr;
  bind_type = other.bind_type;
  rows_processed_ptr = other.rows_processed_ptr;
}

DescriptorHandle::DescriptorHandle(DescriptorRole kind_in,
                                   ConnectionHandle* connection_in)
    : HandleHeader(kDescriptorHandleTag),
      kind(kind_in),
      connection(connection_in) {
  header.alloc_type = kind_in == kExplicitDescriptor ? SQL_DESC_ALLOC_USER
                                                     : SQL_DESC_ALLOC_AUTO;
}

// The base is built anew from the tag instead of copied, which is why the inherited diagnostics
// are assigned in the body. Users() locks the source's user set while copying it; the header and
// records are read without a lock, so the caller must keep them from changing.
DescriptorHandle::DescriptorHandle(const DescriptorHandle& other)
    : HandleHeader(kDescriptorHandleTag),
      kind(other.kind),
      header(other.header),
      records(other.records),
      connection(other.connection),
      users_(other.Users()) {
  diagnostics = other.diagnostics;
}

bool DescriptorHandle::HasRecord(SQLSMALLINT number) const {
  return records.count(number) != 0;
}

DescriptorRecord& DescriptorHandle::GetOrCreateRecord(SQLSMALLINT number) {
  // A std::map reference survives later insertions but dangles once this record is erased.
  return records[number];
}

const DescriptorRecord& DescriptorHandle::RecordOrDefault(
    SQLSMALLINT number) const {
  // One default record is shared by all handles, created on first use and not destroyed, so the
  // returned reference stays valid; it must not be used to tell whether a record exists.
  static const DescriptorRecord* const kDefault = new DescriptorRecord();
  auto it = records.find(number);
  return it == records.end() ? *kDefault : it->second;
}

SQLSMALLINT DescriptorHandle::HighestRecordNumber() const {
  if (records.empty()) return 0;
  // The map is sorted, so the last key is the highest; the lower bound of 0 keeps a negative key
  // from giving a negative count.
  return std::max<SQLSMALLINT>(0, records.rbegin()->first);
}

void DescriptorHandle::SetDescriptorRecord(SQLSMALLINT number,
                                           const DescriptorRecord& record) {
  records[number] = record;
  header.count = HighestRecordNumber();
}

StatusRecord DescriptorHandle::SetDescriptorRecords(
    const std::map<SQLSMALLINT, DescriptorRecord>& source) {
  records.clear();
  header.count = 0;
  for (const auto& entry : source) {
    // The reference is to the stored copy, so the check below and the clearing of data_ptr leave
    // the source untouched.
    DescriptorRecord& stored = records[entry.first] = entry.second;
    // Updated before the check, so that an early return still leaves the count matching the
    // records copied so far.
    header.count = HighestRecordNumber();
    // Unbound records skip the check and are stored even if their types disagree.
    if (stored.data_ptr == nullptr) continue;
    StatusRecord check = stored.ConsistencyCheck();
    if (!check.IsEmpty()) {
      TW_LOG(ERROR) << "DescriptorHandle::SetDescriptorRecords::"
                       "ConsistencyCheck:: "
                    << check.message;
      stored.data_ptr = nullptr;
      return check;
    }
  }
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorHandle::UnbindAllDescriptorRecordsFrom(
    SQLSMALLINT number) {
  if (number < 0) {
    TW_LOG(ERROR) << "DescriptorHandle::UnbindAllDescriptorRecordsFrom:: "
                     "Invalid descriptor index: "
                  << number;
    return StatusRecord("07009", "Invalid descriptor index");
  }
  // upper_bound finds the first key above the number, so the numbered record itself stays: with
  // {0, 1, 2, 3} and 1, records 2 and 3 go and the count becomes 1.
  records.erase(records.upper_bound(number), records.end());
  header.count = HighestRecordNumber();
  TW_LOG(INFO) << "DescriptorHandle::UnbindAllDescriptorRecordsFrom:: Unbound "
                  "all records from index "
               << number << ". New count: " << header.count;
  return MakeSuccessStatusRecord();
}

odbc_internal::StatusRecordOr<DescriptorRecord>
DescriptorHandle::UnbindDescriptorRecord(SQLSMALLINT number) {
  auto it = records.find(number);
  if (it == records.end()) {
    TW_LOG(ERROR) << "DescriptorHandle::UnbindDescriptorRecord:: Attempt to "
                     "unbind non-existent record at index "
                  << number;
    return StatusRecord("HY000",
                        "Trying to unbind non-existent descriptor record");
  }
  // Moved out before the erase, which destroys the map node.
  DescriptorRecord removed = std::move(it->second);
  records.erase(it);
  // Removing a record below the highest leaves the count as it was; removing 3 from {1, 3} drops
  // it to 1.
  header.count = HighestRecordNumber();
  return removed;
}

void DescriptorHandle::AddUser(StatementHandle* statement, int role) {
  std::lock_guard<std::mutex> lock(users_mutex_);
  // The set holds a pair once, so adding it twice still needs only one RemoveUser; one statement
  // in two roles makes two entries.
  users_.insert({statement, role});
}

void DescriptorHandle::RemoveUser(StatementHandle* statement, int role) {
  std::lock_guard<std::mutex> lock(users_mutex_);
  users_.erase({statement, role});
}

std::set<DescriptorUser> DescriptorHandle::Users() const {
  std::lock_guard<std::mutex> lock(users_mutex_);
  // Returns a copy, so callers can iterate without holding the lock, but the set may have changed
  // by then.
  return users_;
}

bool DescriptorHandle::HasUsers() const {
  std::lock_guard<std::mutex> lock(users_mutex_);
  return !users_.empty();
}

std::optional<DescriptorUser> DescriptorHandle::FirstUser() const {
  std::lock_guard<std::mutex> lock(users_mutex_);
  if (users_.empty()) return std::nullopt;
  // The pair is copied out under the lock; this does not keep the statement it points to alive.
  return *users_.begin();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
