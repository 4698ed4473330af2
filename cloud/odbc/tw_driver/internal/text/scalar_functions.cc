/*
 * Turns the text of one ODBC function call into the service's SQL, and answers the SQLGetInfo
 * function masks from the same table. ParseCall finds the name and the text between the
 * parentheses, SplitArguments cuts that text up, a lookup by name and argument count picks a form,
 * and ReordersMarkers and Fill check and write it. A step that cannot go on makes the result
 * nullopt, which leaves the call as written. The tables are built on first use and only read
 * afterwards. The argument views point into the caller's text, so they hold only while that text
 * lives.
 */
#include "cloud/odbc/tw_driver/internal/text/scalar_functions.h"

#include <cstddef>
#include <map>
#include <utility>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// A form that keeps the call as written, for any number of arguments.
const std::vector<FunctionForm> kAsWritten = {{kAnyArity, nullptr}};

// Forms for a function of exactly one argument. The pointer is stored, not the characters, so
// `form` has to outlive the table; a string literal does.
std::vector<FunctionForm> One(const char* form) { return {{1, form}}; }

// An SQL_TSI_* interval: its service date part, its mask bit, and whether
// TIMESTAMPADD and TIMESTAMPDIFF have a faithful form for it. The service
// counts week boundaries (Sundays) between two values, not whole weeks, so
// TIMESTAMPDIFF has none for SQL_TSI_WEEK; fractions of a second below a
// microsecond exist in neither.
struct Interval {
  const char* odbc_name;
  const char* part;
  SQLUINTEGER bit;
  bool add;
  bool diff;
};

// Allocated on the first call and never freed, so the reference stays valid through program exit.
// The rows feed both the interval masks and the rewriting: changing a flag changes what is
// advertised and what is accepted together.
const std::vector<Interval>& Intervals() {
  static const auto* const intervals = new std::vector<Interval>{
      {"SQL_TSI_FRAC_SECOND", "", SQL_FN_TSI_FRAC_SECOND, false, false},
      {"SQL_TSI_SECOND", "SECOND", SQL_FN_TSI_SECOND, true, true},
      {"SQL_TSI_MINUTE", "MINUTE", SQL_FN_TSI_MINUTE, true, true},
      {"SQL_TSI_HOUR", "HOUR", SQL_FN_TSI_HOUR, true, true},
      {"SQL_TSI_DAY", "DAY", SQL_FN_TSI_DAY, true, true},
      {"SQL_TSI_WEEK", "WEEK", SQL_FN_TSI_WEEK, true, false},
      {"SQL_TSI_MONTH", "MONTH", SQL_FN_TSI_MONTH, true, true},
      {"SQL_TSI_QUARTER", "QUARTER", SQL_FN_TSI_QUARTER, true, true},
      {"SQL_TSI_YEAR", "YEAR", SQL_FN_TSI_YEAR, true, true},
  };
  return *intervals;
}

// The service type CONVERT's SQL_* type name casts to.
const std::map<std::string, std::string>& ConvertTypes() {
  // Keys are upper case because ConvertType upper-cases its argument before the lookup. Several
  // ODBC types share a target, as SQL_TINYINT and SQL_BIGINT both become INT64. A name that is
  // absent, such as SQL_GUID, leaves the CONVERT call as written.
  static const auto* const types = new std::map<std::string, std::string>{
      {"SQL_BIGINT", "INT64"},         {"SQL_INTEGER", "INT64"},
      {"SQL_SMALLINT", "INT64"},       {"SQL_TINYINT", "INT64"},
      {"SQL_BIT", "BOOL"},             {"SQL_CHAR", "STRING"},
      {"SQL_VARCHAR", "STRING"},       {"SQL_LONGVARCHAR", "STRING"},
      {"SQL_WCHAR", "STRING"},         {"SQL_WVARCHAR", "STRING"},
      {"SQL_WLONGVARCHAR", "STRING"},  {"SQL_DOUBLE", "FLOAT64"},
      {"SQL_FLOAT", "FLOAT64"},        {"SQL_REAL", "FLOAT64"},
      {"SQL_DECIMAL", "NUMERIC"},      {"SQL_NUMERIC", "NUMERIC"},
      {"SQL_BINARY", "BYTES"},         {"SQL_VARBINARY", "BYTES"},
      {"SQL_LONGVARBINARY", "BYTES"},  {"SQL_DATE", "DATE"},
      {"SQL_TYPE_DATE", "DATE"},       {"SQL_TIME", "TIME"},
      {"SQL_TYPE_TIME", "TIME"},       {"SQL_TIMESTAMP", "TIMESTAMP"},
      {"SQL_TYPE_TIMESTAMP", "TIMESTAMP"},
  };
  return *types;
}

bool IsSpace(char c) { return absl::ascii_isspace(static_cast<unsigned char>(c)); }
bool IsWordStart(char c) { return absl::ascii_isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return absl::ascii_isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

// The index behind the quoted run opening at `i`, or npos when unterminated.
std::size_t SkipQuoted(absl::string_view text, std::size_t i) {
  const char quote = text[i];
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    // A backslash takes the next character with it, so the middle quote of 'a\'b' does not close
    // the run.
    if (text[j] == '\\' && j + 1 < text.size()) {
      ++j;
    } else if (text[j] == quote) {
      // A doubled quote stands for one quote inside the run: in 'it''s' the pair at 3 and 4 is
      // stepped over, the quote at 6 closes, and the result is 7.
      if (j + 1 < text.size() && text[j + 1] == quote) {
        ++j;
      } else {
        return j + 1;
      }
    }
  }
  return absl::string_view::npos;
}

// One parsed call. `inner` is a view into the text given to ParseCall and must not outlive it. It
// is empty both for CURRENT_DATE and for CURRENT_DATE(), and `bare` tells the two apart.
struct Call {
  std::string name;  // upper-cased
  bool bare = false;
  absl::string_view inner;  // between the parentheses
};

// "NAME", or "NAME(...)" with the parentheses closing at the end.
std::optional<Call> ParseCall(absl::string_view text) {
  text = absl::StripAsciiWhitespace(text);
  if (text.empty() || !IsWordStart(text[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < text.size() && IsWordChar(text[i])) ++i;
  Call call;
  call.name = absl::AsciiStrToUpper(text.substr(0, i));
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i == text.size()) {
    call.bare = true;
    return call;
  }
  if (text[i] != '(') return std::nullopt;
  // `i` stays on the parenthesis, so the loop counts it first and `depth` is 1 before an argument
  // is read.
  const std::size_t open = i;
  int depth = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsQuote(c)) {
      const std::size_t end = SkipQuoted(text, i);
      if (end == absl::string_view::npos) return std::nullopt;
      // `end` is behind the closing quote; the loop's own increment makes up for the one taken
      // off.
      i = end - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) break;
    }
  }
  // The closing parenthesis must be the last character: in "YEAR(d) + 1" the loop stops at index 6
  // of 11 characters, so the text is more than one call. When nothing closes, `i` equals the size
  // and the first test rejects the text before text[i] is read.
  if (i + 1 != text.size() || text[i] != ')') return std::nullopt;
  call.inner = text.substr(open + 1, i - open - 1);
  return call;
}

// The arguments between the parentheses, split at top-level commas (or at
// the top-level keyword IN) and trimmed; nullopt when one is empty.
std::optional<std::vector<absl::string_view>> SplitArguments(
    absl::string_view inner, bool in_separated) {
  std::vector<absl::string_view> arguments;
  // NOW() has no arguments rather than one empty argument, so it must come out with a count of 0.
  if (absl::StripAsciiWhitespace(inner).empty()) return arguments;
  int depth = 0;
  std::size_t start = 0;
  auto cut = [&](std::size_t end, std::size_t next) {
    arguments.push_back(
        absl::StripAsciiWhitespace(inner.substr(start, end - start)));
    start = next;
  };
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (IsQuote(c)) {
      // Needs no npos check because ParseCall has already walked this text and rejected a quote
      // that never closes. Text from elsewhere would need that check first.
      i = SkipQuoted(inner, i) - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (depth == 0 && !in_separated && c == ',') {
      cut(i, i + 1);
    } else if (depth == 0 && in_separated && IsWordStart(c) &&
               (i == 0 || !IsWordChar(inner[i - 1]))) {
      std::size_t end = i;
      while (end < inner.size() && IsWordChar(inner[end])) ++end;
      // Only the whole word counts. In "inx IN pin" the word at 0 has three letters and is passed
      // over; the one at 4 is cut out, leaving "inx" and "pin".
      if (end - i == 2 && absl::EqualsIgnoreCase(inner.substr(i, 2), "IN")) {
        cut(i, end);
      }
      i = end - 1;
    }
  }
  // What follows the last separator is an argument too, so "a," yields an empty second one and is
  // turned down below.
  cut(inner.size(), inner.size());
  for (absl::string_view argument : arguments) {
    if (argument.empty()) return std::nullopt;
  }
  return arguments;
}

// `add` picks which of the two flags must hold: SQL_TSI_WEEK gives "WEEK" for TIMESTAMPADD but
// nullopt for TIMESTAMPDIFF. SQL_TSI_FRAC_SECOND has both flags off, so its empty part is never
// returned.
std::optional<std::string> IntervalPart(absl::string_view argument, bool add) {
  for (const Interval& interval : Intervals()) {
    if (absl::EqualsIgnoreCase(argument, interval.odbc_name) &&
        (add ? interval.add : interval.diff)) {
      return std::string(interval.part);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ConvertType(absl::string_view argument) {
  const auto found = ConvertTypes().find(absl::AsciiStrToUpper(argument));
  if (found == ConvertTypes().end()) return std::nullopt;
  return found->second;
}

// Looks inside nested clauses as well, since the marker in {fn CONVERT(?, SQL_DATE)} moves with
// the argument that holds it. A question mark inside quotes is plain text and does not count.
bool HoldsMarker(absl::string_view argument) {
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (IsQuote(argument[i])) {
      const std::size_t end = SkipQuoted(argument, i);
      if (end == absl::string_view::npos) return false;
      i = end - 1;
    } else if (argument[i] == '?') {
      return true;
    }
  }
  return false;
}

// Whether `form` writes two arguments holding parameter markers in the
// opposite order of the call.
bool ReordersMarkers(absl::string_view form,
                     const std::vector<absl::string_view>& arguments) {
  std::size_t last = 0;  // 1-based index of the last marked argument written
  for (std::size_t i = 0; i + 1 < form.size(); ++i) {
    if (form[i] != '$') continue;
    const std::size_t index = static_cast<std::size_t>(form[i + 1] - '0');
    if (index == 0 || index > arguments.size()) continue;
    // Arguments without a marker may move freely, as no bound value depends on their place.
    if (!HoldsMarker(arguments[index - 1])) continue;
    // In "STRPOS($2, $1)" with both arguments marked, `last` is 2 when 1 comes up, so the order is
    // broken. In "INSTR($2, $1, $3)" with an unmarked first argument only 2 and 3 are compared,
    // and they are in order.
    if (index < last) return true;
    last = index;
  }
  return false;
}

// `form` with its placeholders filled from `arguments`.
std::optional<std::string> Fill(absl::string_view form,
                                const std::vector<absl::string_view>& arguments,
                                absl::string_view database) {
  auto argument = [&](char digit) -> std::optional<absl::string_view> {
    const std::size_t index = static_cast<std::size_t>(digit - '1');
    if (digit < '1' || index >= arguments.size()) return std::nullopt;
    return arguments[index];
  };
  std::string out;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const char c = form[i];
    if (c == '$' && i + 1 < form.size()) {
      auto value = argument(form[i + 1]);
      if (!value) return std::nullopt;
      // Goes straight to the output and is not scanned again, so a '$' or '@' inside an argument
      // stays as it is.
      out.append(value->data(), value->size());
      ++i;
    } else if (c == '@' && i + 1 < form.size() && form[i + 1] == 'P') {
      // "@P" carries no argument number, so it is handled ahead of the three-character
      // placeholders.
      if (database.empty()) return std::nullopt;
      out += '\'';
      for (const char d : database) {
        // A backslash before a quote or backslash keeps the name from ending the literal early:
        // a'b is written 'a\'b'.
        if (d == '\'' || d == '\\') out += '\\';
        out += d;
      }
      out += '\'';
      ++i;
    } else if (c == '@' && i + 2 < form.size()) {
      auto value = argument(form[i + 2]);
      if (!value) return std::nullopt;
      std::optional<std::string> filled;
      // The letter after '@' selects the lookup. `filled` stays empty when the interval or type
      // has no counterpart, and the whole call is then kept instead of being written in part.
      if (form[i + 1] == 'A') filled = IntervalPart(*value, true);
      if (form[i + 1] == 'D') filled = IntervalPart(*value, false);
      if (form[i + 1] == 'T') filled = ConvertType(*value);
      if (!filled) return std::nullopt;
      out += *filled;
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// A row does two jobs: its name and forms drive the rewriting, and its bit goes into the mask of
// its info_type, so adding a row advertises the function as well. LOCATE stands twice because ODBC
// has two bits for it. The search by name stops at the first row, so the second one only
// contributes SQL_FN_STR_LOCATE_2.
const std::vector<ScalarFunction>& AdvertisedScalarFunctions() {
  constexpr SQLUSMALLINT kConvert = SQL_CONVERT_FUNCTIONS;
  constexpr SQLUSMALLINT kNumeric = SQL_NUMERIC_FUNCTIONS;
  constexpr SQLUSMALLINT kString = SQL_STRING_FUNCTIONS;
  constexpr SQLUSMALLINT kSystem = SQL_SYSTEM_FUNCTIONS;
  constexpr SQLUSMALLINT kTimeDate = SQL_TIMEDATE_FUNCTIONS;
  // The current time without a precision, or with one: the service keeps
  // microseconds, at least every precision ODBC asks for.
  auto current = [](const char* form) {
    // The one-argument form holds no "$1", so the precision is dropped: CURRENT_TIME(3) becomes
    // CURRENT_TIME().
    return std::vector<FunctionForm>{{kBare, form}, {0, form}, {1, form}};
  };
  // Rows with kAsWritten leave the text alone but are still needed, since a function without a row
  // is missing from its mask.
  static const auto* const functions = new std::vector<ScalarFunction>{
      {"CONVERT", kConvert, SQL_FN_CVT_CONVERT, false, {{2, "CAST($1 AS @T2)"}}},
      {"CAST", kConvert, SQL_FN_CVT_CAST, false, kAsWritten},

      {"ABS", kNumeric, SQL_FN_NUM_ABS, false, kAsWritten},
      {"ACOS", kNumeric, SQL_FN_NUM_ACOS, false, kAsWritten},
      {"ASIN", kNumeric, SQL_FN_NUM_ASIN, false, kAsWritten},
      {"ATAN", kNumeric, SQL_FN_NUM_ATAN, false, kAsWritten},
      {"ATAN2", kNumeric, SQL_FN_NUM_ATAN2, false, kAsWritten},
      {"CEILING", kNumeric, SQL_FN_NUM_CEILING, false, One("CEIL($1)")},
      {"COS", kNumeric, SQL_FN_NUM_COS, false, kAsWritten},
      {"COT", kNumeric, SQL_FN_NUM_COT, false, One("(1 / TAN($1))")},
      {"EXP", kNumeric, SQL_FN_NUM_EXP, false, kAsWritten},
      {"FLOOR", kNumeric, SQL_FN_NUM_FLOOR, false, kAsWritten},
      // ODBC's LOG is the natural logarithm.
      {"LOG", kNumeric, SQL_FN_NUM_LOG, false, One("LN($1)")},
      {"MOD", kNumeric, SQL_FN_NUM_MOD, false, kAsWritten},
      {"SIGN", kNumeric, SQL_FN_NUM_SIGN, false, kAsWritten},
      {"SIN", kNumeric, SQL_FN_NUM_SIN, false, kAsWritten},
      {"SQRT", kNumeric, SQL_FN_NUM_SQRT, false, kAsWritten},
      {"TAN", kNumeric, SQL_FN_NUM_TAN, false, kAsWritten},
      {"LOG10", kNumeric, SQL_FN_NUM_LOG10, false, kAsWritten},
      {"POWER", kNumeric, SQL_FN_NUM_POWER, false, kAsWritten},
      {"ROUND", kNumeric, SQL_FN_NUM_ROUND, false, kAsWritten},
      {"TRUNCATE", kNumeric, SQL_FN_NUM_TRUNCATE, false, {{2, "TRUNC($1, $2)"}}},

      {"CONCAT", kString, SQL_FN_STR_CONCAT, false, kAsWritten},
      // ODBC trims and ignores blanks only; the service's one-argument
      // forms trim all white space.
      {"LTRIM", kString, SQL_FN_STR_LTRIM, false, One("LTRIM($1, ' ')")},
      {"LENGTH", kString, SQL_FN_STR_LENGTH, false, One("LENGTH(RTRIM($1, ' '))")},
      {"LOCATE", kString, SQL_FN_STR_LOCATE, false,
       {{2, "STRPOS($2, $1)"}, {3, "INSTR($2, $1, $3)"}}},
      {"REPEAT", kString, SQL_FN_STR_REPEAT, false, kAsWritten},
      {"REPLACE", kString, SQL_FN_STR_REPLACE, false, kAsWritten},
      {"RTRIM", kString, SQL_FN_STR_RTRIM, false, One("RTRIM($1, ' ')")},
      {"SUBSTRING", kString, SQL_FN_STR_SUBSTRING, false,
       {{2, "SUBSTR($1, $2)"}, {3, "SUBSTR($1, $2, $3)"}}},
      {"ASCII", kString, SQL_FN_STR_ASCII, false, kAsWritten},
      {"CHAR", kString, SQL_FN_STR_CHAR, false, One("CHR($1)")},
      {"LOCATE", kString, SQL_FN_STR_LOCATE_2, false,
       {{2, "STRPOS($2, $1)"}, {3, "INSTR($2, $1, $3)"}}},
      {"CHAR_LENGTH", kString, SQL_FN_STR_CHAR_LENGTH, false, kAsWritten},
      {"CHARACTER_LENGTH", kString, SQL_FN_STR_CHARACTER_LENGTH, false,
       One("CHAR_LENGTH($1)")},
      {"OCTET_LENGTH", kString, SQL_FN_STR_OCTET_LENGTH, false,
       One("BYTE_LENGTH($1)")},
      {"POSITION", kString, SQL_FN_STR_POSITION, true, {{2, "STRPOS($2, $1)"}}},

      {"DATABASE", kSystem, SQL_FN_SYS_DBNAME, false, {{0, "@P"}}},
      {"IFNULL", kSystem, SQL_FN_SYS_IFNULL, false, kAsWritten},
      {"USER", kSystem, SQL_FN_SYS_USERNAME, false, {{0, "SESSION_USER()"}}},

      {"NOW", kTimeDate, SQL_FN_TD_NOW, false, {{0, "CURRENT_TIMESTAMP()"}}},
      {"CURDATE", kTimeDate, SQL_FN_TD_CURDATE, false, {{0, "CURRENT_DATE()"}}},
      {"DAYOFMONTH", kTimeDate, SQL_FN_TD_DAYOFMONTH, false,
       One("EXTRACT(DAY FROM $1)")},
      {"DAYOFWEEK", kTimeDate, SQL_FN_TD_DAYOFWEEK, false,
       One("EXTRACT(DAYOFWEEK FROM $1)")},
      {"DAYOFYEAR", kTimeDate, SQL_FN_TD_DAYOFYEAR, false,
       One("EXTRACT(DAYOFYEAR FROM $1)")},
      {"MONTH", kTimeDate, SQL_FN_TD_MONTH, false, One("EXTRACT(MONTH FROM $1)")},
      {"QUARTER", kTimeDate, SQL_FN_TD_QUARTER, false,
       One("EXTRACT(QUARTER FROM $1)")},
      // ODBC's week runs from 1 to 53: the ISO week, where the service's
      // plain WEEK starts at 0 before the first Sunday.
      {"WEEK", kTimeDate, SQL_FN_TD_WEEK, false, One("EXTRACT(ISOWEEK FROM $1)")},
      {"YEAR", kTimeDate, SQL_FN_TD_YEAR, false, One("EXTRACT(YEAR FROM $1)")},
      {"CURTIME", kTimeDate, SQL_FN_TD_CURTIME, false, {{0, "CURRENT_TIME()"}}},
      {"HOUR", kTimeDate, SQL_FN_TD_HOUR, false, One("EXTRACT(HOUR FROM $1)")},
      {"MINUTE", kTimeDate, SQL_FN_TD_MINUTE, false, One("EXTRACT(MINUTE FROM $1)")},
      {"SECOND", kTimeDate, SQL_FN_TD_SECOND, false, One("EXTRACT(SECOND FROM $1)")},
      {"TIMESTAMPADD", kTimeDate, SQL_FN_TD_TIMESTAMPADD, false,
       {{3, "DATETIME_ADD(CAST($3 AS DATETIME), INTERVAL $2 @A1)"}}},
      // The service counts boundaries from its second argument to its
      // first; negated, the arguments keep ODBC's order.
      {"TIMESTAMPDIFF", kTimeDate, SQL_FN_TD_TIMESTAMPDIFF, false,
       {{3, "(-DATETIME_DIFF(CAST($2 AS DATETIME), CAST($3 AS DATETIME), @D1))"}}},
      {"DAYNAME", kTimeDate, SQL_FN_TD_DAYNAME, false,
       One("FORMAT_DATE('%A', CAST($1 AS DATE))")},
      {"MONTHNAME", kTimeDate, SQL_FN_TD_MONTHNAME, false,
       One("FORMAT_DATE('%B', CAST($1 AS DATE))")},
      {"CURRENT_DATE", kTimeDate, SQL_FN_TD_CURRENT_DATE, false,
       {{kBare, "CURRENT_DATE()"}, {0, "CURRENT_DATE()"}}},
      {"CURRENT_TIME", kTimeDate, SQL_FN_TD_CURRENT_TIME, false,
       current("CURRENT_TIME()")},
      {"CURRENT_TIMESTAMP", kTimeDate, SQL_FN_TD_CURRENT_TIMESTAMP, false,
       current("CURRENT_TIMESTAMP()")},
      {"EXTRACT", kTimeDate, SQL_FN_TD_EXTRACT, false, kAsWritten},
  };
  return *functions;
}

std::optional<SQLUINTEGER> AdvertisedFunctionMask(SQLUSMALLINT info_type) {
  // These two masks come from the interval table, by the same flags that IntervalPart tests, so an
  // advertised interval has a date part to write.
  if (info_type == SQL_TIMEDATE_ADD_INTERVALS ||
      info_type == SQL_TIMEDATE_DIFF_INTERVALS) {
    SQLUINTEGER mask = 0;
    for (const Interval& interval : Intervals()) {
      const bool kept = info_type == SQL_TIMEDATE_ADD_INTERVALS ? interval.add
                                                                : interval.diff;
      if (kept) mask |= interval.bit;
    }
    return mask;
  }
  if (info_type != SQL_CONVERT_FUNCTIONS && info_type != SQL_NUMERIC_FUNCTIONS &&
      info_type != SQL_STRING_FUNCTIONS && info_type != SQL_SYSTEM_FUNCTIONS &&
      info_type != SQL_TIMEDATE_FUNCTIONS) {
    // nullopt and not 0, so that a caller can tell a type without a function mask from a mask with
    // no bits set.
    return std::nullopt;
  }
  SQLUINTEGER mask = 0;
  for (const ScalarFunction& function : AdvertisedScalarFunctions()) {
    // The info type has to match first, because bit values repeat between masks: SQL_FN_NUM_ABS
    // and SQL_FN_STR_CONCAT are both 1.
    if (function.info_type == info_type) mask |= function.bit;
  }
  return mask;
}

// For "LOCATE('b', 'abcb', 3)" the name leads to the LOCATE row, the count 3 picks "INSTR($2, $1,
// $3)", and Fill writes INSTR('abcb', 'b', 3).
std::optional<std::string> RewriteScalarFunction(absl::string_view text,
                                                 std::string* refusal,
                                                 absl::string_view database) {
  const std::optional<Call> call = ParseCall(text);
  if (!call) return std::nullopt;
  for (const ScalarFunction& function : AdvertisedScalarFunctions()) {
    if (call->name != function.odbc_name) continue;
    std::vector<absl::string_view> arguments;
    if (!call->bare) {
      auto split = SplitArguments(call->inner, function.in_separated);
      if (!split) return std::nullopt;
      arguments = *std::move(split);
    }
    // kBare is negative, so a name without parentheses cannot be mistaken for a call with some
    // number of arguments.
    const int arity = call->bare ? kBare : static_cast<int>(arguments.size());
    for (const FunctionForm& form : function.forms) {
      if (form.arity != arity && form.arity != kAnyArity) continue;
      // Has to come before the two calls below, which read the form as text.
      if (form.form == nullptr) return std::nullopt;
      if (ReordersMarkers(form.form, arguments)) {
        // `*refusal` is written on this path alone and never cleared here, so a caller that reuses
        // the string has to reset it.
        if (refusal != nullptr) {
          *refusal = std::string("{fn ") + function.odbc_name +
                     "} takes its arguments in another order on the service: "
                     "parameter markers may stand in only one of them";
        }
        return std::nullopt;
      }
      // May still be nullopt, for an interval or type without a counterpart or for DATABASE()
      // without a project.
      return Fill(form.form, arguments, database);
    }
    // The name is listed but not with this argument count, as in YEAR(a, b); the call is kept.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
