/*
 * Stores the calls of the recording workers in one process-wide recorder and lets a test script
 * their results. A worker's call goes through `Handle`, which saves it and then runs the
 * behaviour; `WriteNarrowText` helps behaviours that return text. The state outlives a single
 * test, so `Reset` is needed between tests.
 */
#include "testing/driver/recording_workers.h"

#include <algorithm>
#include <cstring>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_testing {

WorkerRecorder& WorkerRecorder::Instance() {
  // Never destroyed, so calls made during static destruction still find it.
  static WorkerRecorder* const recorder = new WorkerRecorder;
  return *recorder;
}

void WorkerRecorder::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  behaviour_ = nullptr;
}

void WorkerRecorder::SetBehaviour(
    std::function<SQLRETURN(RecordedCall&)> behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  behaviour_ = std::move(behaviour);
}

std::vector<RecordedCall> WorkerRecorder::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

RecordedCall WorkerRecorder::OnlyCall() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_.size() == 1 ? calls_.front() : RecordedCall();
}

SQLRETURN WorkerRecorder::Handle(RecordedCall call) {
  std::function<SQLRETURN(RecordedCall&)> behaviour;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    behaviour = behaviour_;
  }
  // Runs unlocked, so a behaviour may itself use the recorder; its edits to `call` do not reach
  // the copy already saved.
  return behaviour ? behaviour(call) : SQL_SUCCESS;
}

SQLRETURN WriteNarrowText(RecordedCall& call, const std::string& text,
                          std::size_t buffer_index, std::size_t length_index,
                          std::size_t output_index, bool integer_output) {
  auto* buffer = static_cast<char*>(call.args.at(buffer_index).pointer);
  const std::int64_t capacity = call.args.at(length_index).number;
  void* output = call.args.at(output_index).pointer;
  // Written before the buffer check, so a null buffer still yields the full length.
  if (output != nullptr) {
    if (integer_output) {
      *static_cast<SQLINTEGER*>(output) = static_cast<SQLINTEGER>(text.size());
    } else {
      *static_cast<SQLSMALLINT*>(output) =
          static_cast<SQLSMALLINT>(text.size());
    }
  }
  if (buffer == nullptr || capacity <= 0) return SQL_SUCCESS;
  // The capacity includes the zero byte: "hello" into 4 bytes gives "hel" and
  // SQL_SUCCESS_WITH_INFO, into 6 it fits. The check above keeps `capacity - 1` from going
  // negative.
  const std::size_t count =
      std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count < text.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_testing
}  // namespace cloud
}  // namespace korvel
