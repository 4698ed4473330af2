/*
 * Checks the reading and writing of descriptor fields against a table that states each field's
 * width and who may read or set it. One test crosses that table with every kind of descriptor; the
 * others cover wide values, record numbers, names, text cut to a buffer and the whole-record
 * calls. Most descriptors are built without a connection or statement, which also keeps the
 * preparation check out of play; the record number test uses a real statement because it needs
 * that check. Marker bytes and preset lengths reveal writes that should not have happened.
 */
#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_fields_io.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Negative, so it cannot be mistaken for a byte count.
constexpr int kText = -1;

// Every field with its width as read (bytes; kText for texts) and the
// groups that may read and set it: 'A' application, 'R' IRD, 'P' IPD.
struct FieldCase {
  SQLSMALLINT field;
  // The width without the flag; with it, every numeric or pointer field is expected to take 8
  // bytes.
  int width;
  const char* readable;
  const char* settable;
};

// The two groups are independent: an IPD may set SQL_DESC_DATA_PTR but not read it, and
// SQL_DESC_ALLOC_TYPE can be read by all and set by none. SQL_DESC_ROWVER and the made-up 999 are
// refused everywhere, which covers both a known field and an unknown one. A change to the access
// table or to a member's type needs its row changed here.
const FieldCase kFields[] = {
    {SQL_DESC_ARRAY_SIZE, 8, "A", "A"},
    {SQL_DESC_ARRAY_STATUS_PTR, 8, "ARP", "ARP"},
    {SQL_DESC_BIND_OFFSET_PTR, 8, "A", "A"},
    {SQL_DESC_BIND_TYPE, 4, "A", "A"},
    {SQL_DESC_ROWS_PROCESSED_PTR, 8, "RP", "RP"},
    {SQL_DESC_COUNT, 2, "ARP", "AP"},
    {SQL_DESC_ALLOC_TYPE, 2, "ARP", ""},
    {SQL_DESC_CONCISE_TYPE, 2, "ARP", "AP"},
    {SQL_DESC_DISPLAY_SIZE, 8, "R", ""},
    {SQL_DESC_UNSIGNED, 2, "RP", ""},
    {SQL_DESC_FIXED_PREC_SCALE, 2, "RP", ""},
    {SQL_DESC_UPDATABLE, 2, "R", ""},
    {SQL_DESC_AUTO_UNIQUE_VALUE, 4, "R", ""},
    {SQL_DESC_CASE_SENSITIVE, 4, "RP", ""},
    {SQL_DESC_SEARCHABLE, 2, "R", ""},
    {SQL_DESC_TYPE_NAME, kText, "RP", ""},
    {SQL_DESC_TABLE_NAME, kText, "R", ""},
    {SQL_DESC_SCHEMA_NAME, kText, "R", ""},
    {SQL_DESC_CATALOG_NAME, kText, "R", ""},
    {SQL_DESC_LABEL, kText, "R", ""},
    {SQL_DESC_BASE_COLUMN_NAME, kText, "R", ""},
    {SQL_DESC_BASE_TABLE_NAME, kText, "R", ""},
    {SQL_DESC_DATETIME_INTERVAL_PRECISION, 4, "ARP", "AP"},
    {SQL_DESC_LITERAL_PREFIX, kText, "R", ""},
    {SQL_DESC_LITERAL_SUFFIX, kText, "R", ""},
    {SQL_DESC_LOCAL_TYPE_NAME, kText, "RP", ""},
    {SQL_DESC_NUM_PREC_RADIX, 4, "ARP", "AP"},
    {SQL_DESC_PARAMETER_TYPE, 2, "P", "P"},
    {SQL_DESC_ROWVER, 2, "", ""},
    {SQL_DESC_TYPE, 2, "ARP", "AP"},
    {SQL_DESC_LENGTH, 8, "ARP", "AP"},
    {SQL_DESC_OCTET_LENGTH_PTR, 8, "A", "A"},
    {SQL_DESC_PRECISION, 2, "ARP", "AP"},
    {SQL_DESC_SCALE, 2, "ARP", "AP"},
    {SQL_DESC_DATETIME_INTERVAL_CODE, 2, "ARP", "AP"},
    {SQL_DESC_NULLABLE, 2, "RP", ""},
    {SQL_DESC_INDICATOR_PTR, 8, "A", "A"},
    {SQL_DESC_DATA_PTR, 8, "A", "AP"},
    {SQL_DESC_NAME, kText, "RP", "P"},
    {SQL_DESC_UNNAMED, 2, "RP", "P"},
    {SQL_DESC_OCTET_LENGTH, 8, "ARP", "AP"},
    {999, 2, "", ""},
};

struct Group {
  char letter;
  DescriptorRole kind;
};
// Three kinds carry the letter 'A', so explicit descriptors and both application descriptors are
// held to identical rules.
const Group kGroups[] = {{'A', kExplicitDescriptor},
                         {'A', kApplicationRowDescriptor},
                         {'A', kApplicationParamDescriptor},
                         {'R', kImplementationRowDescriptor},
                         {'P', kImplementationParamDescriptor}};

bool Lists(const char* groups, char letter) {
  // The letter must not be '\0', since strchr would then find the terminator and report a match
  // even in an empty group.
  return std::strchr(groups, letter) != nullptr;
}

// A value each settable field accepts.
SQLPOINTER AcceptedValue(SQLSMALLINT field, std::string& name) {
  switch (field) {
    case SQL_DESC_COUNT:
      // Equal to the count the descriptor already has, so the call neither removes records nor
      // adds numbers without one.
      return reinterpret_cast<SQLPOINTER>(1);
    case SQL_DESC_CONCISE_TYPE:
    case SQL_DESC_TYPE:
      // SQL_INTEGER and SQL_C_LONG share one code, so this value is valid both where SQL types and
      // where C types are expected.
      return reinterpret_cast<SQLPOINTER>(SQL_INTEGER);
    case SQL_DESC_NUM_PREC_RADIX:
      return reinterpret_cast<SQLPOINTER>(10);
    case SQL_DESC_PARAMETER_TYPE:
    case SQL_DESC_UNNAMED:
      // 1 stands for SQL_PARAM_INPUT in the one field and SQL_UNNAMED in the other.
      return reinterpret_cast<SQLPOINTER>(1);
    case SQL_DESC_NAME:
      // Points into the caller's string, which must outlive the call that uses the pointer.
      return &name[0];
    default:
      // Serves as zero for numbers and as null for pointers. Fields that cannot be set also land
      // here, as their value is never looked at.
      return nullptr;
  }
}

// Per (group, field): readable or "HY091", settable or "HY091", and the
// bytes written and length reported, with and without the width flag.
TEST(DescriptorFieldsTest, FieldTableWidthsAndAccess) {
  for (const Group& g : kGroups) {
    for (const FieldCase& f : kFields) {
      SCOPED_TRACE(testing::Message() << "kind " << g.kind << " field "
                                      << f.field);
      // A new descriptor for each pair keeps one field's write from changing what the next one
      // reads.
      DescriptorHandle d(g.kind, nullptr);
      d.SetDescriptorRecord(1, DescriptorRecord());
      DescriptorRecord& r = d.records[1];
      // Every text gets three characters, so one expected length and width holds for all text
      // fields.
      for (std::string* text :
           {&r.base_column_name, &r.base_table_name, &r.catalog_name, &r.label,
            &r.literal_prefix, &r.literal_suffix, &r.local_type_name, &r.name,
            &r.schema_name, &r.table_name, &r.type_name}) {
        *text = "abc";
      }
      for (bool wide : {false, true}) {
        unsigned char buffer[16];
        // The filler shows how far a write went: after a 2-byte field, buffer[2] must still be
        // 0xAB.
        std::memset(buffer, 0xAB, sizeof(buffer));
        // An impossible length, so the refused case can prove that the length was left alone.
        SQLINTEGER length = -7;
        auto got = GetDescField(d, 1, f.field, buffer, sizeof(buffer), &length,
                                wide);
        if (!Lists(f.readable, g.letter)) {
          ASSERT_FALSE(got.ok());
          EXPECT_EQ(got.record()->sql_state, "HY091");
          EXPECT_EQ(length, -7);
          continue;
        }
        ASSERT_TRUE(got.ok()) << got.record()->message;
        // A text takes 4 bytes with its terminator, but the length reported is 3, without it. The
        // width flag has no effect on texts.
        const int width = f.width == kText ? 4 : (wide ? 8 : f.width);
        EXPECT_EQ(length, f.width == kText ? 3 : width);
        EXPECT_EQ(buffer[width], 0xAB) << "written past the field";
      }
      std::string name = "xyz";
      // Written after both reads, so the widths are measured on an untouched record. SQL_NTS
      // matters for the name alone.
      const auto set = SetDescField(d, 1, f.field,
                                    AcceptedValue(f.field, name), SQL_NTS);
      if (Lists(f.settable, g.letter)) {
        EXPECT_TRUE(set.IsEmpty()) << set.sql_state << " " << set.message;
      } else {
        EXPECT_EQ(set.sql_state, "HY091");
      }
    }
  }
}

// The values need more than 32 bits, so any step that passes through a 32-bit integer on the way
// in or out changes them.
TEST(DescriptorFieldsTest, WideValuesRoundTrip) {
  struct Case {
    DescriptorRole kind;
    SQLSMALLINT field;
    std::uint64_t value;
  } const cases[] = {
      {kApplicationRowDescriptor, SQL_DESC_DATA_PTR, 0x123456789Aull},
      {kApplicationRowDescriptor, SQL_DESC_ARRAY_SIZE, 1ull << 40},
      {kExplicitDescriptor, SQL_DESC_INDICATOR_PTR, 0x7ffe12345678ull},
      {kExplicitDescriptor, SQL_DESC_OCTET_LENGTH_PTR, 0x7ffe12345680ull},
      {kApplicationParamDescriptor, SQL_DESC_BIND_OFFSET_PTR, 0x5555deadbe00},
      {kApplicationParamDescriptor, SQL_DESC_ARRAY_STATUS_PTR, 0x5555deadbe10},
      {kImplementationRowDescriptor, SQL_DESC_ROWS_PROCESSED_PTR,
       0x5555deadbe20},
      {kApplicationRowDescriptor, SQL_DESC_LENGTH, (1ull << 40) + 3},
      {kImplementationParamDescriptor, SQL_DESC_OCTET_LENGTH, 1ull << 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Starts empty: for record fields the write below creates record 1, without which the read
    // would lie above the count. Header fields ignore the number.
    DescriptorHandle d(c.kind, nullptr);
    ASSERT_TRUE(SetDescField(d, 1, c.field,
                             reinterpret_cast<SQLPOINTER>(c.value), 0)
                    .IsEmpty());
    // Zeroed, so a write of only 4 bytes would leave the upper half empty and fail the comparison.
    std::uint64_t out = 0;
    SQLINTEGER length = 0;
    ASSERT_TRUE(
        GetDescField(d, 1, c.field, &out, sizeof(out), &length, false).ok());
    EXPECT_EQ(out, c.value);
    EXPECT_EQ(length, 8);
  }
}

TEST(DescriptorFieldsTest, SixteenBitFieldsWithAndWithoutTheWidthFlag) {
  DescriptorHandle d(kImplementationRowDescriptor, nullptr);
  d.SetDescriptorRecord(1, DescriptorRecord());
  d.records[1].SetConciseType(SQL_WVARCHAR, kImplementationRowDescriptor);
  SQLLEN wide = 0;
  // The second element is a guard that a write wider than 2 bytes would overwrite.
  SQLSMALLINT narrow[2] = {0, 0x5a5a};
  SQLINTEGER length = 0;
  // The buffer length of 0 is deliberate: fixed-width fields must be written in full regardless of
  // it.
  ASSERT_TRUE(GetDescField(d, 1, SQL_DESC_CONCISE_TYPE, &wide, 0, &length, true)
                  .ok());
  EXPECT_EQ(wide, SQL_WVARCHAR);  // sign-extended
  EXPECT_EQ(length, 8);
  ASSERT_TRUE(GetDescField(d, 1, SQL_DESC_NULLABLE, narrow, 0, &length, false)
                  .ok());
  EXPECT_EQ(narrow[0], SQL_NULLABLE);
  EXPECT_EQ(narrow[1], 0x5a5a);
  EXPECT_EQ(length, 2);
  // The 16-bit length form that column attributes use.
  SQLSMALLINT short_length = 0;
  // The cast on the buffer length and the type of `short_length` select the overload that reports
  // a 16-bit length.
  ASSERT_TRUE(GetDescField(d, 1, SQL_DESC_NULLABLE, &wide,
                           static_cast<SQLSMALLINT>(0), &short_length, true)
                  .ok());
  // The variable still held -9 with its upper bytes all set, so reading SQL_NULLABLE proves that
  // all eight bytes were replaced.
  EXPECT_EQ(wide, SQL_NULLABLE);
  EXPECT_EQ(short_length, 8);
}

TEST(DescriptorFieldsTest, RecordNumbersAndPreparation) {
  StatementHandle statement(nullptr);
  // Taken from a statement so that the descriptor has a user whose state the preparation check can
  // see.
  DescriptorHandle& ird =
      *statement.GetImplicitDescriptor(kImplementationRowDescriptor);
  // Storing record 2 alone makes the count 2 and leaves record 1 as a gap.
  ird.SetDescriptorRecord(2, DescriptorRecord());
  SQLSMALLINT value = 0;
  // Record 1 is within the count, so the state alone decides between HY007 and success, and once
  // prepared the gap reads as defaults. Record -1 succeeds for the count, a header field, but not
  // for the type. Record 3 exceeds the count of 2 and is the one row that ends as SQL_NO_DATA.
  struct Case {
    SQLSMALLINT record, field;
    StatementState state;
    const char* sql_state;
    bool no_data;
  } const cases[] = {
      {1, SQL_DESC_TYPE, STMT_ALLOCATED, "HY007", false},
      {-1, SQL_DESC_COUNT, STMT_ALLOCATED, "", false},
      {1, SQL_DESC_TYPE, STMT_PREPARED, "", false},
      {3, SQL_DESC_TYPE, STMT_PREPARED, "07009", true},
      {-1, SQL_DESC_TYPE, STMT_PREPARED, "07009", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record << " " << c.sql_state);
    // Set directly, as the check looks at nothing but this state.
    statement.state = c.state;
    // The typed null selects the overload; a bare nullptr would fit both.
    auto got = GetDescField(ird, c.record, c.field, &value, 0,
                            static_cast<SQLINTEGER*>(nullptr), false);
    if (*c.sql_state == '\0') {
      EXPECT_TRUE(got.ok());
      continue;
    }
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.record()->sql_state, c.sql_state);
    // An override must be present for a number above the count and absent otherwise, so that other
    // failures keep the ordinary error code.
    EXPECT_EQ(got.return_code_override().has_value(), c.no_data);
    if (c.no_data) {
      EXPECT_EQ(*got.return_code_override(), SQL_NO_DATA);
    }
  }
}

TEST(DescriptorFieldsTest, SettingRecordFields) {
  DescriptorHandle ard(kApplicationRowDescriptor, nullptr);
  ASSERT_TRUE(SetDescField(ard, 2, SQL_DESC_CONCISE_TYPE,
                           reinterpret_cast<SQLPOINTER>(SQL_TYPE_TIMESTAMP), 0)
                  .IsEmpty());
  // Record 2 went into an empty descriptor: the count follows the highest record, and record 1 is
  // not created along the way.
  EXPECT_EQ(ard.header.count, 2);
  EXPECT_FALSE(ard.HasRecord(1));
  // One concise code sets three members: SQL_TYPE_TIMESTAMP is kept as the concise type and split
  // into SQL_DATETIME and its timestamp subcode.
  EXPECT_EQ(ard.records[2].type, SQL_DATETIME);
  EXPECT_EQ(ard.records[2].datetime_interval_code, SQL_CODE_TIMESTAMP);

  // A failing setter keeps the record it created.
  EXPECT_EQ(SetDescField(ard, 4, SQL_DESC_TYPE,
                         reinterpret_cast<SQLPOINTER>(SQL_DATETIME), 0)
                .sql_state,
            "HY021");
  EXPECT_TRUE(ard.HasRecord(4));
  EXPECT_EQ(ard.header.count, 4);
  // A negative number is refused before any record is created, unlike the failing setter above.
  EXPECT_EQ(SetDescField(ard, -1, SQL_DESC_TYPE, nullptr, 0).sql_state,
            "07009");

  // Lowering the count removes the records above it (the count is then the
  // highest record left); raising it only changes the count.
  ard.SetDescriptorRecord(1, DescriptorRecord());
  // Records 1, 2 and 4 are stored at this point, so a count of 1 has two records to remove.
  ASSERT_TRUE(
      SetDescField(ard, 0, SQL_DESC_COUNT, reinterpret_cast<SQLPOINTER>(1), 0)
          .IsEmpty());
  EXPECT_EQ(ard.records.size(), 1u);
  EXPECT_EQ(ard.header.count, 1);
  ASSERT_TRUE(
      SetDescField(ard, 0, SQL_DESC_COUNT, reinterpret_cast<SQLPOINTER>(4), 0)
          .IsEmpty());
  EXPECT_EQ(ard.header.count, 4);
  // Numbers 2 to 4 are now within the count but have no stored record.
  EXPECT_EQ(ard.records.size(), 1u);
  // -1 is below the current count and so takes the lowering path, which has to refuse it and not
  // drop every record.
  EXPECT_EQ(SetDescField(ard, 0, SQL_DESC_COUNT,
                         reinterpret_cast<SQLPOINTER>(-1), 0)
                .sql_state,
            "07009");

  // An IPD checks a data pointer but never keeps it, nor lets it be read.
  DescriptorHandle ipd(kImplementationParamDescriptor, nullptr);
  int target = 0;
  ASSERT_TRUE(SetDescField(ipd, 1, SQL_DESC_DATA_PTR, &target, 0).IsEmpty());
  EXPECT_EQ(ipd.records[1].data_ptr, nullptr);
  SQLPOINTER out = nullptr;
  // The access table refuses the read itself, so the result does not depend on what was stored.
  EXPECT_EQ(GetDescField(ipd, 1, SQL_DESC_DATA_PTR, &out, 8,
                         static_cast<SQLINTEGER*>(nullptr), false)
                .record()
                ->sql_state,
            "HY091");
}

TEST(DescriptorFieldsTest, Names) {
  // "abcdef" in a block of exactly six bytes, no terminator.
  std::unique_ptr<SQLCHAR[]> unterminated(new SQLCHAR[6]);
  // Exactly as many bytes as the name, so a memory checker would catch a search for a terminator
  // beyond the given length.
  std::memcpy(unterminated.get(), "abcdef", 6);
  // Length 5 covers all the characters including the embedded terminator, yet the name must end at
  // "ab".
  const SQLCHAR terminated[] = "ab\0cd";
  // An empty state means success. The last two rows must leave "old" in place, and 10006 has to be
  // refused before the text is read, since the array is far shorter.
  struct Case {
    const SQLCHAR* text;
    SQLINTEGER length;
    const char* state;
    const char* name;
    SQLSMALLINT unnamed;
  } const cases[] = {
      {unterminated.get(), 6, "", "abcdef", SQL_NAMED},
      {unterminated.get(), 4, "", "abcd", SQL_NAMED},
      {terminated, 5, "", "ab", SQL_NAMED},
      {terminated, SQL_NTS, "", "ab", SQL_NAMED},
      {nullptr, 0, "", "", SQL_UNNAMED},
      {terminated, 10006, "22001", "old", SQL_NAMED},
      {terminated, -5, "HY090", "old", SQL_NAMED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DescriptorRecord r;
    // Assigned directly, which leaves `unnamed` at its default. The refused rows therefore expect
    // SQL_NAMED, the value of a fresh record.
    r.name = "old";
    EXPECT_EQ(SetName(r, c.text, c.length).sql_state, c.state);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.unnamed, c.unnamed);
  }
}

// Four bytes hold three characters and the terminator, while the length reports all 10, which
// tells an application how large a buffer to bring. The outcome counts as not ok although the
// output was written.
TEST(DescriptorFieldsTest, TextIsCutToTheBuffer) {
  DescriptorHandle ird(kImplementationRowDescriptor, nullptr);
  ird.SetDescriptorRecord(1, DescriptorRecord());
  ird.records[1].name = "abcdefghij";
  char buffer[4];
  SQLINTEGER length = 0;
  auto got = GetDescField(ird, 1, SQL_DESC_NAME, buffer, 4, &length, false);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.record()->sql_state, "01004");
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(length, 10);
}

TEST(DescriptorFieldsTest, GetDescRec) {
  DescriptorHandle ird(kImplementationRowDescriptor, nullptr);
  ird.SetDescriptorRecord(1, DescriptorRecord());
  DescriptorRecord& r = ird.records[1];
  // Splits into SQL_INTERVAL and its subcode. Nothing in this test assigns precision or scale, so
  // the 6 expected for both comes from the record's own code.
  r.SetConciseType(SQL_INTERVAL_DAY_TO_SECOND, kImplementationRowDescriptor);
  // Too large for 32 bits, so a narrowed length would show up as a different number.
  r.octet_length = (1ll << 35);
  r.nullable = SQL_NO_NULLS;
  r.name = "when";
  SQLCHAR name[8];
  SQLSMALLINT name_length = 0, type = 0, subtype = 0, precision = 0, scale = 0,
              nullable = 0;
  SQLLEN length = 0;
  ASSERT_EQ(GetDescRec(ird, 1, name, sizeof(name), &name_length, &type,
                       &subtype, &length, &precision, &scale, &nullable),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "when");
  EXPECT_EQ(name_length, 4);
  EXPECT_EQ(type, SQL_INTERVAL);
  EXPECT_EQ(subtype, SQL_CODE_DAY_TO_SECOND);
  EXPECT_EQ(length, 1ll << 35);
  EXPECT_EQ(precision, 6);
  EXPECT_EQ(scale, 6);
  EXPECT_EQ(nullable, SQL_NO_NULLS);
  EXPECT_TRUE(ird.diagnostics.records.empty());

  // With record 2 above the count and all outputs null, nothing but the return code and the
  // diagnostics can tell what happened.
  EXPECT_EQ(GetDescRec(ird, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            SQL_NO_DATA);
  EXPECT_EQ(GetDescRec(ird, -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            SQL_ERROR);
  // Both failures must be on the descriptor in call order, and neither call may clear what the
  // earlier one left.
  ASSERT_EQ(ird.diagnostics.records.size(), 2u);
  EXPECT_EQ(ird.diagnostics.records[0].message,
            "Invalid descriptor index (greater than SQL_DESC_COUNT)");
  EXPECT_EQ(ird.diagnostics.records[1].message,
            "Invalid descriptor index (negative)");
}

TEST(DescriptorFieldsTest, SetDescRecIsAllOrNothing) {
  SQLLEN indicator = 0, octets = 0;
  int target = 0;
  DescriptorHandle apd(kApplicationParamDescriptor, nullptr);
  // Precision and scale are both 6, a pair the consistency check accepts for a timestamp; the
  // second refused row below changes them to 3 and 0.
  ASSERT_EQ(SetDescRec(apd, 1, SQL_DATETIME, SQL_CODE_TIMESTAMP, 16, 6, 6,
                       &target, &octets, &indicator),
            SQL_SUCCESS);
  // Held across the later calls on purpose: it must keep referring to the stored record, so the
  // checks in the loop see any partial change.
  const DescriptorRecord& r = apd.records[1];
  EXPECT_EQ(r.concise_type, SQL_C_TYPE_TIMESTAMP);
  EXPECT_EQ(r.octet_length, 16);
  EXPECT_EQ(r.data_ptr, &target);
  EXPECT_EQ(r.indicator_ptr, &indicator);
  EXPECT_EQ(r.octet_length_ptr, &octets);

  struct Case {
    SQLSMALLINT type, subtype, precision;
  } const refused[] = {
      {SQL_DATETIME, 4, 0},                   // no such datetime code
      {SQL_DATETIME, SQL_CODE_TIMESTAMP, 3},  // precision breaks the check
      {-100, 0, 0},                           // no such C type
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.subtype);
    // Without this the records would pile up and the count of one per row would fail from the
    // second row on.
    apd.diagnostics.Clear();
    // Null pointers and a length of 1 differ from the stored values, so a member written before
    // the failing check would be noticed.
    EXPECT_EQ(SetDescRec(apd, 1, c.type, c.subtype, 1, c.precision, 0, nullptr,
                         nullptr, nullptr),
              SQL_ERROR);
    ASSERT_EQ(apd.diagnostics.records.size(), 1u);
    // The three rows fail at different steps, the type setter or the final check, but the
    // application sees the same state for each.
    EXPECT_EQ(apd.diagnostics.records[0].sql_state, "HY021");
    EXPECT_EQ(r.concise_type, SQL_C_TYPE_TIMESTAMP);
    EXPECT_EQ(r.data_ptr, &target);
  }
  // The index is checked ahead of everything else, so the otherwise plain character type does not
  // help.
  EXPECT_EQ(SetDescRec(apd, -1, SQL_C_CHAR, 0, 1, 0, 0, nullptr, nullptr,
                       nullptr),
            SQL_ERROR);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
