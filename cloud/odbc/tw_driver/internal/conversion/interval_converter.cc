// INTERVAL cells (the service's interval text) to text, numbers and
// interval structures. Text is the cell as stored; numbers and structures
// come from the parsed value and keep its sign.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_kinds.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/conversion/text_writers.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr char kName[] = "ConvertFromIntervalDSValue";
// Written into a character buffer too small for any digit of the value.
constexpr char kMask[] = "Y-M D H:M:S";

// Whole when it fits; cut with "01004" (full length reported) when the
// buffer holds more than 30 bytes or more than the text has digits;
// otherwise the start of the mask and "22003".
StatusRecord WriteIntervalText(absl::string_view text,
                               const ApplicationBuffer& buffer) {
  const auto n = static_cast<SQLLEN>(text.size());
  const auto digits = static_cast<SQLLEN>(CountDigits(text));
  auto* out = static_cast<char*>(buffer.target);
  const auto kept = static_cast<std::size_t>(buffer.buffer_length - 1);
  if (n < buffer.buffer_length) return WriteTextToApplicationBuffer(text, buffer);
  if (buffer.buffer_length > 30 || buffer.buffer_length > digits) {
    std::memcpy(out, text.data(), kept);
    out[kept] = '\0';
    buffer.SetLength(n);
    TW_LOG(WARNING) << kName << ":: Data truncated.";
    return StatusRecord(odbc_internal::SqlState01004(), kDataTruncated);
  }
  const std::size_t mask = std::min(kept, sizeof(kMask) - 1);
  std::memcpy(out, kMask, mask);
  std::memset(out + mask, 0, static_cast<std::size_t>(buffer.buffer_length) - mask);
  TW_LOG(ERROR) << kName << ":: Buffer length is insufficient.";
  return StatusRecord(odbc_internal::SqlState22003(), kBufferInsufficient);
}

StatusRecord WriteIntervalWide(absl::string_view text,
                               const ApplicationBuffer& buffer) {
  auto wide = Utf8ToUtf16(text);
  if (!wide.ok()) {
    const std::string message = wide.record_or_success().message;
    TW_LOG(ERROR) << kName << "::Utf8ToUtf16:: " << message;
    return StatusRecord(odbc_internal::SqlStateHY000(), message);
  }
  const auto length = static_cast<SQLINTEGER>(
      std::min<std::size_t>(wide->size(), 0x7ffffffe));
  return WStrIntervalBufferResponse(
      *wide, buffer.target, buffer.WideCapacity(), length,
      static_cast<SQLINTEGER>(CountDigits(text)), buffer.length_indicator);
}

// The signed value of a single-field interval.
StatusRecord SingleField(const SQL_INTERVAL_STRUCT& v, std::int64_t* value) {
  std::uint32_t magnitude = 0;
  StatusRecord record = GetIntervalSingleFieldValue(v, &magnitude);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << kName << "::GetIntervalSingleFieldValue:: "
                  << record.message;
    return record;
  }
  *value = v.interval_sign == SQL_TRUE ? -static_cast<std::int64_t>(magnitude)
                                       : magnitude;
  return StatusRecord();
}

}  // namespace

StatusRecord ConvertFromIntervalDSValue(const DSCell& cell,
                                        const ApplicationBuffer& buffer) {
  const absl::string_view text = cell.text();
  if (buffer.target == nullptr) return StatusRecord();
  // As bytes the value is its text, like the other values sent as text.
  if (buffer.c_type == SQL_C_BINARY) {
    return WriteTextAsBinary(kName, text, buffer);
  }
  if (IsCharOrBinaryCType(buffer.c_type) && buffer.buffer_length <= 0) {
    TW_LOG(ERROR) << kName << ":: Invalid Buffer length: "
                  << buffer.buffer_length;
    return StatusRecord(odbc_internal::SqlStateHY090(), kInvalidBufferLength);
  }
  // The column is described as text: text is the value as stored, whatever
  // its fields.
  if (buffer.c_type == SQL_C_CHAR) return WriteIntervalText(text, buffer);
  if (buffer.c_type == SQL_C_WCHAR) return WriteIntervalWide(text, buffer);
  if (!IsAcceptedCType(DSType::kInterval, buffer.c_type)) {
    return UnsupportedCType(kName, buffer.c_type);
  }
  SQL_INTERVAL_STRUCT v;
  std::memset(&v, 0, sizeof(v));
  StatusRecord parsed = ConvertStringToIntervalStruct(text, v);
  if (!parsed.IsEmpty()) {
    TW_LOG(ERROR) << kName << "::ConvertStringToIntervalStruct:: "
                  << parsed.message;
    // A value no interval kind holds has more than one field for a number.
    if (parsed.sql_state == kSqlState22015 && !IsIntervalCType(buffer.c_type)) {
      return StatusRecord(kSqlState07006, kNotSingleField);
    }
    return parsed;
  }
  if (IsIntervalCType(buffer.c_type)) {
    SQL_INTERVAL_STRUCT out;
    StatusRecord record =
        ConvertIntervalToKind(v, buffer.c_type - 100, &out);
    if (record.sql_state != odbc_internal::SqlState01S07() &&
        !record.IsEmpty()) {
      return record;
    }
    WriteInterval(out, buffer);
    return record;
  }
  std::int64_t value = 0;
  switch (buffer.c_type) {
    case SQL_C_NUMERIC: {
      StatusRecord record = SingleField(v, &value);
      if (!record.IsEmpty()) return record;
      const std::uint64_t magnitude =
          value < 0 ? 0 - static_cast<std::uint64_t>(value)
                    : static_cast<std::uint64_t>(value);
      WriteNumeric(10, value < 0, magnitude, buffer);
      return StatusRecord();
    }
    case SQL_C_SBIGINT: {
      StatusRecord record = SingleField(v, &value);
      if (!record.IsEmpty()) return record;
      WriteObject(value, buffer);
      return StatusRecord();
    }
    case SQL_C_ULONG: {
      StatusRecord record = SingleField(v, &value);
      if (!record.IsEmpty()) return record;
      return StoreCheckedNumber<std::uint32_t>(value, buffer);
    }
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
      return CheckIntervalFieldLimits(v, buffer);
    default:
      return UnsupportedCType(kName, buffer.c_type);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
