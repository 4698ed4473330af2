/*
 * Folds the fields of the source interval into one 64-bit total, in months or in seconds, and
 * splits that total over the fields of the target kind. The two totals never mix, since a month
 * has no fixed number of days. The fraction travels beside the seconds, because no larger unit
 * changes it. Errors return before the output is written, while truncation is reported after the
 * write. Intervals of a single field are built directly, without this arithmetic.
 */
#include "cloud/odbc/tw_driver/internal/conversion/interval_kinds.h"

#include <cstring>
#include <limits>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Day-time fields in order and their lengths in seconds.
constexpr std::uint64_t kUnits[4] = {86400, 3600, 60, 1};

// The first and last day-time field (0 day .. 3 second) of a kind.
void DayTimeRange(int kind, int* first, int* last) {
  // Any kind not listed ends up as minutes to seconds, so callers must rule out year-month and
  // unknown kinds first.
  switch (kind) {
    case SQL_IS_DAY: *first = 0; *last = 0; return;
    case SQL_IS_HOUR: *first = 1; *last = 1; return;
    case SQL_IS_MINUTE: *first = 2; *last = 2; return;
    case SQL_IS_SECOND: *first = 3; *last = 3; return;
    case SQL_IS_DAY_TO_HOUR: *first = 0; *last = 1; return;
    case SQL_IS_DAY_TO_MINUTE: *first = 0; *last = 2; return;
    case SQL_IS_DAY_TO_SECOND: *first = 0; *last = 3; return;
    case SQL_IS_HOUR_TO_MINUTE: *first = 1; *last = 2; return;
    case SQL_IS_HOUR_TO_SECOND: *first = 1; *last = 3; return;
    default: *first = 2; *last = 3; return;  // MINUTE_TO_SECOND
  }
}

void SetKind(SQL_INTERVAL_STRUCT* v, int kind) {
  const std::int32_t k = kind;
  // Copying the integer stores the kind without forming an enumeration value from it, the
  // counterpart of how IntervalKind reads it.
  std::memcpy(&v->interval_type, &k, sizeof(k));
}

StatusRecord Overflow() {
  TW_LOG(ERROR) << "ConvertIntervalToKind:: Interval field overflow";
  return StatusRecord(kSqlState22015, "Interval field overflow");
}

// A warning rather than an error: the caller must have stored the result before returning this.
StatusRecord Dropped() {
  TW_LOG(WARNING) << "ConvertIntervalToKind:: Fractional truncation";
  return StatusRecord(odbc_internal::SqlState01S07(), kFractionalTruncation);
}

constexpr std::uint64_t kMaxField = std::numeric_limits<std::uint32_t>::max();

}  // namespace

SQL_INTERVAL_STRUCT MakeSingleFieldInterval(int kind, bool negative,
                                            std::uint32_t value) {
  SQL_INTERVAL_STRUCT v;
  // Clears the padding and the unused fields too, so that equal intervals have equal bytes.
  std::memset(&v, 0, sizeof(v));
  SetKind(&v, kind);
  v.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
  SQL_DAY_SECOND_STRUCT& ds = v.intval.day_second;
  switch (kind) {
    case SQL_IS_YEAR: v.intval.year_month.year = value; break;
    case SQL_IS_MONTH: v.intval.year_month.month = value; break;
    case SQL_IS_DAY: ds.day = value; break;
    case SQL_IS_HOUR: ds.hour = value; break;
    case SQL_IS_MINUTE: ds.minute = value; break;
    // Besides SECOND, kinds that span several fields also land here and get the value as seconds.
    default: ds.second = value; break;
  }
  return v;
}

StatusRecord ConvertIntervalToKind(const SQL_INTERVAL_STRUCT& in, int kind,
                                   SQL_INTERVAL_STRUCT* out) {
  const int from = IntervalKind(in);
  const bool from_year_month = IsYearMonthIntervalKind(from);
  const bool from_day_time = IsDayTimeIntervalKind(from);
  SQL_INTERVAL_STRUCT result;
  std::memset(&result, 0, sizeof(result));
  SetKind(&result, kind);
  result.interval_sign = in.interval_sign == SQL_TRUE ? SQL_TRUE : SQL_FALSE;
  // A zero has no half of its own, so this comes before the check for mixed halves and lets it
  // become any kind. The input's fields are not read, and the sign is cleared so that there is no
  // minus zero.
  if (!from_year_month && !from_day_time) {  // the zero interval
    result.interval_sign = SQL_FALSE;
    *out = result;
    return StatusRecord();
  }
  if (from_year_month != IsYearMonthIntervalKind(kind)) {
    TW_LOG(ERROR) << "ConvertIntervalToKind:: interval kind " << from
                  << " cannot be delivered as kind " << kind;
    return StatusRecord(kSqlState07006,
                        "Restricted data type attribute violation");
  }
  bool dropped = false;
  if (from_year_month) {
    const SQL_YEAR_MONTH_STRUCT& ym = in.intval.year_month;
    // Widening before the multiplication keeps 4294967295 years from wrapping. A field the source
    // kind does not use is left out, as it may hold anything.
    const std::uint64_t months =
        (from == SQL_IS_MONTH ? 0 : std::uint64_t{ym.year} * 12) +
        (from == SQL_IS_YEAR ? 0 : ym.month);
    SQL_YEAR_MONTH_STRUCT& r = result.intval.year_month;
    if (kind == SQL_IS_MONTH) {
      if (months > kMaxField) return Overflow();
      r.month = static_cast<SQLUINTEGER>(months);
    } else {
      // Years can still overflow after the division: a month field of 12 or more carries into a
      // year field that may already be full.
      if (months / 12 > kMaxField) return Overflow();
      r.year = static_cast<SQLUINTEGER>(months / 12);
      if (kind == SQL_IS_YEAR_TO_MONTH) {
        r.month = static_cast<SQLUINTEGER>(months % 12);
      } else {
        dropped = months % 12 != 0;
      }
    }
  } else {
    const SQL_DAY_SECOND_STRUCT& ds = in.intval.day_second;
    int first = 0, last = 0;
    DayTimeRange(from, &first, &last);
    const std::uint64_t fields[4] = {ds.day, ds.hour, ds.minute, ds.second};
    std::uint64_t seconds = 0;
    for (int i = first; i <= last; ++i) seconds += fields[i] * kUnits[i];
    // Here the range is still that of the source; the next call replaces it with the target's.
    const std::uint32_t fraction = last == 3 ? ds.fraction : 0;

    DayTimeRange(kind, &first, &last);
    std::uint64_t values[4] = {0, 0, 0, 0};
    std::uint64_t rest = seconds;
    // For 1 day 2:3:4 the total is 93784 seconds. As HOUR_TO_SECOND that gives 26 hours with 184
    // left, then 3 minutes with 4 left, then 4 seconds.
    for (int i = first; i <= last; ++i) {
      values[i] = rest / kUnits[i];
      rest %= kUnits[i];
    }
    // Only the leading field needs the check; each later one is a remainder below 24 or 60.
    if (values[first] > kMaxField) return Overflow();
    // Whole seconds may remain below the last unit, and a fraction is lost whenever the target has
    // no seconds field.
    dropped = rest != 0 || (last != 3 && fraction != 0);
    SQL_DAY_SECOND_STRUCT& r = result.intval.day_second;
    r.day = static_cast<SQLUINTEGER>(values[0]);
    r.hour = static_cast<SQLUINTEGER>(values[1]);
    r.minute = static_cast<SQLUINTEGER>(values[2]);
    r.second = static_cast<SQLUINTEGER>(values[3]);
    r.fraction = last == 3 ? fraction : 0;
  }
  *out = result;
  return dropped ? Dropped() : StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
