// The statement's attributes, descriptor slots and cursor closing.
#include <sqlext.h>

#include <cstdint>

#include "cloud/odbc/tw_driver/internal/constants/statement_attributes.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Checks the defaults twice: as a whole map and one by one through GetAttribute. Both are needed,
// because GetAttribute also gives 0 for an attribute that was never stored, so a row expecting 0
// does not show that the default is there.
TEST(StatementAttributesTest, NewStatementReportsTheDefaults) {
  StatementHandle statement(nullptr);
  EXPECT_EQ(statement.attributes, DefaultStatementAttributes());
  struct Case {
    SQLINTEGER attribute;
    SQLULEN expected;
  } const cases[] = {
      {SQL_ATTR_QUERY_TIMEOUT, 0},
      {SQL_ATTR_MAX_ROWS, 0},
      {SQL_ATTR_NOSCAN, SQL_NOSCAN_OFF},
      {SQL_ATTR_MAX_LENGTH, 0},
      {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY},
      {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON},
      {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF},
      {SQL_ATTR_ENABLE_AUTO_IPD, SQL_TRUE},
      {SQL_ATTR_METADATA_ID, SQL_FALSE},
      {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE},
      {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED},
  };
  for (const Case& c : cases) {
    auto value = statement.GetAttribute(c.attribute);
    ASSERT_TRUE(value.ok()) << c.attribute;
    EXPECT_EQ(*value, c.expected) << c.attribute;
  }
  EXPECT_EQ(statement.state, STMT_ALLOCATED);
  EXPECT_FALSE(statement.is_prepared);
  EXPECT_TRUE(statement.page_token.empty());
  // With no rows fetched and no column being read, both positions are -1; 0 would be a real row
  // index. CloseCursor has to bring back the same values.
  EXPECT_EQ(statement.result_set.cursor, -1);
  EXPECT_EQ(statement.result_set.get_data_column, -1);
}

// Runs each row on a fresh statement and checks one of three outcomes: stored and read back, HY024
// for a bad value, or HY092 for an attribute outside the table. Both refusals must leave the whole
// attribute map unchanged.
TEST(StatementAttributesTest, SetAndRefuse) {
  // Equals 4294967301. If the value were cut to 32 bits on its way in or out, it would read back
  // as 5 and the row would fail.
  constexpr SQLULEN kAboveFourGiga = (SQLULEN{1} << 32) + 5;
  struct Case {
    const char* label;
    SQLINTEGER attribute;
    SQLULEN value;
    const char* state;  // "" when accepted
  } const cases[] = {
      {"forward-only cursor", SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY,
       ""},
      {"dynamic cursor", SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_DYNAMIC, "HY024"},
      {"max rows above 2^32", SQL_ATTR_MAX_ROWS, kAboveFourGiga, ""},
      {"query timeout", SQL_ATTR_QUERY_TIMEOUT, 30, ""},
      {"noscan on", SQL_ATTR_NOSCAN, SQL_NOSCAN_ON, ""},
      {"noscan 2", SQL_ATTR_NOSCAN, 2, "HY024"},
      // Only the low 32 bits match an accepted value: still refused.
      {"noscan wide", SQL_ATTR_NOSCAN, (SQLULEN{1} << 32) + 1, "HY024"},
      {"lock concurrency", SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK, "HY024"},
      {"bookmarks", SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE, "HY024"},
      {"sensitive", SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, ""},
      {"scrollable", SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE, "HY024"},
      {"metadata id", SQL_ATTR_METADATA_ID, SQL_TRUE, ""},
      {"row array size", SQL_ATTR_ROW_ARRAY_SIZE, 10, "HY092"},
      {"row number", SQL_ATTR_ROW_NUMBER, 1, "HY092"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StatementHandle statement(nullptr);
    const auto before = statement.attributes;
    auto record = statement.SetAttribute(c.attribute, c.value);
    EXPECT_EQ(record.sql_state, c.state);
    auto read = statement.GetAttribute(c.attribute);
    // SetAttribute and GetAttribute consult the same table, so an attribute that cannot be set
    // cannot be read either.
    if (std::string(c.state) == "HY092") {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.record()->sql_state, "HY092");
      EXPECT_EQ(read.record()->message, "Invalid attribute");
      EXPECT_EQ(statement.attributes, before);
    } else if (std::string(c.state) == "HY024") {
      EXPECT_EQ(record.message, "Invalid attribute value");
      EXPECT_EQ(statement.attributes, before);
    } else {
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(*read, c.value);
    }
  }
  // An attribute in the table that was never stored reads 0.
  StatementHandle statement(nullptr);
  // Removes the defaults too, so the read below finds no entry and has to take the fallback of 0.
  statement.attributes.clear();
  EXPECT_EQ(*statement.GetAttribute(SQL_ATTR_MAX_LENGTH), 0u);
}

// Follows an explicit descriptor through the application row slot: set, seen by lookups, then
// unset with null. After that it checks that implementation slots refuse a replacement.
TEST(StatementDescriptorSetTest, ExplicitRowDescriptorSetAndUnset) {
  StatementHandle statement(nullptr);
  // Fetched before the slot changes, so the later comparison shows that unsetting brings back this
  // very descriptor and not a new one.
  DescriptorHandle* implicit_ard =
      statement.GetImplicitDescriptor(kApplicationRowDescriptor);
  DescriptorHandle mine(kExplicitDescriptor, nullptr);
  ASSERT_TRUE(
      statement.SetDescriptorHandle(kApplicationRowDescriptor, &mine).IsEmpty());
  EXPECT_EQ(statement.GetDescriptorHandle(kApplicationRowDescriptor), &mine);
  EXPECT_EQ(statement.GetDescriptorHandle(0), &mine);  // 0 is the row slot
  // The descriptor keeps its users as pairs of statement and role, so one statement could use it
  // in more than one slot.
  EXPECT_EQ(mine.Users().count({&statement, kApplicationRowDescriptor}), 1u);
  ASSERT_TRUE(statement.SetDescriptorHandle(kApplicationRowDescriptor, nullptr)
                  .IsEmpty());
  EXPECT_EQ(statement.GetDescriptorHandle(kApplicationRowDescriptor),
            implicit_ard);
  // Unsetting must also remove the user entry. The descriptor is declared after the statement and
  // so is destroyed first; by then the statement must no longer refer to it.
  EXPECT_FALSE(mine.HasUsers());

  // The refusal must leave each slot on its implicit descriptor.
  for (int role : {kImplementationRowDescriptor,
                   kImplementationParamDescriptor}) {
    auto record = statement.SetDescriptorHandle(role, &mine);
    EXPECT_EQ(record.sql_state, "HY017");
    EXPECT_EQ(record.message, "Invalid try to set implementation descriptor");
    EXPECT_EQ(statement.GetDescriptorHandle(role),
              statement.GetImplicitDescriptor(role));
  }
}

// Copying a set duplicates the contents of the implicit descriptors but carries over neither the
// explicit ones nor the registered users.
TEST(StatementDescriptorSetTest, CopyHasItsOwnImplicitDescriptorsOnly) {
  DescriptorSet source;
  DescriptorHandle explicit_ard(kExplicitDescriptor, nullptr);
  // The source gets two things the copy must leave behind, this pointer and the user on the IRD,
  // and two it must take along, the array size and record 1.
  source.explicit_ard = &explicit_ard;
  source.implicit_ard->header.array_size = 5;
  source.implicit_ard->SetDescriptorRecord(1, DescriptorRecord());
  source.ird->AddUser(nullptr, kImplementationRowDescriptor);

  const DescriptorSet copy(source);
  // Roles 1 to 4 name the four implicit descriptors, and each one's kind equals its role. The
  // pointers must differ from the source's, or a change through one set would show in the other.
  for (int role = 1; role <= 4; ++role) {
    ASSERT_NE(copy.Implicit(role), nullptr);
    EXPECT_NE(copy.Implicit(role), source.Implicit(role));
    EXPECT_EQ(copy.Implicit(role)->kind, role);
    EXPECT_FALSE(copy.Implicit(role)->HasUsers());
  }
  EXPECT_EQ(copy.implicit_ard->header.array_size, 5u);
  EXPECT_TRUE(copy.implicit_ard->HasRecord(1));
  EXPECT_EQ(copy.explicit_ard, nullptr);
  EXPECT_EQ(copy.explicit_apd, nullptr);
  // Role 0 has no implicit descriptor of its own, although GetDescriptorHandle treats 0 as the
  // application row slot.
  EXPECT_EQ(copy.Implicit(0), nullptr);
}

// Runs the same close with and without a prepared statement; only the state afterwards may differ.
TEST(StatementCloseCursorTest, BackToPreparedOrAllocated) {
  for (bool prepared : {true, false}) {
    SCOPED_TRACE(prepared);
    // Declared first: an explicit descriptor outlives its statements.
    DescriptorHandle mine(kExplicitDescriptor, nullptr);
    StatementHandle statement(nullptr);
    ASSERT_TRUE(statement.SetDescriptorHandle(kApplicationRowDescriptor, &mine)
                    .IsEmpty());
    ASSERT_TRUE(statement.SetAttribute(SQL_ATTR_MAX_ROWS, 7).IsEmpty());
    statement.is_prepared = prepared;
    // The fields are set by hand to look like an open cursor partway through a column: one row, a
    // further page waiting and a read offset of 3. Every one starts away from its reset value, so
    // a missed reset is noticed.
    statement.state = STMT_CURSOR_OPEN;
    statement.page_token = "next";
    statement.result_set.schema.push_back({0, DSType::kInt64, false});
    statement.result_set.rows.push_back({DSValue::FromObject(std::int64_t{1})});
    statement.result_set.cursor = 0;
    statement.result_set.get_data_offset = 3;
    statement.result_set.get_data_column = 1;

    statement.CloseCursor();
    EXPECT_EQ(statement.state, prepared ? STMT_PREPARED : STMT_ALLOCATED);
    EXPECT_TRUE(statement.page_token.empty());
    EXPECT_TRUE(statement.result_set.schema.empty());
    EXPECT_TRUE(statement.result_set.rows.empty());
    EXPECT_EQ(statement.result_set.cursor, -1);
    EXPECT_EQ(statement.result_set.get_data_offset, 0);
    EXPECT_EQ(statement.result_set.get_data_column, -1);
    // What the application configured outlives the cursor: the row limit and the explicit
    // descriptor are still in place.
    EXPECT_EQ(*statement.GetAttribute(SQL_ATTR_MAX_ROWS), 7u);
    EXPECT_EQ(statement.GetDescriptorHandle(kApplicationRowDescriptor), &mine);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
