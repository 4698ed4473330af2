// Diagnostic records and their per-handle list.
//
// Every driver operation reports its outcome as a `StatusRecord` (one ODBC
// diagnostic record) or as a `StatusRecordOr<T>` (a record, a value, or both,
// with an optional SQLRETURN override). At the end of an ODBC call the worker
// hands the outcome to `ToSqlReturn`, which derives the call's SQLRETURN and
// appends the record to the handle's `Diagnostics`; the application reads
// them back with SQLGetDiagRec and SQLGetDiagField.
//
// Messages are stored bare; `kDiagMessagePrefix` is put in front of them
// only when they are read out.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DIAGNOSTICS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DIAGNOSTICS_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_internal {

// Pseudo-states that travel in the SQLSTATE field of a record.
inline constexpr char kSqlNoDataState[] = "SQL_NO_DATA";
inline constexpr char kSqlNeedDataState[] = "SQL_NEED_DATA";

// Row and column number of a record when they are unknown.
inline constexpr std::int32_t kUnknownRowOrColumn = -2;

// One ODBC diagnostic record. A record with an empty SQLSTATE and an empty
// message means success.
struct StatusRecord {
  // Not `= default`: value-initialising a defaulted constructor zero-fills
  // the whole record before the members' own initialisers run, and a
  // success record is made for every cell converted.
  StatusRecord() {}
  StatusRecord(std::string sql_state_in, std::string message_in,
               std::int32_t native_error_in = 0,
               std::int32_t column_number_in = kUnknownRowOrColumn,
               std::int32_t row_number_in = kUnknownRowOrColumn)
      : sql_state(std::move(sql_state_in)),
        message(std::move(message_in)),
        native_error(native_error_in),
        column_number(column_number_in),
        row_number(row_number_in) {}

  bool IsEmpty() const { return sql_state.empty() && message.empty(); }

  std::string sql_state;
  std::string message;
  std::int32_t native_error = 0;
  std::int32_t column_number = kUnknownRowOrColumn;
  std::int32_t row_number = kUnknownRowOrColumn;
  std::string connection_name;
  std::string server_name;
};

bool operator==(const StatusRecord& a, const StatusRecord& b);
inline bool operator!=(const StatusRecord& a, const StatusRecord& b) {
  return !(a == b);
}

// The empty record: success.
StatusRecord MakeSuccessStatusRecord();

// The placeholder held by a new or moved-from `StatusRecordOr`:
// "HY001" "default". Returned unchanged it reads as an error.
StatusRecord MakeDefaultStatusRecord();

// "HY009" "Invalid use of null pointer": a required pointer argument is null.
StatusRecord MakeNullPointerRecord();

// "01004" "String data, right truncated": text was cut to fit a buffer.
StatusRecord MakeTruncationRecord();

// "HY090" "Invalid string or buffer length".
StatusRecord MakeInvalidLengthRecord();

// SQL_SUCCESS for an empty record, SQL_SUCCESS_WITH_INFO for class "01",
// SQL_ERROR for anything else (pseudo-states and short states included).
SQLRETURN GetSqlReturnCode(const StatusRecord& record);

// Put before every message when it is read out (31 characters).
inline constexpr char kDiagMessagePrefix[] = "[Korvel][ODBC Tarnwell Driver] ";

// The SQLSTATEs whose subclass origin is "ODBC 3.0", in table order.
const std::vector<std::string>& Odbc3SqlStates();

// "ODBC 3.0" for SQLSTATEs of class "IM", else "ISO 9075".
std::string GetClassOrigin(const StatusRecord& record);
// "ODBC 3.0" for the SQLSTATEs of `Odbc3SqlStates`, else "ISO 9075".
std::string GetSubclassOrigin(const StatusRecord& record);

// SQLSTATE texts used throughout the driver.
std::string SqlState01004();
std::string SqlState22003();
std::string SqlStateHY000();
std::string SqlStateHY001();
std::string SqlStateHY009();
std::string SqlStateHY090();
std::string SqlStateHY024();
std::string SqlStateHY096();
std::string SqlState01S07();
std::string SqlState08S01();
std::string SqlStateHYT00();
std::string SqlStateHYC00();

// The outcome of a driver operation: an optional record, an optional
// SQLRETURN that overrides the one derived from the record, and an optional
// value. Success carries a value; failure carries a record.
template <typename T>
class StatusRecordOr {
 public:
  using value_type = T;

  StatusRecordOr() : record_(MakeDefaultStatusRecord()) {}

  // A failure (or, with an empty record, a value-less outcome).
  StatusRecordOr(StatusRecord record)  // NOLINT(runtime/explicit)
      : record_(std::move(record)) {}
  StatusRecordOr(StatusRecord record, SQLRETURN return_code_override)
      : record_(std::move(record)),
        return_code_override_(return_code_override) {}

  // A success.
  template <typename U = T,
            typename = std::enable_if_t<
                std::is_constructible<T, U&&>::value &&
                !std::is_same<std::decay_t<U>, StatusRecord>::value &&
                !std::is_same<std::decay_t<U>, StatusRecordOr>::value>>
  StatusRecordOr(U&& value)  // NOLINT(runtime/explicit)
      : value_(std::forward<U>(value)) {}

  StatusRecordOr(const StatusRecordOr&) = default;
  StatusRecordOr& operator=(const StatusRecordOr&) = default;

  StatusRecordOr(StatusRecordOr&& other) noexcept(
      std::is_nothrow_move_constructible<T>::value)
      : record_(std::move(other.record_)),
        return_code_override_(other.return_code_override_),
        value_(std::move(other.value_)) {
    other.ResetToPlaceholder();
  }
  StatusRecordOr& operator=(StatusRecordOr&& other) noexcept(
      std::is_nothrow_move_assignable<T>::value) {
    if (this != &other) {
      record_ = std::move(other.record_);
      return_code_override_ = other.return_code_override_;
      value_ = std::move(other.value_);
      other.ResetToPlaceholder();
    }
    return *this;
  }

  bool ok() const { return value_.has_value(); }
  bool has_value() const { return value_.has_value(); }

  const std::optional<StatusRecord>& record() const { return record_; }
  std::optional<StatusRecord>& record() { return record_; }
  // The record, or an empty one when none is held.
  StatusRecord record_or_success() const {
    return record_ ? *record_ : MakeSuccessStatusRecord();
  }
  const std::optional<SQLRETURN>& return_code_override() const {
    return return_code_override_;
  }

  // Throws std::runtime_error with the record's message when no value is held.
  const T& value() const& {
    CheckValue();
    return *value_;
  }
  T& value() & {
    CheckValue();
    return *value_;
  }
  T&& value() && {
    CheckValue();
    return std::move(*value_);
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // SQL_SUCCESS with a value; else the override; else the record's code.
  SQLRETURN GetReturnCode() const {
    if (value_) return SQL_SUCCESS;
    if (return_code_override_) return *return_code_override_;
    if (record_) return GetSqlReturnCode(*record_);
    return SQL_ERROR;
  }

 private:
  void CheckValue() const {
    if (!value_) {
      throw std::runtime_error(record_ ? record_->message
                                       : std::string("no value"));
    }
  }
  void ResetToPlaceholder() {
    record_ = MakeDefaultStatusRecord();
    return_code_override_.reset();
    value_.reset();
  }

  std::optional<StatusRecord> record_;
  std::optional<SQLRETURN> return_code_override_;
  std::optional<T> value_;
};

// The diagnostics of one handle: the header fields and the records appended
// during the current call, in order (record 1 first).
struct Diagnostics {
  // Appends a copy of the record (logged at INFO). Equal records are kept.
  void AddStatusRecord(const StatusRecord& record);
  // Empties the dynamic function text, zeroes the integers, drops the records.
  void Clear();

  std::string dynamic_function;
  std::int32_t dynamic_function_code = 0;
  SQLLEN cursor_row_count = 0;
  SQLLEN row_count = 0;
  std::vector<StatusRecord> records;
};

// The last step of every worker: SQL_SUCCESS when a value is held (nothing is
// appended); SQL_NO_DATA for the "SQL_NO_DATA" pseudo-state (nothing
// appended); otherwise the record is appended and the override, else the
// record's code, is returned. Throws std::logic_error when neither a value
// nor a record is held.
template <typename T>
SQLRETURN ToSqlReturn(Diagnostics& diagnostics,
                      const StatusRecordOr<T>& result);

// The same for a plain record: an empty record is SQL_SUCCESS.
SQLRETURN ToSqlReturn(Diagnostics& diagnostics, const StatusRecord& record);

namespace diagnostics_internal {
SQLRETURN AppendOutcome(Diagnostics& diagnostics, const StatusRecord& record,
                        const std::optional<SQLRETURN>& override_code);
}  // namespace diagnostics_internal

template <typename T>
SQLRETURN ToSqlReturn(Diagnostics& diagnostics,
                      const StatusRecordOr<T>& result) {
  if (result.has_value()) return SQL_SUCCESS;
  if (!result.record()) {
    throw std::logic_error("ToSqlReturn: outcome holds neither value nor record");
  }
  return diagnostics_internal::AppendOutcome(diagnostics, *result.record(),
                                             result.return_code_override());
}

// Forms taking any handle object that carries a `diagnostics` member.
template <typename Handle, typename T,
          typename = decltype(std::declval<Handle*>()->diagnostics)>
SQLRETURN ToSqlReturn(Handle* handle, const StatusRecordOr<T>& result) {
  return ToSqlReturn(handle->diagnostics, result);
}
template <typename Handle,
          typename = decltype(std::declval<Handle*>()->diagnostics)>
SQLRETURN ToSqlReturn(Handle* handle, const StatusRecord& record) {
  return ToSqlReturn(handle->diagnostics, record);
}

}  // namespace odbc_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DIAGNOSTICS_H_
