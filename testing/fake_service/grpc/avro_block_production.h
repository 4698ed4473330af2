// The ReadRows responses of one stream's rows, produced ahead of the
// client on threads of their own.
//
// Cursor threads read the rows [first, end) of the stream from row
// sources in blocks of `rows_per_block`, each cursor a contiguous part of
// them; a few encoder threads encode those blocks (the earliest first)
// into serialised ReadRowsResponse messages at once; `Next` hands them out
// in row order. Production runs ahead of `Next` until the encoded blocks
// waiting for it hold `ahead_bytes`, so that a stream nobody reads yet is
// ready when its turn comes, and memory stays bounded however long the
// stream; the blocks `Next` is about to need are produced beyond the bound.
// Destroying the production stops and joins its threads and frees its
// blocks.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_AVRO_BLOCK_PRODUCTION_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_AVRO_BLOCK_PRODUCTION_H_

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_service/grpc/avro_row_encoder.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class AvroBlockProduction {
 public:
  // Reads the cells of the next rows (up to the count) into the block
  // (reset to the columns); false when the rows cannot be read.
  using ReadRows = std::function<bool(std::int64_t count, CellRows& out)>;
  // Makes the reader of the rows [first, end) (stream offsets), on the
  // cursor thread (opening may take a while); null when the rows cannot be
  // read.
  using OpenRows = std::function<ReadRows(std::int64_t first, std::int64_t end)>;

  struct Config {
    nlohmann::json fields;      // the service schema of the rows
    std::int64_t first = 0;     // the stream offset of the first row
    std::int64_t end = 0;       // the stream offset past the last row
    std::int64_t rows_per_block = 4096;
    std::size_t ahead_bytes = std::size_t{256} << 20;
    int encoders = 2;
    // Cursors at most, each with at least `blocks_per_cursor` blocks.
    int cursors = 1;
    std::int64_t blocks_per_cursor = 16;
    // The status the stream ends with when its rows cannot be read.
    grpc::Status unreadable;
    // Called by the destructor once the threads have ended.
    std::function<void()> on_end;
  };

  // Throws std::runtime_error when avro-c refuses the fields' schema.
  AvroBlockProduction(Config config, OpenRows open);
  ~AvroBlockProduction();
  AvroBlockProduction(AvroBlockProduction const&) = delete;
  AvroBlockProduction& operator=(AvroBlockProduction const&) = delete;

  // The next response, waiting for it; false at the end (with `status`
  // set when the rows could not be read, or to the reason given to Stop).
  bool Next(std::string& bytes, grpc::Status& status);
  // Ends production: `Next` answers what is ready no more and ends with
  // `why`. Threads stop soon after; the destructor joins them.
  void Stop(grpc::Status why);

  std::int64_t first() const { return config_.first; }
  // Encoded bytes waiting for `Next` (for tests of the bound).
  std::size_t ready_bytes() const;
  // Blocks until production has paused on the bound or finished.
  void WaitUntilIdle() const;

 private:
  struct Job {
    std::uint64_t sequence = 0;
    std::unique_ptr<CellRows> cells;
    bool operator<(Job const& o) const { return sequence > o.sequence; }  // earliest on top
  };
  struct Part {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::uint64_t first_sequence = 0;
  };
  void RunCursor(Part part, OpenRows const& open);
  void RunEncoder(int index);
  // Whether the cursor may read the block `sequence` now (under mu_).
  bool CursorMayRead(std::uint64_t sequence) const;
  std::uint64_t EndSequence() const { return std::min(fail_sequence_, end_sequence_); }

  Config const config_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Job> to_encode_;  // a heap
  std::vector<std::unique_ptr<CellRows>> spare_cells_;
  std::map<std::uint64_t, std::string> ready_;  // by sequence
  std::size_t ready_bytes_ = 0;
  std::uint64_t next_out_ = 0;     // the sequence `Next` gives next
  int encoding_ = 0;               // jobs being encoded now
  int cursors_ = 0;
  int cursors_done_ = 0;
  // The blocks that cursors waiting on the bound wait to read: a cursor
  // stays here until it wakes, after the bound has let it go on.
  std::vector<std::uint64_t> paused_at_;
  std::uint64_t end_sequence_ = 0;   // past the last block
  std::uint64_t fail_sequence_ = ~std::uint64_t{0};  // the block that could not be read
  bool stopped_ = false;
  grpc::Status end_status_;
  std::vector<std::unique_ptr<AvroRowEncoder>> encoders_;
  std::vector<std::thread> threads_;  // last: they run on the members above
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_AVRO_BLOCK_PRODUCTION_H_
