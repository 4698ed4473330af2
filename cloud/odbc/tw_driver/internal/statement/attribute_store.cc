// The statement's own attributes and the closing of its cursor.
#include <algorithm>

#include "cloud/odbc/tw_driver/internal/constants/statement_attributes.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/odbc/tw_driver/internal/statement/row_ranges.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Looks the attribute up in the table of accepted values and changes nothing. An attribute missing
// from the table gives HY092; a known attribute with a value it does not accept gives HY024, as
// SQL_CURSOR_DYNAMIC does for the cursor type.
odbc_internal::StatusRecord ValidateStatementAttributeToSet(
    SQLINTEGER attribute, SQLULEN value) {
  const auto& accepted = AcceptedStatementAttributeValues();
  auto entry = accepted.find(attribute);
  if (entry == accepted.end()) {
    TW_LOG(ERROR) << "ValidateStatementAttributeToSet:: Invalid attribute: "
                  << attribute;
    return odbc_internal::StatusRecord("HY092", "Invalid attribute");
  }
  const auto& values = entry->second;
  // An empty list in the table means that any value is accepted, so the search runs only for
  // attributes with a fixed set of values.
  if (!values.empty() &&
      std::find(values.begin(), values.end(), value) == values.end()) {
    TW_LOG(ERROR) << "ValidateStatementAttributeToSet:: Invalid value: "
                  << value << " for attribute: " << attribute;
    return odbc_internal::StatusRecord(odbc_internal::SqlStateHY024(),
                                       "Invalid attribute value");
  }
  return odbc_internal::MakeSuccessStatusRecord();
}

// Validates before it takes the lock, so a refused attribute or value leaves the stored map as it
// was.
odbc_internal::StatusRecord StatementHandle::SetAttribute(SQLINTEGER attribute,
                                                          SQLULEN value) {
  odbc_internal::StatusRecord record =
      ValidateStatementAttributeToSet(attribute, value);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR)
        << "StatementHandle::SetAttribute::ValidateStatementAttributeToSet:: "
        << record.message;
    return record;
  }
  // GetAttribute takes the same mutex, so its lookup cannot run while this line inserts into the
  // map.
  std::lock_guard<std::mutex> lock(attributes_mutex_);
  attributes[attribute] = value;
  return record;
}

// The table of accepted values, not the stored map, decides whether an attribute exists;
// SetAttribute refuses the same unknown ones.
odbc_internal::StatusRecordOr<SQLULEN> StatementHandle::GetAttribute(
    SQLINTEGER attribute) const {
  if (AcceptedStatementAttributeValues().count(attribute) == 0) {
    TW_LOG(ERROR) << "StatementHandle::GetAttribute::Invalid attribute: "
                  << attribute;
    return odbc_internal::StatusRecord("HY092", "Invalid attribute");
  }
  std::lock_guard<std::mutex> lock(attributes_mutex_);
  auto stored = attributes.find(attribute);
  // Looking up with find keeps the map unchanged when a known attribute was never stored; it then
  // reads as 0.
  return stored == attributes.end() ? SQLULEN{0} : stored->second;
}

// Attributes and descriptors are kept. A prepared statement goes back to STMT_PREPARED, any other
// to STMT_ALLOCATED.
void StatementHandle::CloseCursor() {
  DropPagePrefetch();
  result_set = ResultSet();
  page_token.clear();
  state = is_prepared ? STMT_PREPARED : STMT_ALLOCATED;
}

void StatementHandle::DropPagePrefetch() {
  // Takes bound_mutex_ itself, so the caller must not hold it. Clearing the pointer first keeps a
  // later cancel from reaching the control of a dropped prefetch.
  SetPrefetchStop(nullptr);
  page_prefetch.reset();
  row_ranges.reset();
  // The readers stop and are joined; their blocks are freed.
  storage_reader.reset();
}

void StatementHandle::SetCallBound(
    std::shared_ptr<internal::CallControl> bound) {
  std::lock_guard<std::mutex> lock(bound_mutex_);
  call_bound_ = std::move(bound);
}

void StatementHandle::SetPrefetchStop(
    std::shared_ptr<internal::CallControl> stop) {
  std::lock_guard<std::mutex> lock(bound_mutex_);
  prefetch_stop_ = std::move(stop);
}

// Both pointers are used under the mutex their setters take, so neither can be replaced during the
// cancel. With no call bound it returns before it looks at the prefetch.
void StatementHandle::CancelCallInProgress() {
  std::lock_guard<std::mutex> lock(bound_mutex_);
  if (!call_bound_) return;
  call_bound_->Cancel();
  if (prefetch_stop_) prefetch_stop_->Cancel();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
