/*
 * Builds and trims the table as three growing arrays: the cell bytes, the cell entries that point
 * into them, and the index of each row's first cell. A new cell starts where the bytes end, so the
 * last row and last cell own the tails of the arrays. Cutting back therefore means finding one
 * offset and shortening the arrays to it.
 */
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

void RowTable::Reserve(std::size_t rows, std::size_t cells, std::size_t bytes) {
  row_starts_.reserve(rows);
  cells_.reserve(cells);
  bytes_.reserve(bytes);
}

void RowTable::AddRow() { row_starts_.push_back(cells_.size()); }

// The entry must be written before the bytes are appended, because the current byte count is the
// new cell's offset.
void RowTable::AddCell(absl::string_view bytes, bool is_null) {
  cells_.push_back(Cell{static_cast<std::uint32_t>(bytes_.size()),
                        static_cast<std::uint32_t>(bytes.size()) |
                            (is_null ? kNull : 0u)});
  bytes_.append(bytes.data(), bytes.size());
}

char* RowTable::AddCellOfSize(std::size_t size) {
  auto const offset = bytes_.size();
  cells_.push_back(Cell{static_cast<std::uint32_t>(offset),
                        static_cast<std::uint32_t>(size)});
  bytes_.resize(offset + size);
  return &bytes_[offset];
}

// The size sits in the low 31 bits, so adding to the packed field leaves the NULL bit as it was
// while the cell stays within `kMaxCellBytes`.
void RowTable::AppendToLastCell(absl::string_view more) {
  cells_.back().size_and_null += static_cast<std::uint32_t>(more.size());
  bytes_.append(more.data(), more.size());
}

void RowTable::ClearLastCell() {
  Cell& c = cells_.back();
  bytes_.resize(c.offset);
  c.size_and_null = 0;
}

void RowTable::ClearLastRow() {
  auto const first = row_starts_.back();
  // A row of no cells starts at `cells_.size()`, where there is no entry to take an offset from.
  if (first < cells_.size()) {
    bytes_.resize(cells_[first].offset);
    cells_.resize(first);
  }
}

bool RowTable::Append(RowTable const& other, std::size_t max_bytes) {
  max_bytes = (std::min)(max_bytes, kMaxBytes);
  // Testing the current size first keeps the subtraction from wrapping below zero. With a limit of
  // 10 and 4 bytes held, `other` may bring up to 6.
  if (bytes_.size() > max_bytes ||
      other.bytes_.size() > max_bytes - bytes_.size()) {
    return false;
  }
  auto const byte_base = bytes_.size();
  auto const cell_base = cells_.size();
  bytes_.append(other.bytes_);
  cells_.reserve(cells_.size() + other.cells_.size());
  // Offsets and row starts in `other` count from its own beginning, so both are shifted: with 4
  // bytes already here, its offset 1 becomes 5.
  for (Cell c : other.cells_) {
    c.offset += static_cast<std::uint32_t>(byte_base);
    cells_.push_back(c);
  }
  row_starts_.reserve(row_starts_.size() + other.row_starts_.size());
  for (auto start : other.row_starts_) row_starts_.push_back(start + cell_base);
  return true;
}

void RowTable::Truncate(std::size_t rows) {
  if (rows >= row_starts_.size()) return;
  // Read before the resize below drops this entry. For row starts 0, 2, 4 and `rows` 1, cells from
  // index 2 on go, with their bytes.
  auto const first = row_starts_[rows];
  row_starts_.resize(rows);
  if (first < cells_.size()) {
    bytes_.resize(cells_[first].offset);
    cells_.resize(first);
  }
}

void RowTable::clear() {
  bytes_.clear();
  cells_.clear();
  row_starts_.clear();
}

bool operator==(RowTable const& a, RowTable const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r != a.size(); ++r) {
    if (a.width(r) != b.width(r)) return false;
    for (std::size_t c = 0; c != a.width(r); ++c) {
      auto const x = a.cell(r, c);
      auto const y = b.cell(r, c);
      // The bytes count for NULL cells too: a cell marked NULL that kept its text differs from one
      // added by `AddNullCell`.
      if (x.is_null != y.is_null || x.bytes != y.bytes) return false;
    }
  }
  return true;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
