/*
 * Answers SQLGetFunctions for one function id or for all of them at once. SQLGetFunctionsInternal
 * checks its arguments and then picks the answer format: a plain array of flags, a bitmap, or a
 * single flag. All three ask IsFunctionSupported, so the formats agree with each other for the ids
 * they cover.
 */
#include "cloud/odbc/tw_driver/internal/catalog/get_functions.h"

#include <algorithm>

#include "cloud/odbc/tw_driver/internal/constants/supported_functions.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// The last function id of the ODBC 2 array's numbered range.
constexpr SQLUSMALLINT kLastOdbc2ArrayId = 72;
// The ODBC 3 ids above the ODBC 2 range.
constexpr SQLUSMALLINT kFirstOdbc3OnlyId = 1001;
// Ids past this one are not asked for in the bitmap, so a supported function with a higher id
// needs this limit raised.
constexpr SQLUSMALLINT kLastOdbc3OnlyId = 1021;

// `context` names the fill in the log only; the record is the same for both fills.
StatusRecord NullArgumentRecord(const char* context) {
  TW_LOG(ERROR) << context
                << ":: Argument supportedFunction cannot be null.";
  return StatusRecord(odbc_internal::SqlStateHY024(),
                      "Argument supportedFunction cannot be null");
}

SQLUSMALLINT Flag(bool supported) {
  return supported ? SQL_TRUE : SQL_FALSE;
}

void SetBit(SQLUSMALLINT* bitmap, SQLUSMALLINT id) {
  // The upper bits of the id choose the 16-bit word and the low four the bit: 1001 sets bit 9 of
  // word 62, since 62 * 16 + 9 = 1001. This is the layout that the ODBC macro SQL_FUNC_EXISTS
  // reads.
  bitmap[id >> 4] = static_cast<SQLUSMALLINT>(bitmap[id >> 4] | (1u << (id & 0xF)));
}

// Finishes a call that used one of the fills.
SQLRETURN FinishFill(ConnectionHandle* connection, const char* fill,
                     const StatusRecord& record) {
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << "SQLGetFunctions::" << fill << ":: " << record.message;
  }
  // An empty record passes through here too, so success and failure share one way out.
  return odbc_internal::ToSqlReturn(connection, record);
}

}  // namespace

StatusRecord PopulateSupportedODBC2Functions(SQLUSMALLINT* supported) {
  if (supported == nullptr) {
    return NullArgumentRecord("PopulateSupportedODBC2Functions");
  }
  // The index is the id itself, so the caller's array must reach at least entry 72.
  for (SQLUSMALLINT id = 1; id <= kLastOdbc2ArrayId; ++id) {
    supported[id] = Flag(IsFunctionSupported(id));
  }
  return StatusRecord();
}

StatusRecord PopulateSupportedODBC3Functions(SQLUSMALLINT* supported) {
  if (supported == nullptr) {
    return NullArgumentRecord("PopulateSupportedODBC3Functions");
  }
  // SetBit only adds bits, so whatever the caller's buffer held must be cleared first.
  std::fill(supported, supported + SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, 0);
  for (SQLUSMALLINT id = 1; id <= kLastOdbc2ArrayId; ++id) {
    if (IsFunctionSupported(id)) SetBit(supported, id);
  }
  // Ids between 72 and 1001 are skipped, and their bits stay 0.
  for (SQLUSMALLINT id = kFirstOdbc3OnlyId; id <= kLastOdbc3OnlyId; ++id) {
    if (IsFunctionSupported(id)) SetBit(supported, id);
  }
  return StatusRecord();
}

SQLRETURN SQLGetFunctionsInternal(SQLHDBC connection, SQLUSMALLINT function,
                                  SQLUSMALLINT* supported) {
  TW_LOG(INFO) << "SQLGetFunctionsInternal:: Start";
  auto validated = ValidateConnectionHandle(connection, true);
  if (!validated.ok()) {
    return ValidationFailure("SQLGetFunctions::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* handle = *validated;
  // The handle is validated before this check because the record needs a connection to be attached
  // to.
  if (supported == nullptr) {
    StatusRecord record(odbc_internal::SqlStateHY024(),
                        "Argument supported_fn cannot be null");
    TW_LOG(ERROR) << "SQLGetFunctions:: " << record.message;
    return odbc_internal::ToSqlReturn(handle, record);
  }
  // Both special ids must be handled before the single lookup, because they select a format, and
  // `supported` then points to a whole array and not to one value.
  if (function == SQL_API_ALL_FUNCTIONS) {
    return FinishFill(handle, "PopulateSupportedODBC2Functions",
                      PopulateSupportedODBC2Functions(supported));
  }
  if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
    return FinishFill(handle, "PopulateSupportedODBC3Functions",
                      PopulateSupportedODBC3Functions(supported));
  }
  // One id: its flag in the map that holds it. An id in neither map (a
  // function the driver lacks, or no function at all) is not supported.
  *supported = Flag(IsFunctionSupported(function));
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
