/*
 * Steps a SQLite statement row by row into JSON text and hands out ranges of it by row position.
 * Page requests go through WriteUpTo, which calls WriteRow only for rows not written yet, so a row
 * is written once however often it is read. The blocks hold the text and the row places say where
 * each row lies. The total stays at the largest size_t until a count is announced or the statement
 * ends.
 */
#include "testing/fake_service/rest/job_result.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Rows go into blocks of this size; a new block starts when less than the
// margin is left, so that a block is never copied to grow.

constexpr std::size_t kBlockMargin = std::size_t{64} << 10;

}  // namespace

JobResult::JobResult()
    : statement_(nullptr, sqlite3_finalize),
      writer_(nlohmann::json::array(), {}) {}

JobResult::JobResult(Statement statement, sqlite3* db, RowWriter writer)
    : statement_(std::move(statement)), db_(db), writer_(std::move(writer)),
      total_(std::numeric_limits<std::size_t>::max()) {}

JobResult::~JobResult() = default;

bool JobResult::WriteUpTo(std::size_t count) {
  if (count > total_) count = total_;
  while (rows_.size() < count) {
    if (!statement_) {
      // Rows written before a failure stay readable; only a call that needs more gets the stored
      // error again.
      if (failure_) std::rethrow_exception(failure_);
      break;
    }
    WriteRow();
  }
  // Every announced row written: the read transaction ends here.
  if (statement_ && rows_.size() >= total_) statement_.reset();
  return !statement_;
}

void JobResult::WriteRow() {
  if (blocks_.empty() ||
      blocks_.back().capacity() - blocks_.back().size() < kBlockMargin) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockBytes);
  }
  auto& block = blocks_.back();
  auto const start = block.size();
  try {
    auto const rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_DONE) {
      statement_.reset();
      // No count was announced, so the rows written become the total.
      if (total_ == std::numeric_limits<std::size_t>::max()) {
        total_ = rows_.size();
      } else if (rows_.size() != total_) {
        throw std::runtime_error("The result of the job changed while it was read");
      }
      return;
    }
    if (rc != SQLITE_ROW) throw SqliteError(sqlite3_errmsg(db_));
    // The comma goes before the row's offset, so a row's place never includes it; the first row of
    // a block has none.
    if (start != 0) block += ',';
    auto const offset = block.size();
    writer_.Append(statement_.get(), block);
    rows_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1),
                     static_cast<std::uint32_t>(offset),
                     static_cast<std::uint32_t>(block.size() - offset)});
  } catch (...) {
    // Drops the half-written row and its comma, leaving the block as it was for the rows already
    // placed.
    block.resize(start);
    failure_ = std::current_exception();
    statement_.reset();
    throw;
  }
}

void JobResult::Finish() {
  WriteUpTo(std::numeric_limits<std::size_t>::max());
}

std::size_t JobResult::PageEnd(std::size_t begin, std::size_t max_rows,
                               std::size_t max_bytes) {
  auto end = begin;
  std::size_t bytes = 0;
  while (end < total_ && end - begin < max_rows) {
    if (rows_.size() <= end) WriteUpTo(end + 1);
    if (rows_.size() <= end) break;
    auto const size = std::size_t{rows_[end].size} + 1;
    // The first row is exempt, so a page always advances. With 100 bytes allowed and rows of 40,
    // 50 and 20, the sums with commas are 41, 92 and 113: the page ends after two.
    if (end > begin && bytes + size > max_bytes) break;
    bytes += size;
    ++end;
  }
  return end;
}

void JobResult::AppendRows(std::size_t begin, std::size_t end, std::string& out) {
  if (end > total_) end = total_;
  if (begin >= end) return;
  WriteUpTo(end);
  if (rows_.size() < end) {
    throw std::runtime_error("The result of the job ended before its announced rows");
  }
  std::size_t bytes = 0;
  for (auto i = begin; i < end; ++i) bytes += rows_[i].size + 1;
  out.reserve(out.size() + bytes);
  // Rows of one block lie next to each other with their commas: one copy
  // per block.
  auto i = begin;
  while (i < end) {
    auto const block = rows_[i].block;
    auto j = i;
    while (j + 1 < end && rows_[j + 1].block == block) ++j;
    // The rows on either side of a block change have no stored comma between them, so it is added
    // here.
    if (i != begin) out += ',';
    auto const from = rows_[i].offset;
    auto const to = rows_[j].offset + rows_[j].size;
    out.append(blocks_[block], from, to - from);
    i = j + 1;
  }
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
