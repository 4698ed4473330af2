/*
 * Checks how a status record becomes an ODBC return code and when it ends up in a handle's
 * diagnostics. An SQLSTATE is followed first through GetSqlReturnCode, then through
 * StatusRecordOr, where an explicit code can replace the derived one, and last through
 * ToSqlReturn, which decides whether the Diagnostics it is given receives the record. Other tests
 * fix default field values, what a move leaves behind, what Clear resets and which origin a state
 * reports. Each test builds its own objects, so their order does not matter.
 */
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both strings feed the record because the state alone does not decide the code: an empty state is
// a success only when the message is empty too.
struct ReturnCodeCase {
  const char* sql_state;
  const char* message;
  SQLRETURN expected;
};

// States beginning with "01" are successes with information. "X" and "0" are too short to have a
// two-character class and must still come out as plain errors. "SQL_NO_DATA" is an error at this
// level; turning it into the code of that name is left to ToSqlReturn.
TEST(GetSqlReturnCode, FollowsTheSqlState) {
  const ReturnCodeCase cases[] = {
      {"", "", SQL_SUCCESS},
      {"01004", "String data, right truncated", SQL_SUCCESS_WITH_INFO},
      {"01S07", "Fractional truncation", SQL_SUCCESS_WITH_INFO},
      {"X", "one character", SQL_ERROR},
      {"", "message without state", SQL_ERROR},
      {"0", "", SQL_ERROR},
      {"42000", "syntax", SQL_ERROR},
      {"SQL_NO_DATA", "", SQL_ERROR},
      {"SQL_NEED_DATA", "", SQL_ERROR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSqlReturnCode(StatusRecord(c.sql_state, c.message)),
              c.expected)
        << "state '" << c.sql_state << "' message '" << c.message << "'";
  }
}

TEST(StatusRecord, DefaultsAndHelpers) {
  StatusRecord success = MakeSuccessStatusRecord();
  EXPECT_TRUE(success.IsEmpty());
  EXPECT_EQ(success.native_error, 0);
  EXPECT_EQ(success.row_number, -2);
  EXPECT_EQ(success.column_number, -2);

  // Unlike the success record, the placeholder is not empty, so whatever still carries it counts
  // as failed.
  StatusRecord placeholder = MakeDefaultStatusRecord();
  EXPECT_EQ(placeholder.sql_state, "HY001");
  EXPECT_EQ(placeholder.message, "default");
  EXPECT_FALSE(placeholder.IsEmpty());

  // A length check catches a dropped or doubled character in these helpers; only 08S01 is compared
  // in full.
  for (const std::string& state :
       {SqlState01004(), SqlState22003(), SqlStateHY000(), SqlStateHY001(),
        SqlStateHY009(), SqlStateHY090(), SqlState01S07(), SqlState08S01(),
        SqlStateHYT00()}) {
    EXPECT_EQ(state.size(), 5u) << state;
  }
  EXPECT_EQ(SqlState08S01(), "08S01");
}

TEST(StatusRecordOr, HoldersAndReturnCodes) {
  // A holder that was never filled reports an error, so a forgotten result cannot pass for a
  // success.
  StatusRecordOr<std::string> fresh;
  ASSERT_TRUE(fresh.record().has_value());
  EXPECT_EQ(*fresh.record(), MakeDefaultStatusRecord());
  EXPECT_EQ(fresh.GetReturnCode(), SQL_ERROR);
  EXPECT_THROW(fresh.value(), std::runtime_error);

  StatusRecordOr<std::string> value(std::string("v"));
  EXPECT_EQ(value.GetReturnCode(), SQL_SUCCESS);
  EXPECT_FALSE(value.record().has_value());
  EXPECT_EQ(*value, "v");

  // The second argument takes precedence over the code derived from the state, which lets a bad
  // handle be told apart from an ordinary error.
  StatusRecordOr<std::string> invalid(StatusRecord("HY000", "Invalid handle type"),
                                      SQL_INVALID_HANDLE);
  EXPECT_EQ(invalid.GetReturnCode(), SQL_INVALID_HANDLE);

  // With no override the code follows the state, so this holder has no value and yet does not
  // report SQL_ERROR.
  StatusRecordOr<std::string> info(StatusRecord("01004", "cut"));
  EXPECT_EQ(info.GetReturnCode(), SQL_SUCCESS_WITH_INFO);
}

TEST(StatusRecordOr, MovedFromHoldsThePlaceholder) {
  StatusRecordOr<std::string> source(std::string("payload"));
  StatusRecordOr<std::string> moved(std::move(source));
  EXPECT_EQ(*moved, "payload");
  // A moved-from holder equals a default-constructed one: reading it later gives an error, not a
  // success with an emptied string.
  EXPECT_FALSE(source.has_value());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(*source.record(), MakeDefaultStatusRecord());

  // The target starts with a record and an override so that the assignment has something to
  // replace. If the old SQL_ERROR override survived, the target would report a failure while
  // holding "w".
  StatusRecordOr<std::string> target(StatusRecord("42000", "x"), SQL_ERROR);
  StatusRecordOr<std::string> other(std::string("w"));
  target = std::move(other);
  EXPECT_EQ(*target, "w");
  EXPECT_FALSE(target.return_code_override().has_value());
  EXPECT_EQ(other.GetReturnCode(), SQL_ERROR);  // NOLINT(bugprone-use-after-move)
}

TEST(ToSqlReturn, AppendsOnlyWhatTheCallReports) {
  struct Case {
    const char* name;
    StatusRecordOr<int> outcome;
    SQLRETURN expected;
    std::size_t appended;
  };
  // Carries a value and a record at once. The value wins: the result is SQL_SUCCESS with nothing
  // appended, although "01004" without a value gives SQL_SUCCESS_WITH_INFO and one record.
  StatusRecordOr<int> value_and_record(5);
  value_and_record.record() = StatusRecord("01004", "ignored");
  // Among the rows without a value, only "no data" appends nothing. The override changes the
  // returned code but does not keep the record out.
  Case cases[] = {
      {"value", StatusRecordOr<int>(7), SQL_SUCCESS, 0},
      {"value with record", value_and_record, SQL_SUCCESS, 0},
      {"truncation", StatusRecordOr<int>(StatusRecord("01004", "cut")),
       SQL_SUCCESS_WITH_INFO, 1},
      {"no data", StatusRecordOr<int>(StatusRecord("SQL_NO_DATA", "")),
       SQL_NO_DATA, 0},
      {"error", StatusRecordOr<int>(StatusRecord("42000", "bad")), SQL_ERROR, 1},
      {"override", StatusRecordOr<int>(StatusRecord("HY000", "h"), SQL_INVALID_HANDLE),
       SQL_INVALID_HANDLE, 1},
      {"placeholder", StatusRecordOr<int>(), SQL_ERROR, 1},
  };
  for (const auto& c : cases) {
    // A fresh object for each row makes the size the count of records added by that one call.
    Diagnostics diagnostics;
    EXPECT_EQ(ToSqlReturn(diagnostics, c.outcome), c.expected) << c.name;
    EXPECT_EQ(diagnostics.records.size(), c.appended) << c.name;
  }
}

TEST(ToSqlReturn, PlainRecords) {
  // Shared by all calls in this test on purpose: ToSqlReturn neither clears earlier records nor
  // merges equal ones, so two identical "HY090" failures leave two entries.
  Diagnostics diagnostics;
  EXPECT_EQ(ToSqlReturn(diagnostics, MakeSuccessStatusRecord()), SQL_SUCCESS);
  EXPECT_EQ(ToSqlReturn(diagnostics, StatusRecord("SQL_NO_DATA", "")),
            SQL_NO_DATA);
  EXPECT_THAT(diagnostics.records, IsEmpty());
  EXPECT_EQ(ToSqlReturn(diagnostics, StatusRecord("HY090", "len")), SQL_ERROR);
  EXPECT_EQ(ToSqlReturn(diagnostics, StatusRecord("HY090", "len")), SQL_ERROR);
  EXPECT_THAT(diagnostics.records, ElementsAre(StatusRecord("HY090", "len"),
                                               StatusRecord("HY090", "len")));
}

TEST(ToSqlReturn, HandleWithNeitherValueNorRecordIsAProgrammingError) {
  StatusRecordOr<int> empty;
  // A default holder still has the placeholder, so it must be reset to reach this state. With no
  // value and no record there is nothing to derive a code from, and ToSqlReturn throws.
  empty.record().reset();
  Diagnostics diagnostics;
  EXPECT_THROW(ToSqlReturn(diagnostics, empty), std::logic_error);
}

TEST(Diagnostics, ClearResetsHeaderAndRecords) {
  Diagnostics diagnostics;
  // Every field checked below first gets a value other than its cleared one, so a field that Clear
  // forgot would show up.
  diagnostics.dynamic_function = "SELECT";
  diagnostics.dynamic_function_code = 41;
  diagnostics.row_count = 5;
  diagnostics.cursor_row_count = 6;
  diagnostics.AddStatusRecord(StatusRecord("42000", "x"));
  diagnostics.Clear();
  EXPECT_EQ(diagnostics.dynamic_function, "");
  EXPECT_EQ(diagnostics.dynamic_function_code, 0);
  EXPECT_EQ(diagnostics.row_count, 0);
  EXPECT_EQ(diagnostics.cursor_row_count, 0);
  EXPECT_THAT(diagnostics.records, IsEmpty());
}

// The two origins are decided separately: "42S02" has an ISO class with an ODBC subclass, and
// "IM009" the reverse. The incomplete states "I" and "01S0" fall back to ISO 9075 for both.
TEST(Origins, ClassAndSubclass) {
  struct Case {
    const char* state;
    const char* class_origin;
    const char* subclass_origin;
  };
  const Case cases[] = {
      {"42S02", "ISO 9075", "ODBC 3.0"}, {"42000", "ISO 9075", "ISO 9075"},
      {"IM002", "ODBC 3.0", "ODBC 3.0"}, {"IM009", "ODBC 3.0", "ISO 9075"},
      {"I", "ISO 9075", "ISO 9075"},     {"HYT00", "ISO 9075", "ODBC 3.0"},
      {"01S0", "ISO 9075", "ISO 9075"},
  };
  for (const auto& c : cases) {
    StatusRecord record(c.state, "m");
    EXPECT_EQ(GetClassOrigin(record), c.class_origin) << c.state;
    EXPECT_EQ(GetSubclassOrigin(record), c.subclass_origin) << c.state;
  }
  // These sizes guard against accidental edits; adding a state to the table means raising the 42
  // here.
  EXPECT_EQ(Odbc3SqlStates().size(), 42u);
  EXPECT_EQ(std::string(kDiagMessagePrefix).size(), 31u);
}

}  // namespace
}  // namespace odbc_internal
}  // namespace cloud
}  // namespace korvel
