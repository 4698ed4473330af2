/*
 * Reads several streams at once and hands their rows back in stream order. One thread per stream
 * receives raw blocks into that stream's queue, decoder threads type them in place, and `Next`
 * takes blocks from the front of the current stream's queue until that stream ends. Queues,
 * `current_`, `stopping_` and the spare tables are shared under `mu_`. `received_` signals a raw
 * block, `produced_` a decoded block or a stream's end, and `consumed_` room in a queue.
 */
#include "cloud/odbc/tw_driver/internal/storage_read/parallel_stream_reader.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_options.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// How often a waiting `Next` looks at the bound and the stop (they have no
// way to wake it; every decoded block and every stream's end does).
constexpr std::chrono::milliseconds kBoundCheckInterval{20};

// Keeps the SQL state the conversion picks and replaces the message alone.
StatusRecord StreamFailure(const Status& status) {
  StatusRecord record =
      odbc_tarnwell_client_interface::ConvertStatusToStatusRecord(status);
  record.message = "[Tarnwell] Reading the result from the storage read service failed: " +
                   status.message();
  return record;
}

}  // namespace

std::size_t UsefulDecodeThreads(std::size_t asked, std::size_t streams,
                                unsigned cores) {
  // Blocks wait raw in the queue of the stream being read and in those of
  // the streams after it; no more decoders can have work at once.
  const std::size_t waiting =
      kBlocksInFlightOfStreamRead +
      kBlocksInFlight * (streams > 0 ? streams - 1 : 0);
  std::size_t useful = std::min(asked, waiting);
  // `hardware_concurrency` may give 0 when the number is unknown; it then sets no limit.
  if (cores > 0) useful = std::min<std::size_t>(useful, cores);
  // At least one decoder, even when none was asked for; otherwise blocks would stay raw and `Next`
  // would wait on them.
  return std::max<std::size_t>(useful, 1);
}

// A constructor cannot return a record, so failures are kept for `Next` to report. The decoders
// are all made before a thread starts, and each thread gets its own, as a decoder serves one
// thread at a time.
ParallelStreamReader::ParallelStreamReader(
    std::vector<std::string> streams, Opener opener, std::string avro_schema,
    std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> fields,
    std::size_t decode_threads)
    : stop_(std::make_shared<internal::CallControl>()), streams_(streams.size()) {
  // Registered before any thread starts, so that an exit stops them all.
  exit_stop_ = internal::ExitStop([this] { RequestStop(); });
  decode_threads = UsefulDecodeThreads(decode_threads, streams.size(),
                                       std::thread::hardware_concurrency());
  for (std::size_t i = 0; i != decode_threads; ++i) {
    auto decoder = AvroBlockDecoder::Make(avro_schema, fields);
    if (!decoder.ok()) {
      setup_failure_ = decoder.record_or_success();
      return;
    }
    decoders_.push_back(*std::move(decoder));
  }
  try {
    // With the room reserved, `push_back` cannot fail on memory after a thread has started.
    threads_.reserve(streams.size() + decode_threads);
    for (auto& decoder : decoders_) {
      threads_.push_back(internal::ProcessThreads::Start(
          [this, d = decoder.get()] { DecodeBlocks(*d); }));
    }
    for (std::size_t i = 0; i != streams.size(); ++i) {
      threads_.push_back(internal::ProcessThreads::Start(
          [this, i, name = streams[i], opener] { Receive(i, name, opener); }));
    }
  } catch (const std::exception& e) {
    TW_LOG(ERROR) << "ParallelStreamReader:: " << e.what();
    setup_failure_ = StatusRecord(
        "HY000",
        std::string("[Tarnwell] The threads reading the result from the storage "
                    "read service could not be started: ") +
            e.what());
    Stop();
  }
}

ParallelStreamReader::~ParallelStreamReader() {
  // The exit stop goes first: its action must not run while the reader ends.
  exit_stop_ = internal::ExitStop();
  Stop();
}

// Asks for the stop without joining, so it can run from the exit action while the threads are
// still working.
void ParallelStreamReader::RequestStop() {
  {
    // Set under the lock so that a waiter cannot test the flag, miss the notification and sleep
    // on.
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  stop_->Cancel();
  CancelCalls();
  consumed_.notify_all();
  produced_.notify_all();
  received_.notify_all();
}

// Must be called without `mu_`, which the threads need to finish. Queues are cleared after the
// joins because a decoder keeps a pointer to its block while unlocked. A second call finds no
// threads to join.
void ParallelStreamReader::Stop() {
  RequestStop();
  for (auto& t : threads_) t.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& s : streams_) s.blocks.clear();
  spare_tables_.clear();
}

void ParallelStreamReader::Track(const std::shared_ptr<grpc::ClientContext>& context) {
  std::lock_guard<std::mutex> lock(contexts_mu_);
  // A call opened after `CancelCalls` has run would be missed by it, so it is cancelled here.
  if (contexts_cancelled_) {
    context->TryCancel();
    return;
  }
  // Contexts of finished openings are forgotten as new ones come.
  contexts_.erase(std::remove_if(contexts_.begin(), contexts_.end(),
                                 [](const auto& w) { return w.expired(); }),
                  contexts_.end());
  contexts_.push_back(context);
}

void ParallelStreamReader::CancelCalls() {
  std::lock_guard<std::mutex> lock(contexts_mu_);
  contexts_cancelled_ = true;
  for (auto& weak : contexts_) {
    if (auto context = weak.lock()) context->TryCancel();
  }
  contexts_.clear();
}

void ParallelStreamReader::Receive(std::size_t index, const std::string& name,
                                   const Opener& opener) {
  auto finish = [&](StatusRecord failure) {
    std::lock_guard<std::mutex> lock(mu_);
    streams_[index].received_all = true;
    streams_[index].receive_failure = std::move(failure);
    produced_.notify_all();
  };
  storage::ReadRowsRequest request;
  request.set_read_stream(name);
  request.set_offset(0);
  Options options;
  options.set<internal::CallControlOption>(stop_);
  options.set<tarnwell_storage_v1::TarnwellReadStreamContextOption>(
      [this](const std::shared_ptr<grpc::ClientContext>& context) { Track(context); });
  auto rows = opener(request, std::move(options));
  // A stopped stream is left unfinished: `Next` reports the stop, never an
  // early end of the rows.
  for (auto& response : rows) {
    if (stop_->cancelled()) return;
    if (!response.ok()) {
      TW_LOG(ERROR) << "ParallelStreamReader:: stream " << name << ": "
                    << response.status().message();
      return finish(StreamFailure(response.status()));
    }
    auto* avro = response->mutable_avro_rows();
    // An empty response takes no place in the queue. One with bytes but a count of 0 is kept, and
    // the decoder judges it.
    if (avro->row_count() == 0 && avro->serialized_binary_rows().empty()) continue;
    Stream& stream = streams_[index];
    std::unique_lock<std::mutex> lock(mu_);
    // The limit depends on `current_`, so it can change while this waits; `Next` notifies when it
    // moves to another stream.
    consumed_.wait(lock, [&] {
      return stopping_ || stream.blocks.size() < (index == current_ ? kBlocksInFlightOfStreamRead
                                                                     : kBlocksInFlight);
    });
    if (stopping_) return;
    stream.blocks.emplace_back();
    stream.blocks.back().raw = std::move(*avro->mutable_serialized_binary_rows());
    stream.blocks.back().row_count = avro->row_count();
    received_.notify_one();
  }
  if (stop_->cancelled()) return;
  finish(StatusRecord());
}

// Called with `mu_` held. Searching from the current stream onwards decodes first what `Next` will
// need first.
ParallelStreamReader::Block* ParallelStreamReader::NextRawBlock() {
  for (std::size_t i = current_; i < streams_.size(); ++i) {
    Stream& stream = streams_[i];
    for (Block& block : stream.blocks) {
      if (block.state == Block::State::kRaw) return &block;
    }
  }
  return nullptr;
}

void ParallelStreamReader::DecodeBlocks(AvroBlockDecoder& decoder) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    Block* block = nullptr;
    received_.wait(lock, [&] {
      if (stopping_) return true;
      block = NextRawBlock();
      return block != nullptr;
    });
    if (stopping_) return;
    // Marks the block as taken before unlocking. The pointer stays good meanwhile: receivers add
    // at the back, `Next` pops decoded blocks alone, and `Stop` joins before clearing.
    block->state = Block::State::kDecoding;
    std::string raw = std::move(block->raw);
    DSRowTable storage;
    if (!spare_tables_.empty()) {
      storage = std::move(spare_tables_.back());
      spare_tables_.pop_back();
    }
    lock.unlock();
    auto decoded = decoder.Decode(raw, block->row_count, std::move(storage));
    // Frees the raw bytes before the lock is taken again.
    raw = std::string();
    lock.lock();
    if (decoded.ok()) {
      block->decoded = *std::move(decoded);
      block->state = Block::State::kDecoded;
    } else {
      block->failure = decoded.record_or_success();
      block->state = Block::State::kFailed;
    }
    produced_.notify_all();
  }
}

void ParallelStreamReader::Recycle(DSRowTable rows) {
  // Clearing happens outside the lock. No more tables are kept than there are decoders, since each
  // takes one at a time.
  rows.clear();
  std::lock_guard<std::mutex> lock(mu_);
  if (stopping_ || spare_tables_.size() >= decoders_.size()) return;
  spare_tables_.push_back(std::move(rows));
}

StatusRecordOr<std::optional<ResultSet>> ParallelStreamReader::Next(
    const std::shared_ptr<internal::CallControl>& bound) {
  if (!setup_failure_.IsEmpty()) return setup_failure_;
  std::unique_lock<std::mutex> lock(mu_);
  // The record is taken by value because `Stop` clears the block it came from.
  auto fail = [&](StatusRecord record) -> StatusRecordOr<std::optional<ResultSet>> {
    lock.unlock();
    Stop();
    return record;
  };
  for (;;) {
    if (current_ >= streams_.size()) return std::optional<ResultSet>();
    Stream& stream = streams_[current_];
    // Queued blocks come before the stream's end, so rows received ahead of a failure are still
    // handed out.
    if (!stream.blocks.empty()) {
      Block& front = stream.blocks.front();
      if (front.state == Block::State::kFailed) return fail(front.failure);
      if (front.state == Block::State::kDecoded) {
        ResultSet block = std::move(front.decoded);
        stream.blocks.pop_front();
        consumed_.notify_all();
        // Skipped so that a caller does not get a block without rows.
        if (block.rows.empty()) continue;
        return std::optional<ResultSet>(std::move(block));
      }
    } else if (stream.received_all) {
      if (!stream.receive_failure.IsEmpty()) return fail(stream.receive_failure);
      ++current_;
      consumed_.notify_all();  // the stream now read may hold more
      continue;
    }
    Status stopped = bound ? bound->Check() : Status();
    if (stopped.ok() && stop_->cancelled()) {
      stopped = Status(StatusCode::kCancelled, "Operation canceled");
    }
    if (!stopped.ok()) {
      lock.unlock();
      Stop();
      // `Stop` has itself cancelled `stop_` by now, so the bound decides: absent or still good,
      // the reader's own stop ended the wait; otherwise the bound's status is reported.
      if (stop_->cancelled() && (!bound || bound->Check().ok())) {
        return StatusRecord("HY008", "Operation canceled");
      }
      return odbc_tarnwell_client_interface::ConvertStatusToStatusRecord(stopped);
    }
    produced_.wait_for(lock, kBoundCheckInterval);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
