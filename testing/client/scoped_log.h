// Captures the client library's log records for the lifetime of the object.
// For tests: the capturing backend is added to the process-wide sink on
// construction and removed on destruction, so nothing is captured outside
// the scope. The sink's other backends keep receiving the records.
#ifndef KORVEL_TESTING_CLIENT_SCOPED_LOG_H
#define KORVEL_TESTING_CLIENT_SCOPED_LOG_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class ScopedLog {
 public:
  ScopedLog();
  ~ScopedLog();

  ScopedLog(ScopedLog const&) = delete;
  ScopedLog& operator=(ScopedLog const&) = delete;

  // The records captured since the last extraction, in order.
  std::vector<LogRecord> ExtractRecords();
  // Their messages only.
  std::vector<std::string> ExtractLines();

 private:
  class Backend;
  std::shared_ptr<Backend> backend_;
  std::int32_t id_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_SCOPED_LOG_H
