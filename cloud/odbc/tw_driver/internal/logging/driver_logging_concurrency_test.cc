// Logging from many threads while the options change and sinks are
// replaced. Concurrent; CI also runs this under ThreadSanitizer.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "testing/driver/in_memory_registry.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Counts the threads that have done their share of rounds; the test stops
// every thread once all of them have, so they overlap however they are
// scheduled.
class RoundsDone {
 public:
  explicit RoundsDone(int threads) : waiting_(threads) {}
  // Called by each thread once, after its last counted round.
  void Arrive() {
    std::lock_guard<std::mutex> lk(mu_);
    if (--waiting_ == 0) cv_.notify_all();
  }
  void WaitForAll() {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [this] { return waiting_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_;
};

constexpr int kRounds = 100;

TEST(DriverLoggingConcurrencyTest, LoggingWhileOptionsChange) {
  const testing::ScopedTempDir temp_dir("driver_logging_concurrency_");
  const std::string& dir = temp_dir.path();
  const std::string dirs[] = {dir + "/a", dir + "/b"};
  for (const auto& d : dirs) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);

  testing::InMemoryRegistry registry;
  const std::string key = GetDriverRegistryPath() + "\\Driver";
  registry.SetValue(key, "LogLevel", "3");
  registry.SetValue(key, "LogPath", dirs[0]);
  registry.SetValue(key, "LogFileSize", "1");
  registry.SetValue(key, "LogFileCount", "3");

  {
    DriverLogging logging(&registry);
    ASSERT_TRUE(logging.Initialize(false));
    std::atomic<bool> stop{false};
    RoundsDone done(6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&stop, &done, t] {
        for (int i = 0; !stop.load(); ++i) {
          if (i == kRounds) done.Arrive();
          TW_LOG(INFO) << "writer " << t << " line " << i;
        }
      });
    }
    threads.emplace_back([&] {
      for (int i = 0; !stop.load(); ++i) {
        if (i == kRounds) done.Arrive();
        (void)logging.Initialize(i % 7 == 0);
        auto options = logging.GetTraceOptions();
        EXPECT_GT(options->max_threads(), 0u);
        (void)options->log_path();
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; !stop.load(); ++i) {
        if (i == kRounds) done.Arrive();
        TraceOptionsChange change;
        change.log_level = (i % 5 == 4) ? 0 : 3;
        change.log_path = dirs[i % 2];
        change.log_file_size = i % 3;
        change.max_threads = 1 + i % 9;
        logging.UpdateTraceOptions(change);
      }
    });
    done.WaitForAll();
    stop = true;
    for (auto& thread : threads) thread.join();
    logging.UpdateTraceOptions({3, {}, {}, {}, {}});
  }

  // Every line on disk is whole.
  const RE2 line_format(
      "\\[[0-9-]{10} [0-9:]{8}\\] \\[INFO\\] "
      "\\[driver_logging_concurrency_test\\.cc:[0-9]+\\] writer [0-9] line "
      "[0-9]+");
  int lines = 0;
  for (const auto& d : dirs) {
    for (int index = 0; index < 100000 && lines < 2000; ++index) {
      std::ifstream in(FileLogSink::MakeLogFileName(d, index));
      if (!in) continue;
      std::string line;
      while (std::getline(in, line)) {
        ASSERT_TRUE(RE2::FullMatch(line, line_format)) << line;
        ++lines;
      }
    }
  }
  EXPECT_GT(lines, 0);
  twlog::SetMinLogLevel(0);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
