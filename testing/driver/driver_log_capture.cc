/*
 * Registers itself as a log sink and keeps entries in memory for tests to query. One mutex guards
 * the lines, so logging threads and readers may overlap, and readers get copies. Nested captures
 * must end in reverse order, since each restores the level it found.
 */
#include "testing/driver/driver_log_capture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

DriverLogCapture::DriverLogCapture() : saved_level_(twlog::MinLogLevel()) {
  twlog::SetMinLogLevel(0);
  twlog::AddLogSink(this);
}

DriverLogCapture::~DriverLogCapture() {
  // Unregistered first, while the members that Send uses still exist.
  twlog::RemoveLogSink(this);
  twlog::SetMinLogLevel(saved_level_);
}

void DriverLogCapture::Send(const twlog::LogEntry& entry) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back({entry.log_severity(), std::string(entry.text_message())});
}

std::vector<CapturedLogLine> DriverLogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

std::vector<std::string> DriverLogCapture::Texts(
    twlog::LogSeverity severity) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> texts;
  for (const auto& line : lines_) {
    if (line.severity == severity) texts.push_back(line.text);
  }
  return texts;
}

std::string DriverLogCapture::AllText() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::string text;
  // The last text gets a newline too: "a" and "b" give "a\nb\n".
  for (const auto& line : lines_) text += line.text + "\n";
  return text;
}

void DriverLogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.clear();
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
