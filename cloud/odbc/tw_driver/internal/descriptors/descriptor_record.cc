#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_record.h"

#include <algorithm>
#include <initializer_list>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/constants/descriptor_types.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::MakeSuccessStatusRecord;
using odbc_internal::StatusRecord;

constexpr char kInconsistent[] = "Inconsistent descriptor information";

StatusRecord Hy021(std::string message) {
  return StatusRecord("HY021", std::move(message));
}

StatusRecord Hy092() {
  return StatusRecord("HY092", "Invalid attribute/option identifier");
}

bool IsOneOf(SQLSMALLINT value, std::initializer_list<SQLSMALLINT> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The interval codes that carry seconds.
bool HasSeconds(SQLSMALLINT code) {
  return IsOneOf(code, {SQL_CODE_SECOND, SQL_CODE_DAY_TO_SECOND,
                        SQL_CODE_HOUR_TO_SECOND, SQL_CODE_MINUTE_TO_SECOND});
}

SQLULEN IntervalImplementationLength(SQLSMALLINT code) {
  switch (code) {
    case SQL_CODE_YEAR:
    case SQL_CODE_MONTH:
    case SQL_CODE_DAY:
    case SQL_CODE_HOUR:
    case SQL_CODE_MINUTE:
      return 2;
    case SQL_CODE_SECOND:
      return 9;
    case SQL_CODE_YEAR_TO_MONTH:
    case SQL_CODE_DAY_TO_HOUR:
    case SQL_CODE_HOUR_TO_MINUTE:
      return 5;
    case SQL_CODE_DAY_TO_MINUTE:
      return 8;
    case SQL_CODE_DAY_TO_SECOND:
      return 18;
    case SQL_CODE_HOUR_TO_SECOND:
      return 15;
    case SQL_CODE_MINUTE_TO_SECOND:
      return 12;
    default:
      return 0;
  }
}

const ConciseTypeEntry* FindByCode(const ConciseTypeEntry* begin,
                                   const ConciseTypeEntry* end,
                                   SQLSMALLINT code) {
  for (const ConciseTypeEntry* e = begin; e != end; ++e) {
    if (e->datetime_interval_code == code) return e;
  }
  return nullptr;
}

template <typename Entries>
const ConciseTypeEntry* FindCodeIn(const Entries& entries, SQLSMALLINT code) {
  return FindByCode(entries.data(), entries.data() + entries.size(), code);
}

// Whether some entry names `concise` (as SQL or C type) with `code` and the
// precision that goes with it.
template <typename Entries, typename PrecisionOf>
bool MatchesEntry(const Entries& entries, SQLSMALLINT concise,
                  SQLSMALLINT code, SQLSMALLINT precision,
                  PrecisionOf precision_of) {
  for (const ConciseTypeEntry& e : entries) {
    if ((e.sql_type == concise || e.c_type == concise) &&
        e.datetime_interval_code == code &&
        precision == precision_of(code)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsApplicationDescriptorKind(int kind) {
  return kind != 1 && kind != 2;
}

void DescriptorRecord::ApplyDatetime(SQLSMALLINT sql_type, SQLSMALLINT c_type,
                                     SQLSMALLINT code, int kind) {
  const bool application = IsApplicationDescriptorKind(kind);
  type = SQL_DATETIME;
  concise_type = application ? c_type : sql_type;
  datetime_interval_code = code;
  precision = code == SQL_CODE_TIMESTAMP ? 6 : 0;
  if (code == SQL_CODE_TIMESTAMP && kind == 2) {
    scale = 0;
  } else {
    scale = precision;
    if (application) {
      length = 0;
      datetime_interval_precision = 0;
      return;
    }
  }
  switch (code) {
    case SQL_CODE_DATE:
      length = 10;
      break;
    case SQL_CODE_TIME:
      length = 8;
      break;
    case SQL_CODE_TIMESTAMP:
      length = 26;
      break;
    default:
      length = 0;
  }
  datetime_interval_precision = 0;
}

void DescriptorRecord::ApplyInterval(SQLSMALLINT sql_type, SQLSMALLINT c_type,
                                     SQLSMALLINT code, int kind) {
  const bool application = IsApplicationDescriptorKind(kind);
  type = SQL_INTERVAL;
  concise_type = application ? c_type : sql_type;
  datetime_interval_precision = 2;
  datetime_interval_code = code;
  precision = scale = HasSeconds(code) ? 6 : 0;
  length = application ? 0 : IntervalImplementationLength(code);
}

void DescriptorRecord::ApplyDefaultCType() {
  type = concise_type = SQL_C_DEFAULT;
  length = 0;
  precision = 0;
  scale = 0;
  datetime_interval_code = 0;
  datetime_interval_precision = 0;
}

StatusRecord DescriptorRecord::SetConciseType(SQLSMALLINT c, int kind) {
  numeric_shape_set = false;
  if (const ConciseTypeEntry* e = FindConciseType(kIntervalConciseTypes, c)) {
    ApplyInterval(e->sql_type, e->c_type, e->datetime_interval_code, kind);
    return MakeSuccessStatusRecord();
  }
  if (const ConciseTypeEntry* e = FindConciseType(kDatetimeConciseTypes, c)) {
    ApplyDatetime(e->sql_type, e->c_type, e->datetime_interval_code, kind);
    return MakeSuccessStatusRecord();
  }
  if (c == SQL_C_DEFAULT && IsApplicationDescriptorKind(kind)) {
    ApplyDefaultCType();
    return MakeSuccessStatusRecord();
  }
  const std::string message = absl::StrCat("Illegal descriptor concise type: ", c);
  return IsApplicationDescriptorKind(kind) ? SetOtherCType(c, message)
                                           : SetOtherSQLType(c, message);
}

StatusRecord DescriptorRecord::SetType(SQLSMALLINT t, int kind) {
  numeric_shape_set = false;
  if (t == SQL_INTERVAL) {
    const ConciseTypeEntry* e =
        FindCodeIn(kIntervalConciseTypes, datetime_interval_code);
    if (e == nullptr) {
      TW_LOG(ERROR) << "DescriptorRecord::SetType:: Interval code "
                    << datetime_interval_code << " invalid or not supported.";
      return Hy021("Interval code invalid or not supported");
    }
    ApplyInterval(e->sql_type, e->c_type, e->datetime_interval_code, kind);
    return MakeSuccessStatusRecord();
  }
  if (t == SQL_DATETIME) {
    const ConciseTypeEntry* e =
        FindCodeIn(kDatetimeConciseTypes, datetime_interval_code);
    if (e == nullptr) {
      TW_LOG(ERROR) << "DescriptorRecord::SetType:: Datetime interval code "
                    << datetime_interval_code << " invalid or not supported.";
      return Hy021("Datetime interval code invalid or not supported");
    }
    ApplyDatetime(e->sql_type, e->c_type, e->datetime_interval_code, kind);
    return MakeSuccessStatusRecord();
  }
  if (t == SQL_C_DEFAULT && IsApplicationDescriptorKind(kind)) {
    ApplyDefaultCType();
    return MakeSuccessStatusRecord();
  }
  return IsApplicationDescriptorKind(kind)
             ? SetOtherCType(t, "Illegal descriptor type")
             : SetOtherSQLType(t, "Illegal descriptor type");
}

StatusRecord DescriptorRecord::SetOtherCType(SQLSMALLINT t,
                                             const std::string& message) {
  SQLSMALLINT p = 0;
  switch (t) {
    case SQL_C_CHAR:
    case SQL_C_BINARY:
      p = 1;
      break;
    case SQL_C_NUMERIC:
      p = 38;
      break;
    case SQL_C_LONG:
    case SQL_C_SHORT:
    case SQL_C_TINYINT:
    case SQL_C_BIT:
    case SQL_C_WCHAR:
    case SQL_C_SSHORT:
    case SQL_C_SLONG:
    case SQL_C_USHORT:
    case SQL_C_ULONG:
    case SQL_C_SBIGINT:
    case SQL_C_STINYINT:
    case SQL_C_UBIGINT:
    case SQL_C_UTINYINT:
      p = 0;
      break;
    case SQL_C_FLOAT:
      p = 24;
      break;
    case SQL_C_DOUBLE:
      p = 53;
      break;
    case SQL_C_GUID:
      p = 16;
      break;
    default:
      TW_LOG(ERROR) << "DescriptorRecord::SetOtherCType:: " << message << ": "
                    << t;
      return Hy021(message);
  }
  length = static_cast<SQLULEN>(p);
  datetime_interval_precision = 0;
  precision = p;
  concise_type = type = t;
  scale = 0;
  datetime_interval_code = 0;
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetOtherSQLType(SQLSMALLINT t,
                                               const std::string& message) {
  switch (t) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      length = 1;
      precision = 0;
      break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      precision = 38;
      length = 38;
      scale = 0;
      break;
    case SQL_INTEGER:
      length = 10;
      break;
    case SQL_SMALLINT:
      length = 5;
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      length = 15;
      precision = 53;
      break;
    case SQL_REAL:
      length = 7;
      precision = 24;
      break;
    case SQL_GUID:
      length = 36;
      precision = 0;
      break;
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      break;
    case SQL_BIT:
      length = 1;
      break;
    case SQL_TINYINT:
      length = 3;
      break;
    case SQL_BIGINT:
      length = 19;
      break;
    default:
      TW_LOG(ERROR) << "DescriptorRecord::SetOtherSQLType:: " << message << ": "
                    << t;
      return Hy021(message);
  }
  datetime_interval_precision = 0;
  concise_type = type = t;
  datetime_interval_code = 0;
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetDataPointer(SQLPOINTER pointer, int kind) {
  StatusRecord check = ConsistencyCheck();
  if (!check.IsEmpty()) {
    TW_LOG(ERROR) << "DescriptorRecord::SetDataPointer::ConsistencyCheck:: "
                  << check.message;
    return check;
  }
  if (kind != 2) data_ptr = pointer;
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetDisplaySize(SQLSMALLINT t, SQLULEN len,
                                              SQLSMALLINT p) {
  const SQLLEN l = static_cast<SQLLEN>(len);
  switch (t) {
    case 0:
      TW_LOG(ERROR) << "DescriptorRecord::SetDisplaySize:: Invalid "
                       "attribute/option identifier (type is null).";
      return Hy092();
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      display_size = p + 2;
      break;
    case SQL_INTEGER:
      display_size = 11;
      break;
    case SQL_SMALLINT:
      display_size = 6;
      break;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      display_size = 24;
      break;
    case SQL_DATETIME:
      display_size = 10;
      break;
    case SQL_INTERVAL:
      display_size = 8;
      break;
    case 11:  // the ODBC 2 timestamp code
      display_size = 19;
      break;
    case SQL_BIGINT:
      display_size = 20;
      break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      display_size = l * 2;
      break;
    default:
      display_size = l;
  }
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetOctetLength(SQLSMALLINT t, SQLULEN len,
                                              SQLSMALLINT p) {
  const SQLLEN l = static_cast<SQLLEN>(len);
  switch (t) {
    case 0:
      TW_LOG(ERROR) << "DescriptorRecord::SetOctetLength:: Invalid "
                       "attribute/option identifier (type is null).";
      return Hy092();
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
      octet_length = static_cast<SQLLEN>(p) * 4;
      break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      octet_length = p + 2;
      break;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
      octet_length = 20;
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      octet_length = 8;
      break;
    case SQL_REAL:
      octet_length = 4;
      break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      octet_length = 6;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_GUID:
      octet_length = 16;
      break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      octet_length = l * 2;
      break;
    default:
      octet_length = l;
  }
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetNumPrecRadix(SQLINTEGER value) {
  if (value != 0 && value != 2 && value != 10) {
    TW_LOG(ERROR) << "DescriptorRecord::SetNumPrecRadix:: Invalid "
                     "attribute/option identifier: "
                  << value;
    return Hy092();
  }
  num_prec_radix = value;
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetParameterType(SQLSMALLINT value) {
  if (value != SQL_PARAM_INPUT && value != SQL_PARAM_INPUT_OUTPUT &&
      value != SQL_PARAM_OUTPUT) {
    TW_LOG(ERROR)
        << "DescriptorRecord::SetParameterType:: Invalid parameter type: "
        << value;
    return StatusRecord("HY105", "Invalid parameter type");
  }
  parameter_type = value;
  return MakeSuccessStatusRecord();
}

StatusRecord DescriptorRecord::SetUnnamed(SQLSMALLINT value) {
  if (value != SQL_UNNAMED) {
    TW_LOG(ERROR) << "DescriptorRecord::SetUnnamed:: Invalid descriptor field "
                     "identifier: "
                  << value;
    return StatusRecord("HY091", "Invalid descriptor field identifier");
  }
  unnamed = value;
  return MakeSuccessStatusRecord();
}

void DescriptorRecord::AssignName(absl::string_view text, SQLINTEGER n) {
  if (text.empty() || n == 0) {
    name.clear();
    unnamed = SQL_UNNAMED;
    return;
  }
  if (n > 0 && static_cast<std::size_t>(n) < text.size()) {
    text = text.substr(0, static_cast<std::size_t>(n));
  }
  name.assign(text.data(), text.size());
  unnamed = SQL_NAMED;
}

StatusRecord DescriptorRecord::ConsistencyCheck() const {
  const SQLSMALLINT t = type;
  const SQLSMALLINT c = concise_type;
  const SQLSMALLINT d = datetime_interval_code;
  if (t == SQL_C_DEFAULT && c == SQL_C_DEFAULT) return MakeSuccessStatusRecord();
  if (t == SQL_INTERVAL &&
      MatchesEntry(kIntervalConciseTypes, c, d, precision,
                   [](SQLSMALLINT code) { return HasSeconds(code) ? 6 : 0; })) {
    return MakeSuccessStatusRecord();
  }
  if (t == SQL_DATETIME &&
      MatchesEntry(kDatetimeConciseTypes, c, d, precision,
                   [](SQLSMALLINT code) {
                     return code == SQL_CODE_TIMESTAMP ? 6 : 0;
                   })) {
    return MakeSuccessStatusRecord();
  }
  // The ODBC 2 date, time and timestamp codes carry no precision rule.
  if (t == SQL_DATETIME && ((c == 9 && d == 1) || (c == 10 && d == 2) ||
                            (c == 11 && d == 3))) {
    return MakeSuccessStatusRecord();
  }
  if (t == c && (ContainsTypeCode(kValidDescriptorSqlTypes, t) ||
                 ContainsTypeCode(kValidDescriptorCTypes, t))) {
    return MakeSuccessStatusRecord();
  }
  TW_LOG(ERROR) << "DescriptorRecord::ConsistencyCheck:: Inconsistent "
                   "descriptor information. Type: "
                << t << ", ConciseType: " << c;
  return Hy021(kInconsistent);
}

void DescriptorRecord::PopulateCatalogColumn(absl::string_view column,
                                             bool type_info) {
  auto in = [column](std::initializer_list<absl::string_view> names) {
    return std::find(names.begin(), names.end(), column) != names.end();
  };
  struct Group {
    SQLSMALLINT concise_type;
    const char* type_name;
    SQLULEN length;  // 0: the length the concise type sets
    SQLSMALLINT precision;
    bool wide_varchar;
  };
  Group group{};
  if (in({"TABLE_CAT", "COLUMN_NAME", "PKCOLUMN_NAME", "PKTABLE_CAT",
          "FKTABLE_CAT", "FKCOLUMN_NAME", "FK_NAME", "PK_NAME", "TYPE_NAME",
          "INDEX_NAME", "FILTER_CONDITION"})) {
    group = {SQL_WVARCHAR, "WVARCHAR", 128, 128, true};
  } else if (in({"INDEX_QUALIFIER"})) {
    group = {SQL_WVARCHAR, "WVARCHAR", 255, 255, true};
  } else if (in({"TABLE_SCHEM", "TABLE_NAME", "PKTABLE_SCHEM", "PKTABLE_NAME",
                 "FKTABLE_SCHEM", "FKTABLE_NAME"})) {
    group = {SQL_WVARCHAR, "WVARCHAR", 1024, 1024, true};
  } else if (in({"DATA_TYPE", "DECIMAL_DIGITS", "NULLABLE", "SQL_DATA_TYPE",
                 "SQL_DATETIME_SUB", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                 "DEFERRABILITY", "NON_UNIQUE", "TYPE", "SCOPE",
                 "PSEUDO_COLUMN", "CASE_SENSITIVE", "SEARCHABLE",
                 "UNSIGNED_ATTRIBUTE", "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE",
                 "MINIMUM_SCALE", "MAXIMUM_SCALE", "INTERVAL_PRECISION"})) {
    group = {SQL_SMALLINT, "SMALLINT", 0, 5, false};
  } else if (in({"COLUMN_SIZE", "BUFFER_LENGTH", "ORDINAL_POSITION",
                 "CARDINALITY", "PAGES"}) ||
             (type_info && column == "NUM_PREC_RADIX")) {
    group = {SQL_INTEGER, "INTEGER", 0, 10, false};
  } else if (in({"ASC_OR_DESC"})) {
    group = {SQL_WCHAR, "WCHAR", 1, 1, false};
  }
  if (group.type_name != nullptr) {
    type_name = local_type_name = group.type_name;
    SetConciseType(group.concise_type, 1);
    if (group.length != 0) length = group.length;
    precision = group.precision;
    searchable = 0;
    scale = 0;
    if (group.wide_varchar) case_sensitive = 0;
    SetDisplaySize(concise_type, length, precision);
    SetOctetLength(concise_type, length, precision);
  }
  if (in({"TABLE_NAME", "COLUMN_NAME", "PKTABLE_NAME", "PKCOLUMN_NAME",
          "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "DATA_TYPE", "TYPE_NAME",
          "TYPE", "ORDINAL_POSITION"})) {
    nullable = SQL_NO_NULLS;
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
