/*
 * Runs statement texts through the marker lexer and the keyword splitter. The mode table goes
 * through ParameterModeOf, which builds on FindParameterMarkers, so a row checks the scanning and
 * the precedence of named over positional together. Counts are checked on the lexer's own result,
 * since the mode does not tell one marker from several.
 */
#include "cloud/odbc/tw_driver/internal/statement/parameter_markers.h"

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(ParameterMarkersTest, OnlyMarkersInTheSqlItselfCount) {
  struct Case {
    const char* sql;
    const char* mode;
  };
  const Case cases[] = {
      {"SELECT 1", ""},
      {"SELECT * FROM t WHERE a = ?", "POSITIONAL"},
      {"SELECT * FROM t WHERE a = @a", "NAMED"},
      {"SELECT * FROM t WHERE a = :a1", "NAMED"},
      {"SELECT ? , @b", "NAMED"},
      // Literals, quoted identifiers and comments are skipped.
      {"SELECT TIME '10:30'", ""},
      {"SELECT 'a@b.com', \"x?\", `c:d`", ""},
      {"SELECT 'it''s ?' , ?", "POSITIONAL"},
      {"SELECT 'back\\'slash ?'", ""},
      {"SELECT '''triple ' ? :x'''", ""},
      {"SELECT 1 -- why?\n, 2", ""},
      {"SELECT 1 # @x\n", ""},
      {"SELECT /* :a ? */ 1", ""},
      {"SELECT /* unterminated ?", ""},
      {"SELECT 'unterminated ?", ""},
      // System variables and casts are no markers.
      {"SELECT @@session_id", ""},
      {"SELECT x::INT64", ""},
      {"SELECT @@a, @b", "NAMED"},
      {"SELECT a ? b", "POSITIONAL"},
      {"SELECT @", ""},
      {"SELECT :", ""},
      {"SELECT '10:30', ?", "POSITIONAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ParameterModeOf(c.sql), c.mode);
  }
}

// In the second text the quoted "?" and the one after "--" are skipped, which leaves 2 of the 4.
TEST(ParameterMarkersTest, CountsThePositionalMarkers) {
  EXPECT_EQ(FindParameterMarkers("SELECT 1").positional_count, 0u);
  EXPECT_EQ(FindParameterMarkers("SELECT ?, '?', ? -- ?\n").positional_count,
            2u);
  EXPECT_EQ(FindParameterMarkers("SELECT a ? b, /* ? */ ?").positional_count,
            2u);
}

// The semicolon ends a word just as a blank does, so "SELECT;1" gives "select"; a text of blanks
// alone gives an empty word.
TEST(ParameterMarkersTest, FirstKeyword) {
  EXPECT_EQ(GetFirstKeyword("  Insert INTO t"), "insert");
  EXPECT_EQ(GetFirstKeyword("\t\r\nSELECT;1"), "select");
  EXPECT_EQ(GetFirstKeyword(" \t "), "");
  EXPECT_EQ(GetFirstKeyword("with"), "with");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
