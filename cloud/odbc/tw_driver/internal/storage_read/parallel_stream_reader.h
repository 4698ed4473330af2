// Reading the streams of a storage read session in parallel.
//
// One thread per stream (a session is asked for at most
// `kMaxReadStreamsAsked` of them, storage_read_rule.h) only receives: it reads its stream's rows from offset 0 and puts
// each block's raw bytes into the stream's queue. A pool of decode threads
// decodes the raw blocks into result sets, those of the stream the
// application reads first, then the next streams' in order; each decode
// thread has a decoder of its own, so the blocks of one stream decode on
// several threads at once. The pool is no larger than the blocks that can
// wait raw at once and the machine's cores (`UsefulDecodeThreads`), however
// many are asked for. A stream's queue holds at most `kBlocksInFlight`
// blocks, raw, being decoded or decoded, and the queue of the stream being
// read `kBlocksInFlightOfStreamRead`: a receiver whose queue is full waits
// for the application to take one, so the memory held stays flat however
// large the result. `Next` hands the blocks out in stream order (all of
// stream 0, then stream 1, ...; within a stream in the order received),
// waiting for the next one when it is not decoded yet.
//
// Streams resume by themselves at their offset after a transient error or
// a stall (the client's resumable stream); a permanent error, or a block
// that cannot be decoded, is handed out as its record at the place of its
// block, and nothing after it is handed out. `Stop` (and destruction)
// cancels every stream's call, wakes receivers that wait on a full queue or
// in a backoff between reopenings and decode threads that wait for work,
// joins the threads and frees the queues. The threads are the process's
// owned threads; at process exit the reader's exit stop does the same
// without joining (cancel, mark stopped, wake), so that every thread
// returns before the libraries tear down.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_PARALLEL_STREAM_READER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_PARALLEL_STREAM_READER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
#include "cloud/internal/process_threads.h"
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
// The stream the application reads holds more: its blocks decode on
// several threads at once while the application takes them.
inline constexpr std::size_t kBlocksInFlightOfStreamRead = 8;
// The decode threads worth starting for `asked` over `streams` streams on
// a machine of `cores` hardware threads (0: unknown): at least one, at
// most the blocks that can wait to be decoded at once and the cores.
std::size_t UsefulDecodeThreads(std::size_t asked, std::size_t streams,
                                unsigned cores);

class AvroBlockDecoder;

class ParallelStreamReader {
 public:
  // Opens the rows of a stream under the given call options (the client's
  // ReadRows, or a test's).
  using Opener = std::function<
      StreamRange<korvel::cloud::tarnwell::storage::v1::ReadRowsResponse>(
          const korvel::cloud::tarnwell::storage::v1::ReadRowsRequest&,
          Options)>;

  // Starts a receiver for every stream name and `decode_threads` decode
  // threads (bounded by `UsefulDecodeThreads`). The rows are written with
  // `avro_schema` as columns `fields`. Threads that cannot be started (or
  // a process that has begun to exit) make `Next` give "HY000".
  ParallelStreamReader(
      std::vector<std::string> streams, Opener opener, std::string avro_schema,
      std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> fields,
      std::size_t decode_threads);
  ~ParallelStreamReader();
  ParallelStreamReader(const ParallelStreamReader&) = delete;
  ParallelStreamReader& operator=(const ParallelStreamReader&) = delete;

  // The next block in stream order; none after the last; a record for a
  // failed stream. While it waits, `bound` (may be null) ends the wait: a
  // cancel with "HY008", its deadline with "HYT00"; every reader is then
  // stopped. Called by one thread at a time.
  odbc_internal::StatusRecordOr<std::optional<ResultSet>> Next(
      const std::shared_ptr<internal::CallControl>& bound);

  // Takes back the rows of a block the application is done with: their
  // memory serves a block yet to decode (at most one spare table per
  // decode thread is kept; others are freed). Called by any thread.
  void Recycle(DSRowTable rows);

  // Stops every reader and waits for them; idempotent.
  void Stop();

  // Cancelling it stops the readers once `Next` looks (SQLCancel reaches it
  // through the statement).
  const std::shared_ptr<internal::CallControl>& stop() const { return stop_; }

  std::size_t stream_count() const { return streams_.size(); }
  // The decode threads started.
  std::size_t decode_thread_count() const { return decoders_.size(); }

 private:
  // One block of a stream, from its receipt until `Next` hands it out.
  struct Block {
    enum class State { kRaw, kDecoding, kDecoded, kFailed };
    State state = State::kRaw;
    std::string raw;
    std::int64_t row_count = 0;
    ResultSet decoded;
    odbc_internal::StatusRecord failure;  // kFailed
  };
  struct Stream {
    // Blocks in the order received; references stay valid while blocks
    // are added at the back and taken from the front.
    std::deque<Block> blocks;
    bool received_all = false;
    odbc_internal::StatusRecord receive_failure;
  };
  void Receive(std::size_t index, const std::string& name, const Opener& opener);
  void DecodeBlocks(AvroBlockDecoder& decoder);
  // The first raw block of the stream being read or of a later one; null
  // when none waits. Called under `mu_`.
  Block* NextRawBlock();
  // Registers a stream call's context, cancelled at once after a stop.
  void Track(const std::shared_ptr<grpc::ClientContext>& context);
  void CancelCalls();
  // Cancels, marks stopped and wakes every wait; joins nothing.
  void RequestStop();

  const std::shared_ptr<internal::CallControl> stop_;
  std::mutex mu_;
  std::condition_variable produced_;   // a block decoded, a stream ended
  std::condition_variable consumed_;   // room in a queue
  std::condition_variable received_;   // a raw block to decode
  std::vector<Stream> streams_;
  std::size_t current_ = 0;
  bool stopping_ = false;
  // Why the decoders could not be made.
  odbc_internal::StatusRecord setup_failure_;
  std::vector<std::unique_ptr<AvroBlockDecoder>> decoders_;
  // Emptied tables of blocks handed out, for the decode threads.
  std::vector<DSRowTable> spare_tables_;
  std::mutex contexts_mu_;
  std::vector<std::weak_ptr<grpc::ClientContext>> contexts_;
  bool contexts_cancelled_ = false;
  std::vector<internal::OwnedThread> threads_;
  // Made last and dropped first: its action uses the members above.
  internal::ExitStop exit_stop_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_PARALLEL_STREAM_READER_H_
