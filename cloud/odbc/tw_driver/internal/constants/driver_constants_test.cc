// Small shared constants: the NULL cell, subject-token types, the handle
// records and the Base64 alphabet.
#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"

#include <set>

#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/constants/subject_token_types.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(DriverConstantsTest, NullCellIsOneZeroByteAndNotAnEmptyText) {
  struct Case {
    DSValue cell;
    bool is_null;
  } const cases[] = {
      {NullCell(), true},
      {DSValue{}, false},  // empty text
      {DSValue{0, 0}, false},
      {DSValue{'0'}, false},
      {DSValue{1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNullCell(c.cell), c.is_null) << c.cell.size();
  }
  EXPECT_EQ(NullCell().size(), 1u);
}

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
  ASSERT_EQ(kBase64Alphabet.size(), 64u);
  std::set<char> unique(kBase64Alphabet.begin(), kBase64Alphabet.end());
  EXPECT_EQ(unique.size(), 64u);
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
