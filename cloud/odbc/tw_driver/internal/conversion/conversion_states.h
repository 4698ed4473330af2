// The SQLSTATEs and messages of the value conversions that the shared
// diagnostics table does not already name.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERSION_STATES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERSION_STATES_H_

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Restricted data type attribute violation: the value's kind cannot be
// delivered as the C type asked for (an interval of several fields as a
// number, a year-month interval as a day-time one).
inline constexpr char kSqlState07006[] = "07006";
// Indicator variable required but not supplied (a NULL cell without one).
inline constexpr char kSqlState22002[] = "22002";
// Invalid datetime format.
inline constexpr char kSqlState22007[] = "22007";
// Datetime field overflow: a date or time structure naming no real moment.
inline constexpr char kSqlState22008[] = "22008";
// Interval field overflow.
inline constexpr char kSqlState22015[] = "22015";
// Invalid character value for cast.
inline constexpr char kSqlState22018[] = "22018";
// Optional feature not implemented.
inline constexpr char kSqlStateHYC00[] = "HYC00";

inline constexpr char kNumericOutOfRange[] = "Numeric value out of range";
inline constexpr char kConversionUnsupported[] = "Conversion is unsupported";
inline constexpr char kDestinationNull[] = "Destination buffer is null";
inline constexpr char kBufferNegative[] = "Buffer length is negative";
inline constexpr char kBufferInsufficient[] = "Buffer length is insufficient";
inline constexpr char kInvalidBufferLength[] = "Invalid Buffer length";
inline constexpr char kStringTruncated[] = "String data, right truncated";
inline constexpr char kBinaryTruncated[] = "Binary data, right truncated";
inline constexpr char kDataTruncated[] = "Data truncated";
inline constexpr char kFractionalTruncation[] = "Fractional truncation";
inline constexpr char kInvalidCharacterValue[] =
    "Invalid character value for cast";
inline constexpr char kInvalidDatetimeFormat[] = "Invalid datetime format";
inline constexpr char kDatetimeFieldOverflow[] = "Datetime field overflow";
inline constexpr char kIntervalFieldOverflow[] = "Interval field overflow";
inline constexpr char kNotSingleField[] =
    "Interval precision was not a single field";

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERSION_STATES_H_
