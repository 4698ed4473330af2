#include "cloud/tarnwell/v2/minimal/internal/results_parse_gate.h"

#include <mutex>
#include <utility>
#include <vector>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// As many tables as pages are usually parsed at once; a table grown by an
// unusually large page is let go.
constexpr std::size_t kKeptTables = 4;
constexpr std::size_t kKeptTableBytes = std::size_t{32} << 20;

struct TablePool {
  std::mutex mu;
  std::vector<RowTable> free;
};

// Never destroyed: reader threads may give tables back while a process
// that left its handles open runs its exit handlers.
TablePool& Pool() {
  static auto* const pool = new TablePool;
  return *pool;
}

}  // namespace

void RecycleRowTable(RowTable table) {
  if (table.capacity_bytes() > kKeptTableBytes) return;
  table.clear();
  TablePool& pool = Pool();
  std::lock_guard<std::mutex> lock(pool.mu);
  if (pool.free.size() < kKeptTables) pool.free.push_back(std::move(table));
}

RowTable TakeRecycledRowTable() {
  TablePool& pool = Pool();
  std::lock_guard<std::mutex> lock(pool.mu);
  if (pool.free.empty()) return RowTable();
  RowTable table = std::move(pool.free.back());
  pool.free.pop_back();
  return table;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
