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
// way to wake it).
constexpr std::chrono::milliseconds kBoundCheckInterval{20};

StatusRecord StreamFailure(const Status& status) {
  StatusRecord record =
      odbc_tarnwell_client_interface::ConvertStatusToStatusRecord(status);
  record.message = "[Tarnwell] Reading the result from the storage read service failed: " +
                   status.message();
  return record;
}

}  // namespace

ParallelStreamReader::ParallelStreamReader(
    std::vector<std::string> streams, Opener opener, std::string avro_schema,
    std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> fields)
    : stop_(std::make_shared<internal::CallControl>()), streams_(streams.size()) {
  threads_.reserve(streams.size());
  for (std::size_t i = 0; i != streams.size(); ++i) {
    threads_.emplace_back([this, i, name = streams[i], opener, avro_schema, fields] {
      Read(i, name, opener, avro_schema, fields);
    });
  }
}

ParallelStreamReader::~ParallelStreamReader() { Stop(); }

void ParallelStreamReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  stop_->Cancel();
  CancelCalls();
  consumed_.notify_all();
  produced_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& s : streams_) s.blocks.clear();
}

void ParallelStreamReader::Track(const std::shared_ptr<grpc::ClientContext>& context) {
  std::lock_guard<std::mutex> lock(contexts_mu_);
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

void ParallelStreamReader::Read(
    std::size_t index, const std::string& name, const Opener& opener,
    const std::string& avro_schema,
    const std::vector<tarnwell_v2_minimal_internal::TableFieldSchema>& fields) {
  auto finish = [&](StatusRecord failure) {
    std::lock_guard<std::mutex> lock(mu_);
    streams_[index].done = true;
    streams_[index].failure = std::move(failure);
    produced_.notify_all();
  };
  auto decoder = AvroBlockDecoder::Make(avro_schema, fields);
  if (!decoder.ok()) return finish(decoder.record_or_success());

  storage::ReadRowsRequest request;
  request.set_read_stream(name);
  request.set_offset(0);
  Options options;
  options.set<internal::CallControlOption>(stop_);
  options.set<tarnwell_storage_v1::TarnwellReadStreamContextOption>(
      [this](const std::shared_ptr<grpc::ClientContext>& context) { Track(context); });
  auto rows = opener(request, std::move(options));
  for (auto& response : rows) {
    if (stop_->cancelled()) return finish(StatusRecord());
    if (!response.ok()) {
      TW_LOG(ERROR) << "ParallelStreamReader:: stream " << name << ": "
                    << response.status().message();
      return finish(StreamFailure(response.status()));
    }
    const auto& avro = response->avro_rows();
    if (avro.row_count() == 0 && avro.serialized_binary_rows().empty()) continue;
    auto block = (*decoder)->Decode(avro.serialized_binary_rows(), avro.row_count());
    if (!block.ok()) return finish(block.record_or_success());
    if (block->rows.empty()) continue;
    std::unique_lock<std::mutex> lock(mu_);
    consumed_.wait(lock, [&] {
      return stopping_ || streams_[index].blocks.size() < kBlocksInFlight;
    });
    if (stopping_) return;
    streams_[index].blocks.push_back(*std::move(block));
    produced_.notify_all();
  }
  if (stop_->cancelled()) return finish(StatusRecord());
  finish(StatusRecord());
}

StatusRecordOr<std::optional<ResultSet>> ParallelStreamReader::Next(
    const std::shared_ptr<internal::CallControl>& bound) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (current_ >= streams_.size()) return std::optional<ResultSet>();
    Stream& stream = streams_[current_];
    if (!stream.blocks.empty()) {
      ResultSet block = std::move(stream.blocks.front());
      stream.blocks.pop_front();
      consumed_.notify_all();
      return std::optional<ResultSet>(std::move(block));
    }
    if (stream.done) {
      if (!stream.failure.IsEmpty()) {
        StatusRecord failure = stream.failure;
        lock.unlock();
        Stop();
        return failure;
      }
      ++current_;
      continue;
    }
    Status stopped = bound ? bound->Check() : Status();
    if (stopped.ok() && stop_->cancelled()) {
      stopped = Status(StatusCode::kCancelled, "Operation canceled");
    }
    if (!stopped.ok()) {
      lock.unlock();
      Stop();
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
