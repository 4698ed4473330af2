/*
 * Checks the row table by building small tables and reading them back cell by cell. Most tests
 * start from the same three-row sample, whose known counts and offsets make the effect of an
 * append, a cut or a clear easy to predict. Byte counts are checked beside the texts, since bytes
 * left behind by a dropped cell would not show in the texts.
 */
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// NULL becomes "<null>" so that it can be told apart from an empty text in a comparison.
std::vector<std::vector<std::string>> Texts(RowTable const& t) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t r = 0; r != t.size(); ++r) {
    out.emplace_back();
    for (std::size_t c = 0; c != t.width(r); ++c) {
      auto const cell = t.cell(r, c);
      out.back().push_back(cell.is_null ? "<null>" : std::string(cell.bytes));
    }
  }
  return out;
}

// The bytes are "abcd", the cell offsets 0, 1, 1, 1 and the row starts 0, 2, 4. NULL and the empty
// text take no bytes, and the last row has no cells, so its start equals the cell count.
RowTable Sample() {
  RowTable t;
  t.AddRow();
  t.AddCell("a");
  t.AddNullCell();
  t.AddRow();
  t.AddCell("");
  t.AddCell("b");
  t.AppendToLastCell("cd");
  t.AddRow();
  return t;
}

TEST(RowTable, BuildsRowsOfCellsIncludingEmptyAndNull) {
  auto const t = Sample();
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(Texts(t), (Rows{{"a", "<null>"}, {"", "bcd"}, {}}));
  EXPECT_EQ(t.cell_count(), 4u);
  EXPECT_EQ(t.byte_count(), 4u);
}

TEST(RowTable, RowCellsReadEachRowsOwnCells) {
  RowTable const t = Sample();
  for (std::size_t r = 0; r != t.size(); ++r) {
    auto const cells = t.row_cells(r);
    ASSERT_EQ(cells.size(), t.width(r));
    for (std::size_t c = 0; c != cells.size(); ++c) {
      EXPECT_EQ(cells[c].bytes, t.cell(r, c).bytes);
      EXPECT_EQ(cells[c].is_null, t.cell(r, c).is_null);
    }
  }
}

// Rows of no cells, rows past the end and an empty table: the prefetches
// read no entry outside the table (the sanitizer builds check every read).
TEST(RowTable, PrefetchOfAnyRowStaysInsideTheTable) {
  RowTable t = Sample();
  t.AddRow();  // a row of no cells
  t.AddRow();
  t.AddCell(std::string(1000, 'x'));
  RowTable const before = t;
  // Five rows, then three indexes past the end. The 1000-byte row also reaches the 256-byte limit
  // on what is prefetched.
  for (std::size_t r = 0; r != t.size() + 3; ++r) {
    t.PrefetchCells(r);
    t.PrefetchBytes(r);
  }
  RowTable const empty;
  empty.PrefetchCells(0);
  empty.PrefetchBytes(0);
  EXPECT_EQ(t, before);
}

TEST(RowTable, AppendRebasesTheOtherTablesCells) {
  auto t = Sample();
  ASSERT_TRUE(t.Append(Sample()));
  ASSERT_EQ(t.size(), 6u);
  // Row 4 is row 1 of the appended sample; its "bcd" moved from offset 1 to 5.
  EXPECT_EQ(t.cell(4, 1).bytes, "bcd");
  EXPECT_TRUE(t.cell(3, 1).is_null);
  EXPECT_EQ(t.width(5), 0u);
}

TEST(RowTable, TruncateAndClearLastRowDropTheirBytes) {
  auto t = Sample();
  t.Truncate(1);
  EXPECT_EQ(t.size(), 1u);
  // Just the "a" of the first row is left.
  EXPECT_EQ(t.byte_count(), 1u);
  t.ClearLastRow();
  EXPECT_EQ(t.width(0), 0u);
  EXPECT_EQ(t.byte_count(), 0u);
  t.AddCell("x");
  EXPECT_EQ(t.cell(0, 0).bytes, "x");
}

TEST(RowTable, ClearLastCellMakesItAnEmptyTextAgain) {
  auto t = Sample();
  t.AddRow();
  t.AddCell("keep");
  t.AddCell("drop");
  // Marked NULL first, so that the clear has to reset the flag as well as drop the bytes.
  t.SetLastCellNull(true);
  t.ClearLastCell();
  EXPECT_EQ(t.cell(3, 1).bytes, "");
  EXPECT_FALSE(t.cell(3, 1).is_null);
  // Four bytes of the sample and four of "keep".
  EXPECT_EQ(t.byte_count(), 8u);
  t.AppendToLastCell("new");
  EXPECT_EQ(Texts(t).back(), (std::vector<std::string>{"keep", "new"}));
}

// The same text is built in one piece, in two pieces and through the returned pointer.
TEST(RowTable, EqualityComparesCellsNotLayout) {
  RowTable a;
  a.AddRow();
  a.AddCell("xy");
  RowTable b;
  b.AddRow();
  b.AddCell("x");
  b.AppendToLastCell("y");
  EXPECT_EQ(a, b);
  b.SetLastCellNull(true);
  EXPECT_NE(a, b);
  RowTable c;
  c.AddRow();
  std::memcpy(c.AddCellOfSize(2), "xy", 2);
  EXPECT_EQ(a, c);
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
