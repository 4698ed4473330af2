#include "testing/fake_service/grpc/avro_block_production.h"

#include <algorithm>
#include <utility>

#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"

namespace korvel {
namespace cloud {
namespace testing_util {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

AvroBlockProduction::AvroBlockProduction(Config config, OpenRows open)
    : config_(std::move(config)) {
  auto const encoders = std::max(1, config_.encoders);
  for (int i = 0; i != encoders; ++i) {
    encoders_.push_back(std::make_unique<AvroRowEncoder>(config_.fields));
  }
  threads_.emplace_back([this, open = std::move(open)]() mutable { RunCursor(std::move(open)); });
  for (int i = 0; i != encoders; ++i) {
    threads_.emplace_back([this, i] { RunEncoder(i); });
  }
}

AvroBlockProduction::~AvroBlockProduction() {
  Stop(grpc::Status(grpc::StatusCode::CANCELLED, "The stream's production ended"));
  for (auto& t : threads_) t.join();
  if (config_.on_end) config_.on_end();
}

void AvroBlockProduction::Stop(grpc::Status why) {
  std::lock_guard<std::mutex> lk(mu_);
  if (stopped_) return;
  stopped_ = true;
  end_status_ = std::move(why);
  cv_.notify_all();
}

bool AvroBlockProduction::CursorMayRead() const {
  // Encoders get a few blocks each at most: the bound counts the encoded
  // ones, these are the rest of the memory held.
  auto const in_flight = to_encode_.size() + static_cast<std::size_t>(encoding_);
  return ready_bytes_ < config_.ahead_bytes && in_flight < 2 * encoders_.size();
}

void AvroBlockProduction::RunCursor(OpenRows open) {
  auto read = open ? open() : ReadRows();
  bool failed = !read;
  auto const columns = encoders_.front()->columns();
  for (auto at = config_.first; !failed && at < config_.end;) {
    std::unique_ptr<CellRows> cells;
    {
      std::unique_lock<std::mutex> lk(mu_);
      cv_.wait(lk, [&] { return stopped_ || CursorMayRead(); });
      if (stopped_) break;
      if (!spare_cells_.empty()) {
        cells = std::move(spare_cells_.back());
        spare_cells_.pop_back();
      }
    }
    if (!cells) cells = std::make_unique<CellRows>();
    cells->Reset(columns);
    auto const count = std::min(config_.rows_per_block, config_.end - at);
    if (!read(count, *cells)) {
      failed = true;
      break;
    }
    auto const got = static_cast<std::int64_t>(cells->rows());
    // A source that ends early ends the stream there.
    at = got == 0 ? config_.end : at + got;
    if (got == 0) break;
    std::lock_guard<std::mutex> lk(mu_);
    to_encode_.push_back(Job{read_blocks_++, std::move(cells)});
    cv_.notify_all();
  }
  std::lock_guard<std::mutex> lk(mu_);
  failed_ = failed;
  cursor_done_ = true;
  cv_.notify_all();
}

void AvroBlockProduction::RunEncoder(int index) {
  auto& encoder = *encoders_[static_cast<std::size_t>(index)];
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(mu_);
      cv_.wait(lk, [&] { return stopped_ || !to_encode_.empty() || cursor_done_; });
      if (stopped_ || to_encode_.empty()) return;
      job = std::move(to_encode_.front());
      to_encode_.pop_front();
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
    return stopped_ || ready_.count(next_out_) != 0 ||
           (cursor_done_ && next_out_ >= read_blocks_);
  });
  if (stopped_) {
    status = end_status_;
    return false;
  }
  auto it = ready_.find(next_out_);
  if (it == ready_.end()) {
    if (failed_) status = config_.unreadable;
    return false;
  }
  bytes = std::move(it->second);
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

void AvroBlockProduction::WaitUntilIdle() const {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [&] {
    return to_encode_.empty() && encoding_ == 0 &&
           (cursor_done_ || stopped_ || ready_bytes_ >= config_.ahead_bytes);
  });
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
