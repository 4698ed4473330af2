// The ReadRows responses of one stream's rows, produced ahead of the
// client on threads of their own.
//
// A cursor thread reads the rows [first, end) of the stream from a row
// source in blocks of `rows_per_block`; a few encoder threads encode those
// blocks into serialised ReadRowsResponse messages at once; `Next` hands
// them out in row order. Production runs ahead of `Next` until the encoded
// blocks waiting for it hold `ahead_bytes`, so that a stream nobody reads
// yet is ready when its turn comes, and memory stays bounded however long
// the stream. Destroying the production stops and joins its threads and
// frees its blocks.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_AVRO_BLOCK_PRODUCTION_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_AVRO_BLOCK_PRODUCTION_H_

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  // Makes the row reader, on the cursor thread (opening may take a while);
  // null when the rows cannot be read.
  using OpenRows = std::function<ReadRows()>;

  struct Config {
    nlohmann::json fields;      // the service schema of the rows
    std::int64_t first = 0;     // the stream offset of the first row
    std::int64_t end = 0;       // the stream offset past the last row
    std::int64_t rows_per_block = 4096;
    std::size_t ahead_bytes = std::size_t{256} << 20;
    int encoders = 2;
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
  };
  void RunCursor(OpenRows open);
  void RunEncoder(int index);
  bool CursorMayRead() const;  // under mu_

  Config const config_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::deque<Job> to_encode_;
  std::vector<std::unique_ptr<CellRows>> spare_cells_;
  std::map<std::uint64_t, std::string> ready_;  // by sequence
  std::size_t ready_bytes_ = 0;
  std::uint64_t read_blocks_ = 0;  // handed to encoders so far
  std::uint64_t next_out_ = 0;     // the sequence `Next` gives next
  int encoding_ = 0;               // jobs being encoded now
  bool cursor_done_ = false;       // no more blocks will be read
  bool stopped_ = false;
  bool failed_ = false;            // the rows could not be read
  grpc::Status end_status_;
  std::vector<std::unique_ptr<AvroRowEncoder>> encoders_;
  std::vector<std::thread> threads_;  // last: they run on the members above
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_AVRO_BLOCK_PRODUCTION_H_
