/*
 * Copies rows between the table's packed cells and owned `DSRow`s, one cell at a time, and changes
 * the row count.
 */
#include "cloud/odbc/tw_driver/internal/results/ds_row_table.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

DSRow DSRowTable::Row::ToDSRow() const {
  DSRow row;
  row.reserve(size());
  for (std::size_t c = 0; c != size(); ++c) row.push_back((*this)[c].ToValue());
  return row;
}

void AddDSCell(DSRowTable::Table& table, const DSCell& cell) {
  table.AddCell(cell.text(), cell.is_null);
}

void DSRowTable::push_back(const DSRow& row) {
  table_.AddRow();
  for (const DSValue& value : row) AddDSCell(table_, value);
}

void DSRowTable::resize(std::size_t rows) {
  // An equal count takes this way too; only a larger one reaches the loop below.
  if (rows <= size()) {
    table_.Truncate(rows);
    return;
  }
  while (size() < rows) table_.AddRow();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
