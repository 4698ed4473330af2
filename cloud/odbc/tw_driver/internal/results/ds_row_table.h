// The driver's row cache: the typed cells of a result's rows (each in the
// form its column's `DSType` gives, see ds_value.h) in one `RowTable`, so a
// page of many thousand rows is a handful of blocks rather than a heap
// object per cell and per row, and is freed as one.
//
// Reading goes by row and column: `rows[r][c]` is a `DSCell` view (valid
// while the table is unchanged). Producers that build `DSRow`s (the catalog
// functions, the type list) add them with `push_back`; the query path
// writes the table directly through `table()`. A NULL cell is stored as its
// one zero byte flagged NULL, as `DSValue::Null()` has it.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_DS_ROW_TABLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_DS_ROW_TABLE_H_

#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "cloud/odbc/tw_driver/internal/constants/ds_cell.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class DSRowTable {
 public:
  using Table = tarnwell_v2_minimal_internal::RowTable;

  // One row of the table.
  class Row {
   public:
    Row(const Table& table, std::size_t row) : table_(&table), row_(row) {}
    std::size_t size() const { return table_->width(row_); }
    bool empty() const { return size() == 0; }
    DSCell operator[](std::size_t column) const {
      const auto cell = table_->cell(row_, column);
      return DSCell(cell.bytes, cell.is_null);
    }
    DSCell at(std::size_t column) const {
      if (column >= size()) throw std::out_of_range("DSRowTable::Row::at");
      return (*this)[column];
    }
    // The row's cells found once, for a reader going through its columns.
    Table::RowCells cells() const { return table_->row_cells(row_); }
    DSCell front() const { return (*this)[0]; }
    DSCell back() const { return (*this)[size() - 1]; }
    // An owned copy of the row.
    DSRow ToDSRow() const;
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator DSRow() const { return ToDSRow(); }

   private:
    const Table* table_;
    std::size_t row_;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Row;
    const_iterator(const Table& table, std::size_t row)
        : table_(&table), row_(row) {}
    Row operator*() const { return Row(*table_, row_); }
    const_iterator& operator++() {
      ++row_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++row_;
      return before;
    }
    bool operator==(const const_iterator& o) const { return row_ == o.row_; }
    bool operator!=(const const_iterator& o) const { return row_ != o.row_; }

   private:
    const Table* table_;
    std::size_t row_;
  };
  using iterator = const_iterator;
  using value_type = Row;

  std::size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  Row operator[](std::size_t row) const { return Row(table_, row); }
  Row at(std::size_t row) const {
    if (row >= size()) throw std::out_of_range("DSRowTable::at");
    return (*this)[row];
  }
  DSCell cell(std::size_t row, std::size_t column) const {
    return (*this)[row][column];
  }
  const_iterator begin() const { return const_iterator(table_, 0); }
  const_iterator end() const { return const_iterator(table_, size()); }

  // Appends a row of the cells of `row`.
  void push_back(const DSRow& row);
  // Appends every row of `other`; false, appending nothing, when the
  // table's bytes would pass what a row table holds (or `max_bytes`).
  [[nodiscard]] bool Append(const DSRowTable& other,
                            std::size_t max_bytes = Table::kMaxBytes) {
    return table_.Append(other.table_, max_bytes);
  }
  // Keeps the first `rows` rows (no more are made).
  void Truncate(std::size_t rows) { table_.Truncate(rows); }
  // Keeps the first `rows` rows, or adds rows of no cells up to `rows`.
  void resize(std::size_t rows);
  void clear() { table_.clear(); }

  // The cells themselves, for producers that write typed forms in place.
  Table& table() { return table_; }
  const Table& table() const { return table_; }

  friend bool operator==(const DSRowTable& a, const DSRowTable& b) {
    return a.table_ == b.table_;
  }

 private:
  Table table_;
};

// Appends `cell` (its bytes and flag) to the last row of `table`.
void AddDSCell(DSRowTable::Table& table, const DSCell& cell);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_DS_ROW_TABLE_H_
