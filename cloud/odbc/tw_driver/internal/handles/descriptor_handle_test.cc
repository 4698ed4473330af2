/*
 * Checks how a descriptor's count, records and users behave as records are stored, read, replaced,
 * unbound and copied. Numbers and AddRecords are the shared helpers: one reads the record numbers
 * back, the other fills a descriptor through SetDescriptorRecord so that the count is maintained.
 * Connections and statements are passed as null, which works because the descriptor only stores
 * those pointers in the paths used here.
 */
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"

#include <initializer_list>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAreArray;

// Follows map order, so the expected lists in the tests must be ascending.
std::vector<SQLSMALLINT> Numbers(const DescriptorHandle& d) {
  std::vector<SQLSMALLINT> numbers;
  for (const auto& entry : d.records) numbers.push_back(entry.first);
  return numbers;
}

void AddRecords(DescriptorHandle& d, std::initializer_list<SQLSMALLINT> ns) {
  for (SQLSMALLINT n : ns) d.SetDescriptorRecord(n, DescriptorRecord());
}

TEST(DescriptorHandleTest, NewDescriptors) {
  DescriptorHandle implicit(kApplicationRowDescriptor, nullptr);
  EXPECT_EQ(implicit.type_tag, kDescriptorHandleTag);
  EXPECT_EQ(implicit.header.count, 0);
  EXPECT_EQ(implicit.header.array_size, 1u);
  EXPECT_EQ(implicit.header.alloc_type, SQL_DESC_ALLOC_AUTO);
  DescriptorHandle explicit_one(kExplicitDescriptor, nullptr);
  EXPECT_EQ(explicit_one.header.alloc_type, SQL_DESC_ALLOC_USER);
}

// The count follows the highest record present as records come and go.
TEST(DescriptorHandleTest, CountFollowsRecords) {
  struct Case {
    const char* name;
    std::initializer_list<SQLSMALLINT> records;
    // The marker for "none" cannot be -1, because -1 is itself a tested input.
    int unbind_from;      // UnbindAllDescriptorRecordsFrom, or -100 for none
    int unbind_one;       // UnbindDescriptorRecord, or -100 for none
    const char* state;    // of the unbind
    std::vector<SQLSMALLINT> left;
    SQLSMALLINT count;
  } const cases[] = {
      {"sparse", {5}, -100, -100, "", {5}, 5},
      {"from 1", {0, 1, 2, 3}, 1, -100, "", {0, 1}, 1},
      {"from 0 keeps the bookmark", {0, 1, 2, 3}, 0, -100, "", {0}, 0},
      {"from -1", {0, 1, 2}, -1, -100, "07009", {0, 1, 2}, 2},
      {"one, the highest", {1, 3}, -100, 3, "", {1}, 1},
      {"one, absent", {1, 3}, -100, 2, "HY000", {1, 3}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DescriptorHandle d(kApplicationRowDescriptor, nullptr);
    AddRecords(d, c.records);
    // Stays empty when the unbind succeeds, which is what the cases with an empty state expect.
    std::string state;
    if (c.unbind_from != -100) {
      // A negative number is rejected before anything is erased, so the "from -1" case keeps all
      // three records and count 2. Unbinding from 0 leaves the bookmark record in place with a
      // count of 0.
      state = d.UnbindAllDescriptorRecordsFrom(c.unbind_from).sql_state;
    }
    if (c.unbind_one != -100) {
      auto removed = d.UnbindDescriptorRecord(c.unbind_one);
      // The outcome holds a record only on failure, so ok() must be tested before record() is
      // dereferenced.
      if (!removed.ok()) state = removed.record()->sql_state;
    }
    EXPECT_EQ(state, c.state);
    EXPECT_THAT(Numbers(d), ElementsAreArray(c.left));
    EXPECT_EQ(d.header.count, c.count);
  }
}

TEST(DescriptorHandleTest, MissingRecordsReadAsDefaults) {
  DescriptorHandle d(kApplicationRowDescriptor, nullptr);
  AddRecords(d, {5});
  EXPECT_FALSE(d.HasRecord(2));
  EXPECT_EQ(d.RecordOrDefault(2).concise_type, SQL_C_DEFAULT);
  // Asked again to show that reading the default did not insert record 2, as operator[] on the map
  // would have.
  EXPECT_FALSE(d.HasRecord(2));
  d.GetOrCreateRecord(7).concise_type = SQL_C_CHAR;
  EXPECT_TRUE(d.HasRecord(7));
  EXPECT_EQ(d.header.count, 5);  // GetOrCreateRecord leaves the count
}

TEST(DescriptorHandleTest, SetDescriptorRecordsStopsAtAnInconsistentRecord) {
  int target = 0;
  std::map<SQLSMALLINT, DescriptorRecord> source;
  source[1].SetConciseType(SQL_C_SLONG, kApplicationRowDescriptor);
  source[1].data_ptr = &target;
  // Setting type directly, without SetConciseType, makes the record inconsistent; the data pointer
  // on the next line is what gets it checked at all.
  source[2].type = SQL_INTEGER;  // concise type left at the default
  source[2].data_ptr = &target;
  source[3].SetConciseType(SQL_C_CHAR, kApplicationRowDescriptor);
  DescriptorHandle d(kApplicationParamDescriptor, nullptr);
  // Filled beforehand with more numbers than the source has, so that leftovers would show: 4 and 9
  // must vanish, and so must 3, which comes after the failing record.
  AddRecords(d, {1, 2, 3, 4, 9});
  const auto result = d.SetDescriptorRecords(source);
  EXPECT_EQ(result.sql_state, "HY021");
  EXPECT_THAT(Numbers(d), ElementsAreArray({1, 2}));
  EXPECT_EQ(d.header.count, 2);
  EXPECT_EQ(d.records[1].data_ptr, &target);
  // The failing record is kept but unbound, while record 1, which passed, keeps its pointer.
  EXPECT_EQ(d.records[2].data_ptr, nullptr);

  // Without record 2 the copy runs to the end. Record 3 has no data pointer and is not checked,
  // and the count is 3 although only two records exist.
  source.erase(2);
  ASSERT_TRUE(d.SetDescriptorRecords(source).IsEmpty());
  EXPECT_THAT(Numbers(d), ElementsAreArray({1, 3}));
  EXPECT_EQ(d.header.count, 3);
}

TEST(DescriptorHandleTest, CopiesKeepEverythingButTheLock) {
  int status = 0;
  DescriptorHandle d(kImplementationRowDescriptor, nullptr);
  AddRecords(d, {1, 2});
  d.records[2].name = "col";
  // Only the address is compared, never read through, so the type of the variable behind it does
  // not matter.
  d.header.rows_processed_ptr = reinterpret_cast<SQLULEN*>(&status);
  d.AddUser(nullptr, kImplementationRowDescriptor);
  d.diagnostics.AddStatusRecord(odbc_internal::StatusRecord("01004", "x"));
  const DescriptorHandle copy(d);
  EXPECT_EQ(copy.kind, kImplementationRowDescriptor);
  EXPECT_EQ(copy.type_tag, kDescriptorHandleTag);
  EXPECT_EQ(copy.header.count, 2);
  EXPECT_EQ(copy.header.rows_processed_ptr, d.header.rows_processed_ptr);
  EXPECT_EQ(copy.records.at(2).name, "col");
  // The user pairs are copied along with the records, so the copy lists the same statement and
  // role.
  EXPECT_EQ(copy.Users(), d.Users());
  EXPECT_EQ(copy.diagnostics.records.size(), 1u);

  HeaderRecord target;
  // Both values differ from those in the source header (count 2, automatic allocation), so the
  // checks below would catch either being overwritten.
  target.count = 7;
  target.alloc_type = SQL_DESC_ALLOC_USER;
  target.CopyHeaderRecordsFrom(d.header);
  EXPECT_EQ(target.rows_processed_ptr, d.header.rows_processed_ptr);
  EXPECT_EQ(target.count, 7);
  EXPECT_EQ(target.alloc_type, SQL_DESC_ALLOC_USER);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
