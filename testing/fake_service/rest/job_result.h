// The rows of a query job's result as row JSON, written once each and kept
// in large blocks, read by position.
//
// A result either holds all its rows (written while the statement ran) or
// holds an open statement, positioned after the rows written so far, and
// the row count it will reach: later rows are written when a page asks for
// them, in order, and kept, so that any page asked again answers the same
// rows. The statement keeps its connection's read transaction open; callers
// `Finish` open results before anything writes to the database.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_JOB_RESULT_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_JOB_RESULT_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "testing/fake_service/rest/row_writer.h"

namespace korvel {
namespace cloud {
namespace fake_service {

class JobResult {
 public:
  using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  // A result without rows.
  JobResult();
  // The rows of `statement` (bound, not yet stepped), written by `writer`.
  JobResult(Statement statement, sqlite3* db, RowWriter writer);
  ~JobResult();
  JobResult(JobResult const&) = delete;
  JobResult& operator=(JobResult const&) = delete;

  // Writes rows until `count` are written or the statement ends; whether
  // it ended. A failing step throws SqliteError (a row that is not valid
  // UTF-8, nlohmann's type error); the failure stays and later calls that
  // need more rows throw it again.
  bool WriteUpTo(std::size_t count);
  // The statement will give `total` rows in all; pages end there.
  void Announce(std::size_t total) { total_ = total; }
  // Writes every row left and closes the statement; failures as above.
  void Finish();
  // Whether a statement is still open.
  bool open() const { return statement_ != nullptr; }

  std::size_t total_rows() const { return total_; }
  std::size_t written_rows() const { return rows_.size(); }
  RowWriter const& writer() const { return writer_; }
  // The memory the written rows hold.
  std::size_t memory_bytes() const {
    return blocks_.size() * kBlockBytes + rows_.capacity() * sizeof(RowPlace);
  }
  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

  // The end of the page that starts at `begin`: at most `max_rows` rows,
  // whose row JSON holds at most `max_bytes` (one row whatever its size),
  // writing the rows it needs. Throws as `WriteUpTo`.
  std::size_t PageEnd(std::size_t begin, std::size_t max_rows, std::size_t max_bytes);

  // Appends rows [begin, end) joined by commas, writing those not yet
  // written; `end` at most `total_rows()`. Throws as `WriteUpTo`, and
  // std::runtime_error when the statement ends before the announced count.
  void AppendRows(std::size_t begin, std::size_t end, std::string& out);

 private:
  // Where a row's text is: a block and a place in it.
  struct RowPlace {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t size;
  };
  void WriteRow();

  Statement statement_;
  sqlite3* db_ = nullptr;
  RowWriter writer_;
  std::exception_ptr failure_;
  std::size_t total_ = 0;
  std::vector<std::string> blocks_;
  std::vector<RowPlace> rows_;
};

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_JOB_RESULT_H
