// Reading the streams of a storage read session in parallel.
//
// One thread per stream (the session has at most MaxThreads of them) reads
// its rows from offset 0 and decodes each block with a decoder of its own
// into a result set, which it puts into the stream's queue. A queue holds
// at most `kBlocksInFlight` blocks: a reader whose queue is full waits for
// the application to take one, so the memory held stays flat however large
// the result. `Next` hands the blocks out in stream order (all of stream 0,
// then stream 1, ...), waiting for the next one when it is not decoded yet.
//
// Streams resume by themselves at their offset after a transient error (the
// client's resumable stream); a permanent error, or a block that cannot be
// decoded, is handed out as its record at the place of its block, and
// nothing of later streams is handed out after it. `Stop` (and destruction)
// cancels every stream's call, wakes readers that wait on a full queue or
// in a backoff between reopenings, joins the threads and frees the queues.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_PARALLEL_STREAM_READER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_PARALLEL_STREAM_READER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/client_context.h>

#include "cloud/internal/call_control.h"
#include "cloud/internal/stream_range.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"
#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr std::size_t kBlocksInFlight = 4;

class ParallelStreamReader {
 public:
  // Opens the rows of a stream under the given call options (the client's
  // ReadRows, or a test's).
  using Opener = std::function<
      StreamRange<korvel::cloud::tarnwell::storage::v1::ReadRowsResponse>(
          const korvel::cloud::tarnwell::storage::v1::ReadRowsRequest&,
          Options)>;

  // Starts a reader for every stream name. The rows are written with
  // `avro_schema` as columns `fields`.
  ParallelStreamReader(
      std::vector<std::string> streams, Opener opener, std::string avro_schema,
      std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> fields);
  ~ParallelStreamReader();
  ParallelStreamReader(const ParallelStreamReader&) = delete;
  ParallelStreamReader& operator=(const ParallelStreamReader&) = delete;

  // The next block in stream order; none after the last; a record for a
  // failed stream. While it waits, `bound` (may be null) ends the wait: a
  // cancel with "HY008", its deadline with "HYT00"; every reader is then
  // stopped. Called by one thread at a time.
  odbc_internal::StatusRecordOr<std::optional<ResultSet>> Next(
      const std::shared_ptr<internal::CallControl>& bound);

  // Stops every reader and waits for them; idempotent.
  void Stop();

  // Cancelling it stops the readers once `Next` looks (SQLCancel reaches it
  // through the statement).
  const std::shared_ptr<internal::CallControl>& stop() const { return stop_; }

  std::size_t stream_count() const { return streams_.size(); }

 private:
  struct Stream {
    std::deque<ResultSet> blocks;
    bool done = false;
    odbc_internal::StatusRecord failure;
  };
  void Read(std::size_t index, const std::string& name, const Opener& opener,
            const std::string& avro_schema,
            const std::vector<tarnwell_v2_minimal_internal::TableFieldSchema>& fields);
  // Registers a stream call's context, cancelled at once after a stop.
  void Track(const std::shared_ptr<grpc::ClientContext>& context);
  void CancelCalls();

  const std::shared_ptr<internal::CallControl> stop_;
  std::mutex mu_;
  std::condition_variable produced_;
  std::condition_variable consumed_;
  std::vector<Stream> streams_;
  std::size_t current_ = 0;
  bool stopping_ = false;
  std::mutex contexts_mu_;
  std::vector<std::weak_ptr<grpc::ClientContext>> contexts_;
  bool contexts_cancelled_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_PARALLEL_STREAM_READER_H_
