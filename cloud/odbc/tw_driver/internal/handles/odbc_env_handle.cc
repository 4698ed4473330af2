/*
 * Keeps the four environment attributes of a handle and answers the application's gets and sets. A
 * set passes through ParseVal, which turns the ODBC number into a choice index; the attribute's
 * value class looks that index up in its own table, and the new object replaces the one the handle
 * points to. A get finds the current object and copies its number out. The indices ParseVal
 * returns and the order of each table must therefore change together.
 */
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Returns a copy of the chosen entry. An index outside the table falls back to entry 0, so a value
// object holds a listed choice: with a count of 3, both 3 and -1 give the first entry. The table
// needs at least one entry.
EnvAttrValue Choose(const EnvAttrValue* choices, int count, int index) {
  return choices[(index >= 0 && index < count) ? index : 0];
}

constexpr SQLINTEGER kOdbcVersion = SQL_ATTR_ODBC_VERSION;
constexpr SQLINTEGER kConnectionPooling = SQL_ATTR_CONNECTION_POOLING;
constexpr SQLINTEGER kCpMatch = SQL_ATTR_CP_MATCH;
constexpr SQLINTEGER kOutputNts = SQL_ATTR_OUTPUT_NTS;

// The return code is derived from the same record that is stored, so what the caller gets back and
// what the diagnostics say agree.
SQLRETURN Report(odbc_internal::Diagnostics& diagnostics,
                 const StatusRecord& record) {
  diagnostics.AddStatusRecord(record);
  return odbc_internal::GetSqlReturnCode(record);
}

// Takes two texts because the log wording and the application's message differ for three of the
// four attributes.
SQLRETURN ReportMissing(odbc_internal::Diagnostics& diagnostics,
                        const char* log_line, const char* message) {
  TW_LOG(ERROR) << "EnvironmentHandle::GetAttribute:: " << log_line;
  return Report(diagnostics, StatusRecord("HY001", message));
}

}  // namespace

// The base has to be initialised by one expression, so a lambda is called on the spot; its static
// table is built once, on first use. Position and ODBC number coincide here, which lets ParseVal
// return the number itself as the index.
EnvAttrConnectionPool::EnvAttrConnectionPool(int index)
    : EnvAttrValue([index] {
        static const EnvAttrValue kChoices[] = {{"SQL_CP_OFF", 0},
                                                {"SQL_CP_ONE_PER_DRIVER", 1},
                                                {"SQL_CP_ONE_PER_HENV", 2}};
        return Choose(kChoices, 3, index);
      }()) {}

EnvAttrConnectionPoolMatch::EnvAttrConnectionPoolMatch(int index)
    : EnvAttrValue([index] {
        static const EnvAttrValue kChoices[] = {{"SQL_CP_STRICT_MATCH", 0},
                                                {"SQL_CP_RELAXED_MATCH", 1}};
        return Choose(kChoices, 2, index);
      }()) {}

// Index and number differ here: index 0 holds 2 and index 1 holds 3. The default argument 1
// therefore means ODBC 3, while an index out of range falls back to ODBC 2.
EnvAttrOdbcVersion::EnvAttrOdbcVersion(int index)
    : EnvAttrValue([index] {
        static const EnvAttrValue kChoices[] = {{"SQL_OV_ODBC2", 2},
                                                {"SQL_OV_ODBC3", 3}};
        return Choose(kChoices, 2, index);
      }()) {}

// There is one possible value, so no index is taken.
EnvAttrOutputNTS::EnvAttrOutputNTS() : EnvAttrValue{"SQL_TRUE", 1} {}

StatusRecord UnSupportedValue(const std::string& message,
                              const std::string& value_text) {
  StatusRecord record("HY024", message + value_text);
  TW_LOG(ERROR) << "UnSupportedValue:: " << record.message;
  return record;
}

StatusRecordOr<int> ParseVal(SQLINTEGER attribute, std::int32_t value) {
  // Refused values are shown as unsigned numbers, as the 32-bit value the
  // application passed.
  const std::string value_text =
      std::to_string(static_cast<std::uint32_t>(value));
  switch (attribute) {
    case kOdbcVersion:
      // Returns the table position, not the number: SQL_OV_ODBC3 is 3 and gives index 1, which
      // EnvAttrOdbcVersion turns back into 3. Other versions, SQL_OV_ODBC3_80 (380) among them,
      // are refused.
      if (value == SQL_OV_ODBC2) return 0;
      if (value == SQL_OV_ODBC3) return 1;
      return UnSupportedValue(
          "Unsupported attribute value for EnvAttrOdbcVersion:", value_text);
    case kConnectionPooling:
      // The value is signed, so the lower bound is needed too: -1 is refused, and its message
      // shows 4294967295.
      if (value >= 0 && value <= 2) return static_cast<int>(value);
      return UnSupportedValue(
          "Unsupported attribute value for EnvAttrConnectionPool:", value_text);
    case kCpMatch:
      if (value == 0 || value == 1) return static_cast<int>(value);
      return UnSupportedValue(
          "Unsupported attribute value for EnvAttrConnectionPoolMatch:",
          value_text);
    case kOutputNts:
      if (value == SQL_TRUE) return 0;
      return UnSupportedValue(
          "Unsupported attribute value for EnvAttrOutputNTS:", value_text);
    // The message names the attribute here, since the value was never looked at.
    default:
      return UnSupportedValue(
          "Unsupported environment attribute passed to SetAttribute: ",
          std::to_string(attribute));
  }
}

// The default arguments give SQL_CP_OFF, SQL_CP_STRICT_MATCH, SQL_OV_ODBC3 and SQL_TRUE, so a get
// succeeds before the application has set anything.
EnvironmentHandle::EnvironmentHandle()
    : HandleHeader(kEnvironmentHandleTag),
      connection_pool(std::make_shared<const EnvAttrConnectionPool>()),
      cp_match(std::make_shared<const EnvAttrConnectionPoolMatch>()),
      odbc_version(std::make_shared<const EnvAttrOdbcVersion>()),
      output_nts(std::make_shared<const EnvAttrOutputNTS>()) {}

SQLRETURN EnvironmentHandle::GetAttribute(SQLINTEGER attribute,
                                          SQLINTEGER* value) {
  // Borrowed from the shared pointer of the chosen member, so it is valid only while that member
  // is not replaced. Failing branches return before the final copy, leaving the caller's `value`
  // unwritten.
  const EnvAttrValue* current = nullptr;
  switch (attribute) {
    case kOdbcVersion:
      // The constructor fills this pointer, but the members are public and can be reset from
      // outside, so each case checks its own before use.
      if (!odbc_version) {
        return ReportMissing(
            diagnostics, "Internal error: odbc_version not initialized",
            "Internal error: attribute value for odbc version not initialized");
      }
      current = odbc_version.get();
      break;
    case kConnectionPooling:
      if (!connection_pool) {
        return ReportMissing(diagnostics,
                             "Internal error: null connection pool",
                             "Internal error: null connection pool");
      }
      current = connection_pool.get();
      break;
    case kCpMatch:
      if (!cp_match) {
        return ReportMissing(
            diagnostics, "Internal error: cp_match not initialized",
            "Internal error: attribute value for cp match not initialized");
      }
      current = cp_match.get();
      break;
    case kOutputNts:
      if (!output_nts) {
        return ReportMissing(
            diagnostics, "Internal error: output_nts not initialized",
            "Internal error: attribute value for output nts not initialized");
      }
      current = output_nts.get();
      break;
    default:
      return Report(diagnostics,
                    UnSupportedValue(
                        "Unsupported environment attribute passed to "
                        "GetAttribute: ",
                        std::to_string(attribute)));
  }
  *value = current->value;
  return SQL_SUCCESS;
}

SQLRETURN EnvironmentHandle::SetAttribute(SQLINTEGER attribute,
                                          std::int32_t value) {
  // Parsing comes before any member is touched, which is what keeps the old value after a refusal.
  StatusRecordOr<int> index = ParseVal(attribute, value);
  if (!index.ok()) {
    const StatusRecord& record = *index.record();
    // UnSupportedValue has already logged the refusal. A known attribute gets a second line that
    // names this call; an unknown one does not.
    const bool known = attribute == kOdbcVersion ||
                       attribute == kConnectionPooling ||
                       attribute == kCpMatch || attribute == kOutputNts;
    if (known) {
      TW_LOG(ERROR) << "EnvironmentHandle::SetAttribute::ParseVal:: "
                    << record.message;
    }
    return Report(diagnostics, record);
  }
  switch (attribute) {
    case kOdbcVersion:
      odbc_version = std::make_shared<const EnvAttrOdbcVersion>(*index);
      break;
    case kConnectionPooling:
      connection_pool = std::make_shared<const EnvAttrConnectionPool>(*index);
      break;
    case kCpMatch:
      cp_match = std::make_shared<const EnvAttrConnectionPoolMatch>(*index);
      break;
    // ParseVal has refused everything but the four attributes, so only output NTS arrives here. A
    // fifth attribute accepted there needs its own case, or setting it would replace `output_nts`
    // instead.
    default:
      output_nts = std::make_shared<const EnvAttrOutputNTS>();
      break;
  }
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
