/*
 * Produces the encoded Avro blocks of a read stream on background threads and hands them out in
 * stream order. Cursor threads each read one contiguous part of the rows and queue it block by
 * block; encoder threads turn queued blocks into serialized ReadRowsResponse messages; Next waits
 * for the block that is due and returns its bytes. Sequence numbers put the blocks of all parts
 * back in order. The queues and counters sit under one mutex, and one condition variable serves
 * all kinds of waiters, hence notify_all throughout.
 */
#include "testing/fake_service/grpc/avro_block_production.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"

namespace korvel {
namespace cloud {
namespace testing_util {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

AvroBlockProduction::AvroBlockProduction(Config config, OpenRows open)
    : config_(std::move(config)) {
  auto const per_block = std::max<std::int64_t>(1, config_.rows_per_block);
  auto const rows = std::max<std::int64_t>(0, config_.end - config_.first);
  // Rounds up: rows 0 to 1049 at 100 per block make 11 blocks, the last of 50 rows. With
  // blocks_per_cursor 4 and two or more cursors allowed, 11 / 4 gives 2 cursors, which read blocks
  // 0 to 4 (from row 0) and 5 to 10 (from row 500).
  auto const blocks = (rows + per_block - 1) / per_block;
  end_sequence_ = static_cast<std::uint64_t>(blocks);
  // No more encoders than blocks, no more cursors than parts worth one.
  auto const encoders = static_cast<int>(
      std::clamp<std::int64_t>(blocks, 1, std::max(1, config_.encoders)));
  cursors_ = static_cast<int>(std::clamp<std::int64_t>(
      blocks / std::max<std::int64_t>(1, config_.blocks_per_cursor), 1,
      std::max(1, config_.cursors)));
  // The encoders must all exist before the first thread starts, since cursors read encoders_
  // without the lock.
  for (int i = 0; i != encoders; ++i) {
    encoders_.push_back(std::make_unique<AvroRowEncoder>(config_.fields));
  }
  auto shared_open = std::make_shared<OpenRows>(std::move(open));
  for (int c = 0; c != cursors_; ++c) {
    // Whole blocks each, the last part ending at the stream's end.
    Part part;
    auto const first_block = blocks * c / cursors_;
    auto const end_block = blocks * (c + 1) / cursors_;
    part.first = config_.first + first_block * per_block;
    part.end = std::min(config_.end, config_.first + end_block * per_block);
    part.first_sequence = static_cast<std::uint64_t>(first_block);
    threads_.emplace_back([this, part, shared_open] { RunCursor(part, *shared_open); });
  }
  for (int i = 0; i != encoders; ++i) {
    threads_.emplace_back([this, i] { RunEncoder(i); });
  }
}

AvroBlockProduction::~AvroBlockProduction() {
  Stop(grpc::Status(grpc::StatusCode::CANCELLED, "The stream's production ended"));
  // The threads use `this`, so they are joined before the members go away; on_end runs when none
  // of them is left.
  for (auto& t : threads_) t.join();
  if (config_.on_end) config_.on_end();
}

void AvroBlockProduction::Stop(grpc::Status why) {
  std::lock_guard<std::mutex> lk(mu_);
  // The first status wins: after an earlier Stop, the destructor's CANCELLED changes nothing.
  if (stopped_) return;
  stopped_ = true;
  end_status_ = std::move(why);
  cv_.notify_all();
}

// Call with mu_ held. With 4 encoders the window is 8: while block 10 is due, blocks up to 17 may
// be read whatever the memory in use. Otherwise later blocks could fill ahead_bytes while Next
// waits for one whose cursor is paused.
bool AvroBlockProduction::CursorMayRead(std::uint64_t sequence) const {
  // The blocks `Next` is about to take go past the bound, so that the
  // parts produced further ahead never hold up the one being read.
  auto const window = 2 * encoders_.size();
  if (sequence < next_out_ + window) return true;
  // Encoders get a few blocks each at most: the bound counts the encoded
  // ones, these are the rest of the memory held.
  auto const in_flight = to_encode_.size() + static_cast<std::size_t>(encoding_);
  return ready_bytes_ < config_.ahead_bytes && in_flight < window;
}

void AvroBlockProduction::RunCursor(Part part, OpenRows const& open) {
  pthread_setname_np(pthread_self(), "fake-read-rows");
  // An empty part reads nothing, not even its opening.
  auto read = part.first >= part.end ? ReadRows([](std::int64_t, CellRows&) { return true; })
              : open                 ? open(part.first, part.end)
                                     : ReadRows();
  bool failed = !read;
  bool last = part.end == config_.end;
  auto sequence = part.first_sequence;
  auto const columns = encoders_.front()->columns();
  for (auto at = part.first; !failed && at < part.end; ++sequence) {
    std::unique_ptr<CellRows> cells;
    {
      std::unique_lock<std::mutex> lk(mu_);
      if (!stopped_ && !CursorMayRead(sequence)) {
        paused_at_.push_back(sequence);
        // WaitUntilIdle counts the paused cursors, so it has to be woken for this one.
        cv_.notify_all();
        cv_.wait(lk, [&] { return stopped_ || CursorMayRead(sequence); });
        paused_at_.erase(std::find(paused_at_.begin(), paused_at_.end(), sequence));
      }
      if (stopped_) break;
      if (!spare_cells_.empty()) {
        cells = std::move(spare_cells_.back());
        spare_cells_.pop_back();
      }
    }
    if (!cells) cells = std::make_unique<CellRows>();
    cells->Reset(columns);
    auto const count = std::min(config_.rows_per_block, part.end - at);
    if (!read(count, *cells)) {
      failed = true;
      break;
    }
    auto const got = static_cast<std::int64_t>(cells->rows());
    if (got < count) {
      // A source that ends early ends the stream there; a part before the
      // last one cannot.
      std::lock_guard<std::mutex> lk(mu_);
      if (!last) {
        fail_sequence_ = std::min(fail_sequence_, sequence);
      } else {
        // With 40 of 100 rows at sequence 7, the short block is still sent and the end becomes 8;
        // with no rows the end is 7.
        end_sequence_ = got == 0 ? sequence : sequence + 1;
      }
      cv_.notify_all();
      if (got == 0 || !last) break;
      at = part.end;
    } else {
      at += got;
    }
    std::lock_guard<std::mutex> lk(mu_);
    to_encode_.push_back(Job{sequence, std::move(cells)});
    std::push_heap(to_encode_.begin(), to_encode_.end());
    cv_.notify_all();
  }
  std::lock_guard<std::mutex> lk(mu_);
  // A break skips the loop's ++sequence, so this is the block that could not be read. The minimum
  // keeps the earliest failure among the cursors.
  if (failed) fail_sequence_ = std::min(fail_sequence_, sequence);
  ++cursors_done_;
  cv_.notify_all();
}

void AvroBlockProduction::RunEncoder(int index) {
  pthread_setname_np(pthread_self(), "fake-read-avro");
  auto& encoder = *encoders_[static_cast<std::size_t>(index)];
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(mu_);
      cv_.wait(lk, [&] { return stopped_ || !to_encode_.empty() || cursors_done_ == cursors_; });
      if (stopped_ || to_encode_.empty()) return;
      std::pop_heap(to_encode_.begin(), to_encode_.end());
      job = std::move(to_encode_.back());
      to_encode_.pop_back();
      // Counted under the same lock as the pop, so the read-ahead bound and WaitUntilIdle never
      // miss a block between the two queues.
      ++encoding_;
    }
    storage::ReadRowsResponse response;
    auto const rows = static_cast<std::int64_t>(job.cells->rows());
    encoder.AppendBlock(*job.cells, *response.mutable_avro_rows()->mutable_serialized_binary_rows());
    response.mutable_avro_rows()->set_row_count(rows);
    response.set_row_count(rows);
    std::string bytes = response.SerializeAsString();
    std::lock_guard<std::mutex> lk(mu_);
    --encoding_;
    spare_cells_.push_back(std::move(job.cells));
    ready_bytes_ += bytes.size();
    ready_.emplace(job.sequence, std::move(bytes));
    cv_.notify_all();
  }
}

bool AvroBlockProduction::Next(std::string& bytes, grpc::Status& status) {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [&] {
    return stopped_ || next_out_ >= EndSequence() || ready_.count(next_out_) != 0;
  });
  // Tested first, so after a stop even blocks that are ready are no longer handed out.
  if (stopped_) {
    status = end_status_;
    return false;
  }
  if (next_out_ >= EndSequence()) {
    // Only a failure writes `status` here; at the normal end it keeps the value the caller passed
    // in.
    if (next_out_ == fail_sequence_) status = config_.unreadable;
    return false;
  }
  auto it = ready_.find(next_out_);
  bytes = std::move(it->second);
  // Taken from `bytes`, as the map's string has been moved from.
  ready_bytes_ -= bytes.size();
  ready_.erase(it);
  ++next_out_;
  cv_.notify_all();
  return true;
}

std::size_t AvroBlockProduction::ready_bytes() const {
  std::lock_guard<std::mutex> lk(mu_);
  return ready_bytes_;
}

// Idle means that each cursor is done or paused and nothing is queued or being encoded, so no
// block is added until Next takes one. A stop ends the wait too.
void AvroBlockProduction::WaitUntilIdle() const {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [&] {
    // A paused cursor that the bound lets go on but that has not woken yet
    // is not idle.
    return stopped_ ||
           (to_encode_.empty() && encoding_ == 0 &&
            cursors_done_ + static_cast<int>(paused_at_.size()) == cursors_ &&
            std::none_of(paused_at_.begin(), paused_at_.end(),
                         [&](std::uint64_t s) { return CursorMayRead(s); }));
  });
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
