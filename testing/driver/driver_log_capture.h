// Captures the driver log's entries (severity and text) while it lives. The
// minimum level is lowered to INFO for that time and restored afterwards.
#ifndef TW_TESTING_DRIVER_DRIVER_LOG_CAPTURE_H_
#define TW_TESTING_DRIVER_DRIVER_LOG_CAPTURE_H_

#include <mutex>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

struct CapturedLogLine {
  twlog::LogSeverity severity;
  std::string text;
};

class DriverLogCapture : public twlog::LogSink {
 public:
  DriverLogCapture();
  ~DriverLogCapture() override;
  DriverLogCapture(const DriverLogCapture&) = delete;
  DriverLogCapture& operator=(const DriverLogCapture&) = delete;

  void Send(const twlog::LogEntry& entry) override;

  std::vector<CapturedLogLine> lines() const;
  // The texts of the entries of one severity, in order.
  std::vector<std::string> Texts(twlog::LogSeverity severity) const;
  // Every text, one per line.
  std::string AllText() const;
  void Clear();

 private:
  int saved_level_;
  mutable std::mutex mu_;
  std::vector<CapturedLogLine> lines_;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_DRIVER_LOG_CAPTURE_H_
