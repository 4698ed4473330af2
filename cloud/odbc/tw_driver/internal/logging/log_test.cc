/*
 * Exercises the logging facility through sinks that live on the test's stack. The set of sinks is
 * process-wide, so each test adds its sinks, logs, and removes them before reading the recorded
 * text and before they go out of scope. The fixture resets the two global settings in play, the
 * minimum level and the C++ locale.
 */
#include "cloud/odbc/tw_driver/internal/logging/log.h"

#include <locale>
#include <new>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace twlog {
namespace {

class RecordingSink : public LogSink {
 public:
  void Send(const LogEntry& entry) override {
    // The entry holds only a view of the text, so a string copy is stored to outlive the
    // statement.
    messages.emplace_back(entry.text_message());
  }
  std::vector<std::string> messages;
};

class ThrowingSink : public LogSink {
 public:
  void Send(const LogEntry&) override { throw std::bad_alloc(); }
};

// Groups thousands with "." the way many national locales do.
class GroupingNumpunct : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return '.'; }
  // Groups of three: through this facet 1234567 would print as 1.234.567 and 2.5 as 2,5.
  std::string do_grouping() const override { return "\3"; }
  char do_decimal_point() const override { return ','; }
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMinLogLevel(0); }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    SetMinLogLevel(0);
  }
};

TEST_F(LogTest, NumbersIgnoreTheHostLocale) {
  RecordingSink sink;
  AddLogSink(&sink);
  // The new locale takes ownership of the facet, so nothing deletes it here.
  std::locale::global(std::locale(std::locale::classic(), new GroupingNumpunct));
  TW_LOG(INFO) << "count " << 1234567 << " ratio " << 2.5;
  RemoveLogSink(&sink);
  EXPECT_THAT(sink.messages, ::testing::ElementsAre("count 1234567 ratio 2.5"));
}

TEST_F(LogTest, FailingSinkNeitherEndsTheProcessNorBlocksOtherSinks) {
  ThrowingSink failing;
  RecordingSink recording;
  AddLogSink(&failing);
  AddLogSink(&recording);
  TW_LOG(ERROR) << "first";
  // The dispatch above must not stay counted as running: changing the set
  // of sinks waits for running dispatches.
  RemoveLogSink(&failing);
  TW_LOG(ERROR) << "second";
  RemoveLogSink(&recording);
  EXPECT_THAT(recording.messages, ::testing::ElementsAre("first", "second"));
}

}  // namespace
}  // namespace twlog
}  // namespace korvel
