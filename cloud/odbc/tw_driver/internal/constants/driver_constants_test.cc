// Small shared constants: the cell model's NULL, subject-token types, the handle
// records and the Base64 alphabet.
#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"

#include <set>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/constants/subject_token_types.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Checks that size and content cannot stand in for the flag: a NULL cell and a text of one zero
// byte both have size 1, and only is_null tells them apart.
TEST(DriverConstantsTest, OnlyTheFlagMakesACellNull) {
  struct Case {
    DSValue cell;
    bool is_null;
    // Expected count of stored bytes, which is 1 and not 0 for NULL.
    std::size_t size;
  } const cases[] = {
      {DSValue::Null(), true, 1},
      {DSValue{}, false, 0},  // empty text
      {DSValue::FromText(std::string(1, '\0')), false, 1},
      {DSValue::FromText(std::string(2, '\0')), false, 2},
      {DSValue::FromText("0"), false, 1},
  };
  for (const Case& c : cases) {
    // The size is printed on failure because it helps to find the row; the cell's bytes may be
    // unprintable.
    EXPECT_EQ(c.cell.is_null, c.is_null) << c.cell.size();
    EXPECT_EQ(c.cell.size(), c.size);
  }
  // The NULL cell keeps its one zero byte, yet differs from a text of one
  // zero byte.
  EXPECT_EQ(DSValue::Null().bytes, std::vector<std::uint8_t>{0});
  // The zero byte goes in through std::string, which carries its length. A plain "\0" literal
  // would be measured up to its first zero byte and give an empty cell.
  EXPECT_NE(DSValue::Null(), DSValue::FromText(std::string(1, '\0')));
}

// Near misses show that the comparison is exact: upper-case JWT, a trailing blank and the unlisted
// access_token are refused, as is the empty text.
TEST(DriverConstantsTest, SubjectTokenTypes) {
  struct Case {
    const char* text;
    bool supported;
  } const cases[] = {
      {"urn:ietf:params:oauth:token-type:jwt", true},
      {"urn:ietf:params:oauth:token-type:id_token", true},
      {"urn:ietf:params:oauth:token-type:saml2", true},
      {"urn:ietf:params:aws:token-type:aws4_request", true},
      {"urn:ietf:params:oauth:token-type:JWT", false},
      {"urn:ietf:params:oauth:token-type:access_token", false},
      {"urn:ietf:params:oauth:token-type:jwt ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSupportedSubjectTokenType(c.text), c.supported) << c.text;
  }
}

// The accessors pass only a state and a message, so the remaining fields checked here are the ones
// StatusRecord fills in by itself.
TEST(DriverConstantsTest, HandleRecords) {
  for (const odbc_internal::StatusRecord* record :
       {&InvalidHandleTypeRecord(), &NullHandleRecord()}) {
    EXPECT_EQ(record->sql_state, "HY000");
    EXPECT_EQ(record->native_error, 0);
    EXPECT_EQ(record->row_number, -2);
    EXPECT_EQ(record->column_number, -2);
    EXPECT_TRUE(record->connection_name.empty());
    EXPECT_TRUE(record->server_name.empty());
  }
  EXPECT_EQ(InvalidHandleTypeRecord().message, "Invalid handle type");
  EXPECT_EQ(NullHandleRecord().message, "Handle is null pointer");
}

TEST(DriverConstantsTest, Base64AlphabetIsTheStandardOne) {
  // ASSERT stops the test on a wrong size, which keeps the indexing below, up to 63, in range.
  ASSERT_EQ(kBase64Alphabet.size(), 64u);
  std::set<char> unique(kBase64Alphabet.begin(), kBase64Alphabet.end());
  // 64 characters with 64 distinct ones means no repeats, so each character stands for one index.
  EXPECT_EQ(unique.size(), 64u);
  // The indexes probe where each run starts: 26 upper-case letters from 0, 26 lower-case from 26,
  // ten digits from 52, then the two symbols.
  EXPECT_EQ(kBase64Alphabet[0], 'A');
  EXPECT_EQ(kBase64Alphabet[26], 'a');
  EXPECT_EQ(kBase64Alphabet[52], '0');
  EXPECT_EQ(kBase64Alphabet[62], '+');
  EXPECT_EQ(kBase64Alphabet[63], '/');
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
