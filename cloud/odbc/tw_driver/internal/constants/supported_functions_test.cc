#include "cloud/odbc/tw_driver/internal/constants/supported_functions.h"

#include <array>
#include <map>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Bitmap = std::array<SQLUSMALLINT, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE>;

// The SQL_API_ODBC3_ALL_FUNCTIONS answer as SQLGetFunctions builds it: the
// supported identifiers of both tables, one bit each.
Bitmap MakeBitmap() {
  Bitmap bitmap{};
  for (const SupportedFunctionMap* functions :
       {&SupportedODBC2Functions(), &SupportedODBC3Functions()}) {
    for (const auto& [id, supported] : *functions) {
      EXPECT_LT(id / 16, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE) << id;
      if (supported) bitmap[id >> 4] |= static_cast<SQLUSMALLINT>(1u << (id & 0xF));
    }
  }
  return bitmap;
}

TEST(SupportedFunctionsTest, TablesAreDisjoint) {
  EXPECT_EQ(SupportedODBC2Functions().size(), 16u);
  EXPECT_EQ(SupportedODBC3Functions().size(), 59u);
  for (const auto& entry : SupportedODBC2Functions()) {
    EXPECT_EQ(SupportedODBC3Functions().count(entry.first), 0u) << entry.first;
  }
}

// Every identifier the bitmap can hold answers the same through
// SQL_FUNC_EXISTS as through IsFunctionSupported.
TEST(SupportedFunctionsTest, MembershipFollowsTheMaps) {
  struct Case {
    SQLUSMALLINT id;
    bool odbc2;
    bool odbc3;
  } const cases[] = {
      {SQL_API_SQLFREESTMT, true, false},
      {SQL_API_SQLALLOCCONNECT, true, false},  // a key with flag false
      {SQL_API_SQLBINDCOL, false, true},
      {SQL_API_SQLSETPOS, false, true},        // a key with flag false
      {SQL_API_SQLEXTENDEDFETCH, false, false},
      {0, false, false},
      {SQL_API_ODBC3_ALL_FUNCTIONS, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsODBC2FunctionId(c.id), c.odbc2) << c.id;
    EXPECT_EQ(IsODBC3FunctionId(c.id), c.odbc3) << c.id;
  }
}

TEST(SupportedFunctionsTest, BitmapAgreesWithPerFunctionAnswer) {
  Bitmap bitmap = MakeBitmap();
  for (int id = 0; id < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16; ++id) {
    const bool in_bitmap = SQL_FUNC_EXISTS(bitmap.data(), id) == SQL_TRUE;
    EXPECT_EQ(in_bitmap, IsFunctionSupported(static_cast<SQLUSMALLINT>(id)))
        << id;
  }
}

TEST(SupportedFunctionsTest, BitmapWords) {
  Bitmap bitmap = MakeBitmap();
  // Word index to its bits; every other word is zero.
  const std::map<int, SQLUSMALLINT> expected = {
      {0, 0x3BF0},   // 4 to 9, 11 to 13
      {1, 0x003F},   // 16 to 21
      {2, 0xBB00},   // 40, 41, 43 to 45, 47
      {3, 0xF7F3},   // 48, 49, 52 to 58, 60 to 63
      {4, 0x01CE},   // 65 to 67, 70 to 72
      {62, 0xFE00},  // 1001 to 1007
      {63, 0x3F5F},  // 1008 to 1012, 1014, 1016 to 1021
  };
  for (int word = 0; word < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; ++word) {
    auto it = expected.find(word);
    EXPECT_EQ(bitmap[word], it == expected.end() ? 0 : it->second)
        << "word " << word;
  }
}

TEST(SupportedFunctionsTest, SingleIdentifiers) {
  struct Case {
    SQLUSMALLINT id;
    bool supported;
  } const cases[] = {
      {SQL_API_SQLFREESTMT, true},      {SQL_API_SQLBINDPARAMETER, true},
      {SQL_API_SQLALLOCCONNECT, false}, {SQL_API_SQLTRANSACT, false},
      {SQL_API_SQLERROR, false},        {SQL_API_SQLSETPOS, false},
      {SQL_API_SQLBULKOPERATIONS, false},
      {SQL_API_SQLCOLUMNPRIVILEGES, true}, {SQL_API_SQLTABLEPRIVILEGES, true},
      {SQL_API_SQLEXTENDEDFETCH, false},  // in neither table
      {SQL_API_SQLGETTYPEINFO, true},   {SQL_API_SQLFETCHSCROLL, true},
      {SQL_API_SQLALLOCHANDLESTD, false},
      {1013, false},                    {1015, false},
      {0, false},                       {SQL_API_ODBC3_ALL_FUNCTIONS, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFunctionSupported(c.id), c.supported) << c.id;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
