// A test double for the driver's workers.
//
// `RecordingWorkers` has a static member for every worker the export frames
// call; each records its name and arguments in the process-wide
// `WorkerRecorder` and returns what the recorder's `behaviour` says (by
// default SQL_SUCCESS). A behaviour may write through the recorded pointer
// arguments to play a worker that returns text. Use it as the W of
// `ExportFrames<W>` to test the frames without the real workers.
#ifndef TW_TESTING_DRIVER_RECORDING_WORKERS_H_
#define TW_TESTING_DRIVER_RECORDING_WORKERS_H_

#include <sql.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_testing {

struct RecordedArg {
  bool is_pointer = false;
  std::int64_t number = 0;
  void* pointer = nullptr;
  // The zero-terminated text of a non-null SQLCHAR* argument (output
  // buffers handed to a recorded worker must therefore be initialised).
  std::optional<std::string> text;
};

struct RecordedCall {
  std::string worker;
  std::vector<RecordedArg> args;
};

class WorkerRecorder {
 public:
  static WorkerRecorder& Instance();

  // Forgets the calls and restores the default behaviour.
  void Reset();
  void SetBehaviour(std::function<SQLRETURN(RecordedCall&)> behaviour);
  std::vector<RecordedCall> Calls();
  // The single recorded call (an empty call when there is not exactly one).
  RecordedCall OnlyCall();

  SQLRETURN Handle(RecordedCall call);

 private:
  std::mutex mutex_;
  std::vector<RecordedCall> calls_;
  std::function<SQLRETURN(RecordedCall&)> behaviour_;
};

namespace recording_internal {

template <typename T>
RecordedArg Capture(T value) {
  RecordedArg arg;
  if constexpr (std::is_pointer<T>::value) {
    arg.is_pointer = true;
    arg.pointer = const_cast<void*>(static_cast<const void*>(value));
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_same<Pointee, SQLCHAR>::value ||
                  std::is_same<Pointee, char>::value) {
      if (value != nullptr) {
        arg.text = std::string(reinterpret_cast<const char*>(value));
      }
    }
  } else {
    arg.number = static_cast<std::int64_t>(value);
  }
  return arg;
}

template <typename... A>
SQLRETURN Record(const char* worker, A... args) {
  RecordedCall call;
  call.worker = worker;
  (call.args.push_back(Capture(args)), ...);
  return WorkerRecorder::Instance().Handle(std::move(call));
}

}  // namespace recording_internal

struct RecordingWorkers {
#define TW_WORKER(Name)                                     \
  template <typename... A>                                  \
  static SQLRETURN Name(A... args) {                        \
    return recording_internal::Record(#Name, args...);      \
  }
#include "cloud/odbc/tw_driver/worker_list.h"
#undef TW_WORKER
};

// Writes `text` (and a zero byte) into the narrow buffer of argument
// `buffer_index`, at most the buffer length of argument `length_index`
// bytes, and the full length into the length output of `output_index`
// (an SQLSMALLINT or SQLINTEGER output, by `wide_length`). Returns
// SQL_SUCCESS_WITH_INFO when the text was cut.
SQLRETURN WriteNarrowText(RecordedCall& call, const std::string& text,
                          std::size_t buffer_index, std::size_t length_index,
                          std::size_t output_index, bool integer_output);

}  // namespace odbc_tw_driver_testing
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_RECORDING_WORKERS_H_
