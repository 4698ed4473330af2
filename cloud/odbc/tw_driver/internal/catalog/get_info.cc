/*
 * Answers SQLGetInfo by checking the handle and the buffer length, then choosing between values
 * held by the connection and constant tables. The constant lookups are tried in turn, and the
 * first that knows the type yields a writer which stores the value in the right width or as text.
 * A lookup that misses only passes the question on; an error reaches the handle's diagnostics once
 * no source is left.
 */
#include "cloud/odbc/tw_driver/internal/catalog/get_info.h"

#include <memory>
#include <string>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/info_values.h"
#include "cloud/odbc/tw_driver/internal/catalog/info_writers.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Turns a lookup result into a writer, or into null when the lookup missed; the record of the miss
// is dropped here. Writer is named by the caller and T follows from the lookup, so the pairing of
// the two in the table below fixes how the answer is stored.
template <typename Writer, typename T>
std::unique_ptr<SQLGetInfoVal> WriterFor(const StatusRecordOr<T>& found) {
  if (!found.ok()) return nullptr;
  return std::make_unique<Writer>(*found);
}

// The writer of a constant answer, from the first lookup that knows the
// type; null when none does. A lookup that does not know the type logs it.
std::unique_ptr<SQLGetInfoVal> FindConstantAnswer(SQLUSMALLINT info_type) {
  using Char = SQLGetInfoSqlChar;
  using UInteger = SQLGetInfoSqlUInteger;
  using USmallInt = SQLGetInfoSqlUSmallInt;
  // Lambdas without captures convert to one function pointer type, which lets lookups with
  // different result types share an array. The order matters only for a type found in more than
  // one table, where the earlier entry wins.
  std::unique_ptr<SQLGetInfoVal> (*const lookups[])(SQLUSMALLINT) = {
      [](SQLUSMALLINT t) { return WriterFor<Char>(GetCharInfoValue(t)); },
      [](SQLUSMALLINT t) {
        return WriterFor<Char>(GetNoOrEmptyCharInfoValue(t));
      },
      [](SQLUSMALLINT t) { return WriterFor<UInteger>(GetUIntegerInfoValue(t)); },
      [](SQLUSMALLINT t) {
        return WriterFor<UInteger>(GetZeroUIntegerInfoValue(t));
      },
      [](SQLUSMALLINT t) {
        return WriterFor<USmallInt>(GetUSmallIntInfoValue(t));
      },
      [](SQLUSMALLINT t) {
        return WriterFor<USmallInt>(GetZeroUSmallIntInfoValue(t));
      },
      [](SQLUSMALLINT t) { return WriterFor<UInteger>(GetBitmaskInfoValue(t)); },
      [](SQLUSMALLINT t) {
        return WriterFor<UInteger>(GetZeroBitmaskInfoValue(t));
      },
  };
  for (auto* lookup : lookups) {
    // For SQL_MAX_STATEMENT_LEN the first three lookups give null and the fourth, the zero 32-bit
    // table, gives a writer holding 0; the rest are not asked.
    if (auto writer = lookup(info_type)) return writer;
  }
  return nullptr;
}

// Must name the same types as the switch in HandleConnectionInformationTypes. A type added only
// here ends in that switch's default and fails with HY096; one added only there never gets past
// the constant lookups.
bool IsConnectionInformationType(SQLUSMALLINT info_type) {
  return info_type == SQL_DATA_SOURCE_NAME ||
         info_type == SQL_DATABASE_NAME || info_type == SQL_DRIVER_ODBC_VER;
}

}  // namespace

SQLRETURN HandleConnectionInformationTypes(SQLHDBC connection,
                                           SQLUSMALLINT info_type,
                                           SQLPOINTER value,
                                           SQLSMALLINT buffer_length,
                                           SQLSMALLINT* length,
                                           bool must_be_connected) {
  // The raw handle is checked again because this function can also be called directly, with its
  // own choice of must_be_connected.
  auto validated = ValidateConnectionHandle(connection, must_be_connected);
  if (!validated.ok()) {
    return ValidationFailure("HandleConnectionInformationTypes::"
                             "ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* handle = *validated;
  std::string text;
  switch (info_type) {
    case SQL_DATA_SOURCE_NAME:
      text = handle->GetDsnConfiguration().DsnName;
      break;
    case SQL_DATABASE_NAME:
      text = handle->GetDsnConfiguration().Catalog;
      break;
    case SQL_DRIVER_ODBC_VER:
      text = kDriverOdbcVersion;
      break;
    default: {
      // InvalidType only builds the record. No other source follows this switch, so the miss is
      // logged and put on the handle here.
      StatusRecord record = InvalidType(info_type);
      TW_LOG(ERROR) << "SQLGetInfo::InvalidType:: " << record.message;
      return odbc_internal::ToSqlReturn(handle, record);
    }
  }
  // A negative buffer_length is turned away by SQLGetInfoInternal before it gets here; this
  // function passes the length on as it came.
  return SQLGetInfoSqlChar(std::move(text))
      .InfoValToResponse(handle, value, buffer_length, length);
}

SQLRETURN SQLGetInfoInternal(SQLHDBC connection, SQLUSMALLINT info_type,
                             SQLPOINTER value, SQLSMALLINT buffer_length,
                             SQLSMALLINT* string_length) {
  TW_LOG(INFO) << "SQLGetInfoInternal:: Start";
  // The driver's ODBC version is known before any connection is made.
  const bool must_be_connected = info_type != SQL_DRIVER_ODBC_VER;
  auto validated = ValidateConnectionHandle(connection, must_be_connected);
  if (!validated.ok()) {
    return ValidationFailure("SQLGetInfo::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* handle = *validated;
  // Tested before the type is looked at, so a negative length fails even for numeric answers,
  // which do not use the length. Zero passes.
  if (buffer_length < 0) {
    StatusRecord record(odbc_internal::SqlStateHY090(),
                        "Invalid Input BufferLength");
    TW_LOG(ERROR) << "SQLGetInfo:: " << record.message;
    return odbc_internal::ToSqlReturn(handle, record);
  }
  if (IsConnectionInformationType(info_type)) {
    return HandleConnectionInformationTypes(connection, info_type, value,
                                            buffer_length, string_length,
                                            must_be_connected);
  }
  if (auto writer = FindConstantAnswer(info_type)) {
    return writer->InfoValToResponse(handle, value, buffer_length,
                                     string_length);
  }
  // The records of the missed lookups are gone by now, so a new one is built with its own wording:
  // type 3 gives "SQLGetInfoInternal - Invalid infoType: 3".
  StatusRecord record(odbc_internal::SqlStateHY096(),
                      absl::StrCat("SQLGetInfoInternal - Invalid infoType: ",
                                   info_type));
  TW_LOG(ERROR) << "SQLGetInfo::InvalidType:: " << record.message;
  return odbc_internal::ToSqlReturn(handle, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
