// The rows of one result page as one block: the bytes of every cell back to
// back in one buffer, and per cell where its bytes lie and whether it is
// NULL. A page of ten thousand rows costs a handful of allocations however
// many cells it has, and is freed as one.
//
// Rows may differ in width (a malformed page); readers check `width`.
// Cells are appended to the last row; a cell's bytes may be extended while
// it is the last cell, so a reader can write a value as it decodes it. A
// table holds less than 4 GiB of cell bytes and a cell less than 2 GiB
// (`kMaxBytes`, `kMaxCellBytes`; readers refuse larger pages), so that a
// cell's entry takes 8 bytes. Cell bytes have no alignment: fixed-size forms
// are read with memcpy.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_ROW_TABLE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_ROW_TABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/large_block_allocator.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// One cell seen through its table: valid while the table is unchanged.
struct CellView {
  absl::string_view bytes;
  bool is_null = false;
};

class RowTable {
  static constexpr std::uint32_t kNull = 0x80000000u;
  static constexpr std::uint32_t kSize = 0x7FFFFFFFu;
  struct Cell {
    std::uint32_t offset;
    // The size, with the top bit set for NULL.
    std::uint32_t size_and_null;
  };

 public:
  // The cells of one row, found once: a reader going through a row's
  // columns does not look the row up again for each.
  class RowCells {
   public:
    std::size_t size() const { return count_; }
    CellView operator[](std::size_t column) const {
      Cell const& c = first_[column];
      return CellView{
          absl::string_view(bytes_ + c.offset, c.size_and_null & kSize),
          (c.size_and_null & kNull) != 0};
    }

   private:
    friend class RowTable;
    RowCells(Cell const* first, std::size_t count, char const* bytes)
        : first_(first), count_(count), bytes_(bytes) {}
    Cell const* first_;
    std::size_t count_;
    char const* bytes_;
  };

  static constexpr std::size_t kMaxBytes = 0xFFFFFFFFu;
  static constexpr std::size_t kMaxCellBytes = 0x7FFFFFFFu;

  RowTable() = default;

  // Rows.
  std::size_t size() const { return row_starts_.size(); }
  bool empty() const { return row_starts_.empty(); }
  // Cells of `row`.
  std::size_t width(std::size_t row) const {
    return CellEnd(row) - row_starts_[row];
  }
  CellView cell(std::size_t row, std::size_t column) const {
    Cell const& c = cells_[row_starts_[row] + column];
    return CellView{
        absl::string_view(bytes_.data() + c.offset, c.size_and_null & kSize),
        (c.size_and_null & kNull) != 0};
  }
  RowCells row_cells(std::size_t row) const {
    auto const first = row_starts_[row];
    return RowCells(cells_.data() + first, CellEnd(row) - first,
                    bytes_.data());
  }
  // Asks the cache for the cell entries of `row`, and for the bytes of
  // `row`, for a reader about to go through the rows in order: the rows of
  // a page arrive written by another thread, and each row's entries and
  // bytes are a few cache lines that the reader would otherwise wait for.
  // The bytes' place is read from the row's entries, so ask for those some
  // rows earlier. Rows past the end are ignored.
  void PrefetchCells(std::size_t row) const {
    if (row >= row_starts_.size()) return;
    Cell const* first = cells_.data() + row_starts_[row];
    __builtin_prefetch(first);
    __builtin_prefetch(first + 8);
  }
  void PrefetchBytes(std::size_t row) const {
    if (row >= row_starts_.size() || CellEnd(row) == row_starts_[row]) return;
    Cell const& first = cells_[row_starts_[row]];
    Cell const& last = cells_[CellEnd(row) - 1];
    // A few lines at most: a row of long texts is read at the pace its
    // copy goes anyway.
    std::size_t const end = std::size_t{last.offset} + (last.size_and_null & kSize);
    std::size_t const span = (std::min)(std::size_t{256}, end - first.offset);
    char const* from = bytes_.data() + first.offset;
    for (std::size_t at = 0; at < span; at += 64) __builtin_prefetch(from + at);
  }
  // Every cell of every row.
  std::size_t cell_count() const { return cells_.size(); }
  // Bytes of every cell together.
  std::size_t byte_count() const { return bytes_.size(); }
  // The memory the table holds, used or not.
  std::size_t capacity_bytes() const {
    return bytes_.capacity() + cells_.capacity() * sizeof(Cell) +
           row_starts_.capacity() * sizeof(std::size_t);
  }

  // Room for `rows` rows of `cells` cells and `bytes` bytes in all, so a
  // page of known shape is built without regrowing.
  void Reserve(std::size_t rows, std::size_t cells, std::size_t bytes);
  // Starts a row of no cells.
  void AddRow();
  // Appends a cell to the last row (there must be one).
  void AddCell(absl::string_view bytes, bool is_null = false);
  void AddNullCell() { AddCell(absl::string_view(), true); }
  // Appends a cell of `size` bytes to the last row and returns where its
  // bytes go; the pointer is valid until the table next grows.
  char* AddCellOfSize(std::size_t size);
  // Extends the last cell of the last row.
  void AppendToLastCell(absl::string_view more);
  // Marks the last cell NULL or not (its bytes stay).
  void SetLastCellNull(bool is_null) {
    auto& c = cells_.back().size_and_null;
    c = is_null ? (c | kNull) : (c & kSize);
  }
  // Makes the last cell of the last row an empty text again.
  void ClearLastCell();
  // Drops the last row's cells (the row stays, empty).
  void ClearLastRow();
  // Appends every row of `other`; false, appending nothing, when the
  // table's bytes would pass `max_bytes` (at most `kMaxBytes`; smaller in
  // tests of the refusal).
  [[nodiscard]] bool Append(RowTable const& other,
                            std::size_t max_bytes = kMaxBytes);
  // Keeps the first `rows` rows.
  void Truncate(std::size_t rows);
  void clear();

  friend bool operator==(RowTable const& a, RowTable const& b);
  friend bool operator!=(RowTable const& a, RowTable const& b) {
    return !(a == b);
  }

 private:
  std::size_t CellEnd(std::size_t row) const {
    return row + 1 < row_starts_.size() ? row_starts_[row + 1] : cells_.size();
  }

  std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>
      bytes_;
  std::vector<Cell, LargeBlockAllocator<Cell>> cells_;
  // Index in `cells_` of each row's first cell.
  std::vector<std::size_t, LargeBlockAllocator<std::size_t>> row_starts_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_ROW_TABLE_H
