/*
 * Finds where the value and indicator of a parameter lie for a given set, and walks the sets to
 * find the next value to be supplied at execution. Both address functions multiply the set number
 * by a stride and add the bind offset; the walk reads indicators through one of them, so it sees
 * what the application's memory holds at that moment.
 */
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"

#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

SQLLEN BindOffset(const DescriptorHandle& apd) {
  return apd.header.bind_offset_ptr == nullptr ? 0
                                               : *apd.header.bind_offset_ptr;
}

bool RowWise(const DescriptorHandle& apd) {
  return apd.header.bind_type != SQL_BIND_BY_COLUMN;
}

// Moves by bytes, not by elements of T. Null stays null whatever the offset, so callers can still
// test for an unbound pointer.
template <typename T>
T* Advance(T* pointer, SQLLEN bytes) {
  if (pointer == nullptr) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(pointer) + bytes);
}

}  // namespace

// SQL_LEN_DATA_AT_EXEC(n) encodes a length as -100 - n, so 20 arrives as -120 and matches.
// SQL_NULL_DATA (-1) and SQL_NTS (-3) do not.
bool IsDataAtExecutionIndicator(SQLLEN indicator) {
  return indicator == SQL_DATA_AT_EXEC ||
         indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

const SQLLEN* SetIndicator(const DescriptorHandle& apd,
                           const DescriptorRecord& record, SQLULEN set) {
  // Row-wise, bind_type is the size of one row structure: with 24, set 2 lies 48 bytes on, plus
  // the bind offset.
  const SQLLEN stride = RowWise(apd) ? static_cast<SQLLEN>(apd.header.bind_type)
                                     : static_cast<SQLLEN>(sizeof(SQLLEN));
  return Advance(record.indicator_ptr,
                 static_cast<SQLLEN>(set) * stride + BindOffset(apd));
}

void* SetDataPointer(const DescriptorHandle& apd,
                     const DescriptorRecord& record, SQLULEN set) {
  const SQLLEN stride =
      RowWise(apd)
          ? static_cast<SQLLEN>(apd.header.bind_type)
          : GetCTypeOctetLength(record.concise_type, record.octet_length);
  return Advance(static_cast<char*>(record.data_ptr),
                 static_cast<SQLLEN>(set) * stride + BindOffset(apd));
}

SQLULEN ParameterSetCount(const DescriptorHandle& apd,
                          std::size_t parameters) {
  if (parameters == 0 || apd.header.array_size <= 1) return 1;
  return apd.header.array_size;
}

std::optional<AtExecution> NextAtExecution(
    const DescriptorHandle& apd, std::size_t parameters, SQLULEN sets,
    const std::optional<AtExecution>& after) {
  const SQLUSMALLINT* operations = apd.header.array_status_ptr;
  SQLULEN set = after ? after->set : 0;
  // Resumes just after the previous value. After parameter 2 of set 0, with three parameters, the
  // walk tries parameter 3 of set 0 and then starts at 1 in set 1.
  std::size_t first = after ? static_cast<std::size_t>(after->parameter) + 1 : 1;
  for (; set < sets; ++set, first = 1) {
    if (operations != nullptr && operations[set] == SQL_PARAM_IGNORE) continue;
    // The upper bound keeps the number within SQLSMALLINT for the cast below.
    for (std::size_t p = first; p <= parameters && p <= 0x7FFF; ++p) {
      const auto number = static_cast<SQLSMALLINT>(p);
      if (!apd.HasRecord(number)) continue;
      const SQLLEN* indicator =
          SetIndicator(apd, apd.RecordOrDefault(number), set);
      if (indicator != nullptr && IsDataAtExecutionIndicator(*indicator)) {
        return AtExecution{set, number};
      }
    }
  }
  return std::nullopt;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
