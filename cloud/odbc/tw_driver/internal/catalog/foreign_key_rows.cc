/*
 * Turns the foreign keys in one table's metadata into result rows, one for each column pair, then
 * sorts them by referenced table name and key sequence. The sort reads values back out of the
 * finished cells, so the cell constants must agree with the order in which a row is built.
 */
#include "cloud/odbc/tw_driver/internal/catalog/foreign_key_rows.h"

#include <algorithm>
#include <cstdint>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_queries.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Positions of the cells the sort reads.
constexpr std::size_t kPkTableNameCell = 2;
constexpr std::size_t kKeySeqCell = 8;

DSValue Int64Cell(std::int64_t value) { return DSValue::FromObject(value); }

// Copies the bytes, so the cell's data needs no particular alignment. A cell of another size gives
// 0.
std::int64_t Int64Of(const DSValue& cell) {
  std::int64_t value = 0;
  if (cell.size() == sizeof(value)) {
    std::copy(cell.data(), cell.data() + sizeof(value),
              reinterpret_cast<std::uint8_t*>(&value));
  }
  return value;
}

}  // namespace

// The casts fix the order whatever the platform's plain char is: byte 0xC3 counts as -61 and sorts
// before "a" (97).
bool SignedByteLess(absl::string_view a, absl::string_view b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<signed char>(x) < static_cast<signed char>(y);
      });
}

std::vector<DSRow> ForeignKeyRowsFromTable(
    const tarnwell_v2_minimal_internal::Table& table,
    absl::string_view catalog, absl::string_view schema,
    absl::string_view pk_table, absl::string_view fk_table) {
  std::vector<DSRow> rows;
  const auto& keys = table.table_constraints.foreign_keys;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    const auto& key = keys[index];
    const auto& referenced = key.referenced_table;
    if (!pk_table.empty() && referenced.table_id != pk_table) continue;
    // An unnamed key is numbered by its place among all keys, skipped ones included, so its name
    // does not depend on the `pk_table` filter: the second key gets 2 either way.
    const std::string fk_name =
        key.key_name.empty()
            ? absl::StrCat(fk_table, kForeignKeyConstraintSuffix, index + 1)
            : absl::StrCat(fk_table, ".", key.key_name);
    const std::string pk_name =
        absl::StrCat(referenced.table_id, kPrimaryKeyConstraintSuffix);
    // Restarts for each key, so the columns of a two-column key get 1 and 2.
    std::int64_t key_seq = 0;
    for (const auto& column : key.column_references) {
      rows.push_back({
          DSValue::FromText(referenced.project_id),
          DSValue::FromText(referenced.dataset_id),
          DSValue::FromText(referenced.table_id),
          DSValue::FromText(column.referenced_column),
          DSValue::FromText(catalog),
          DSValue::FromText(schema),
          DSValue::FromText(fk_table),
          DSValue::FromText(column.referencing_column),
          Int64Cell(++key_seq),
          DSValue::Null(),
          DSValue::Null(),
          DSValue::FromText(fk_name),
          DSValue::FromText(pk_name),
          Int64Cell(2),
      });
    }
  }
  // Stability settles ties: two keys to the same table both have a row with sequence 1, and these
  // stay in key order, ahead of the rows with sequence 2.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const DSRow& a, const DSRow& b) {
                     const auto a_name = a[kPkTableNameCell].text();
                     const auto b_name = b[kPkTableNameCell].text();
                     if (SignedByteLess(a_name, b_name)) return true;
                     if (SignedByteLess(b_name, a_name)) return false;
                     return Int64Of(a[kKeySeqCell]) < Int64Of(b[kKeySeqCell]);
                   });
  return rows;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
