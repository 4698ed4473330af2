/*
 * Exercises log statements, the sink that distributes them and the text form of a record. Tests
 * that log build their own LogSink around a RecordingBackend, so their records stay out of the
 * process-wide sink. A statement passes from KV_LOG_TO or a hand-made LogMessage to the sink,
 * which moves the record into a lone backend but has several copy it. Which of the backend's two
 * vectors fills therefore shows the path taken.
 */
#include "cloud/log.h"

#include <chrono>
#include <future>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Keeps the two kinds of delivery apart. The sink calls backends after releasing its lock and the
// vectors have none of their own, so use this only where one thread logs at a time.
class RecordingBackend : public LogBackend {
 public:
  void Process(LogRecord const& r) override {
    copied.push_back(r);
  }
  void ProcessWithOwnership(LogRecord r) override {
    moved.push_back(std::move(r));
  }
  void Flush() override {}
  std::vector<LogRecord> copied;
  std::vector<LogRecord> moved;
};

TEST(LogRecord, OneLineTextForm) {
  LogRecord r;
  r.severity = Severity::kWarning;
  // Set although the text form omits it: the expected line shows the file and line but no
  // function.
  r.function = "F";
  r.filename = "some_file";
  r.line = 17;
  r.thread_id = 4812;
  // 1772600767 seconds after the epoch is 05:06:07 UTC on 4 March 2026. The fraction is written
  // with nine digits, so its trailing zeros stay.
  r.timestamp = std::chrono::system_clock::time_point(
      std::chrono::seconds(1772600767) + std::chrono::nanoseconds(123456700));
  r.message = "some message";
  std::ostringstream os;
  os << r;
  EXPECT_EQ(os.str(),
            "2026-03-04T05:06:07.123456700Z [WARNING] <4812> some message "
            "(some_file:17)");
}

// The value 9 lies just past kFatal (8) and has no name, so the operator prints the number.
TEST(Severity, Names) {
  struct Case {
    Severity severity;
    std::string name;
  } const cases[] = {
      {Severity::kTrace, "TRACE"},     {Severity::kNotice, "NOTICE"},
      {Severity::kCritical, "CRITICAL"}, {Severity::kFatal, "FATAL"},
      {static_cast<Severity>(9), "9"},
  };
  for (auto const& c : cases) {
    std::ostringstream os;
    os << c.severity;
    EXPECT_EQ(os.str(), c.name);
  }
}

TEST(LogMessage, EnabledFromDebugOnAndOnlyWithABackend) {
  LogSink with_backend(std::make_shared<RecordingBackend>());
  // A null backend registers nothing, so this sink stays empty and refuses even kFatal.
  LogSink without_backend(nullptr);
  struct Case {
    Severity severity;
    bool enabled;
  } const cases[] = {
      {Severity::kTrace, false}, {Severity::kDebug, true},
      {Severity::kInfo, true},   {Severity::kFatal, true},
  };
  for (auto const& c : cases) {
    LogMessage m(c.severity, "f", "file", 1, with_backend);
    EXPECT_EQ(m.enabled(), c.enabled);
    LogMessage n(c.severity, "f", "file", 1, without_backend);
    EXPECT_FALSE(n.enabled());
  }
}

TEST(LogMessage, MacroBuildsOneRecordWithSourceAndThread) {
  auto backend = std::make_shared<RecordingBackend>();
  LogSink sink(backend);
  int evaluated = 0;
  auto const before = std::chrono::system_clock::now();
  // The comma expression counts the evaluation and yields "", which leaves the message at
  // "value=42".
  KV_LOG_TO(Severity::kInfo, sink) << "value=" << 42 << (++evaluated, "");
  KV_LOG_TO(Severity::kTrace, sink) << "never " << (++evaluated, "");
  ASSERT_EQ(backend->moved.size(), 1u);
  EXPECT_THAT(backend->copied, IsEmpty());
  EXPECT_EQ(evaluated, 1);  // disabled statements build nothing
  auto const& r = backend->moved[0];
  EXPECT_EQ(r.message, "value=42");
  EXPECT_EQ(r.severity, Severity::kInfo);
  // gtest puts a test's body in a member function called TestBody, and that is what __func__ gives
  // here.
  EXPECT_EQ(r.function, "TestBody");
  EXPECT_THAT(r.filename, MatchesRegex(".*log_test.cc"));
  EXPECT_GT(r.line, 0);
  EXPECT_NE(r.thread_id, 0u);
  EXPECT_GE(r.timestamp, before);
}

// A locale that groups digits by threes with ",", like many a host sets.
struct GroupingNumpunct : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  // The character's value, 3, is the group size, and the last size repeats: 1234567 would print as
  // 1,234,567.
  std::string do_grouping() const override { return "\3"; }
};

// Restores the global locale a test replaced.
class ScopedGlobalLocale {
 public:
  // std::locale::global installs the new locale and returns the replaced one, so this one call
  // both switches and saves.
  explicit ScopedGlobalLocale(std::locale const& l)
      : previous_(std::locale::global(l)) {}
  // Runs even when a failed ASSERT leaves the test early, so later tests do not inherit the
  // grouping.
  ~ScopedGlobalLocale() { std::locale::global(previous_); }

 private:
  std::locale previous_;
};

TEST(LogMessage, NumbersIgnoreTheHostLocale) {
  // The locale owns the facet and deletes it with its last copy, so there is no matching delete.
  std::locale const grouping(std::locale::classic(), new GroupingNumpunct);
  // Has to be in place before the statement writes, because a new string stream takes the global
  // locale when it is constructed.
  ScopedGlobalLocale global(grouping);
  auto backend = std::make_shared<RecordingBackend>();
  LogSink sink(backend);
  KV_LOG_TO(Severity::kInfo, sink) << "waiting " << 1234567 << "ms";
  ASSERT_EQ(backend->moved.size(), 1u);
  EXPECT_EQ(backend->moved[0].message, "waiting 1234567ms");

  LogRecord r;
  r.severity = Severity::kInfo;
  r.line = 12345;
  r.thread_id = 4812345;
  r.message = "m";
  std::ostringstream os;
  // Here the caller's stream does the grouping, while the record's operator must still write 12345
  // and not 12,345.
  os.imbue(grouping);
  os << r;
  EXPECT_THAT(os.str(), MatchesRegex(".* <4812345> m \\(:12345\\)"));
}

TEST(LogMessage, HandsOverAtMostOnceAndNothingWithoutText) {
  auto backend = std::make_shared<RecordingBackend>();
  LogSink sink(backend);
  {
    LogMessage silent(Severity::kError, "f", "file", 1, sink);
    silent.LogTo(sink);  // never wrote: no record
    EXPECT_FALSE(silent.enabled());
  }
  LogMessage m(Severity::kError, "f", "file", 1, sink);
  m.Stream() << "x";
  m.LogTo(sink);
  m.LogTo(sink);
  // One record from two messages: the silent one had no stream, and the second LogTo on m found
  // the statement already disabled by the first.
  EXPECT_EQ(backend->moved.size(), 1u);
}

TEST(LogMessage, FatalDoesNotEndTheProcess) {
  auto backend = std::make_shared<RecordingBackend>();
  LogSink sink(backend);
  KV_LOG_TO(Severity::kFatal, sink) << "fatal but alive";
  ASSERT_EQ(backend->moved.size(), 1u);
  EXPECT_EQ(backend->moved[0].message, "fatal but alive");
}

TEST(LogSink, SeveralBackendsGetCopiesInIdOrder) {
  auto first = std::make_shared<RecordingBackend>();
  auto second = std::make_shared<RecordingBackend>();
  LogSink sink(first);
  auto const id = sink.AddBackend(second);
  // The constructor's backend took id 1.
  EXPECT_EQ(id, 2);
  KV_LOG_TO(Severity::kWarning, sink) << "both";
  EXPECT_EQ(first->copied.size(), 1u);
  EXPECT_EQ(second->copied.size(), 1u);
  // With one backend left the sink goes back to moving records, so the next one lands in
  // first->moved and the second backend's count stays at 1.
  sink.RemoveBackend(id);
  KV_LOG_TO(Severity::kWarning, sink) << "one";
  EXPECT_EQ(first->moved.size(), 1u);
  EXPECT_EQ(second->copied.size(), 1u);
  sink.RemoveBackend(1);
  EXPECT_TRUE(sink.empty());
  EXPECT_FALSE(sink.is_enabled(Severity::kFatal));
}

// Later tests see the same instance, so one that changed its minimum severity or backends without
// undoing it could break these checks.
TEST(LogSink, InstanceIsNeverEmptyAndStartsAtDebug) {
  auto& sink = LogSink::Instance();
  EXPECT_EQ(&sink, &LogSink::Instance());
  EXPECT_FALSE(sink.empty());
  EXPECT_EQ(sink.minimum_severity(), Severity::kDebug);
}

TEST(LogSink, MinimumSeverityAdmitsTrace) {
  auto backend = std::make_shared<RecordingBackend>();
  LogSink sink(backend);
  KV_LOG_TO(Severity::kTrace, sink) << "dropped at the default minimum";
  EXPECT_TRUE(backend->moved.empty());
  sink.set_minimum_severity(Severity::kTrace);
  KV_LOG_TO(Severity::kTrace, sink) << "kept";
  ASSERT_EQ(backend->moved.size(), 1u);
  EXPECT_EQ(backend->moved[0].message, "kept");
  // The minimum itself is admitted: kError (5) passes and kWarning (4) does not.
  sink.set_minimum_severity(Severity::kError);
  EXPECT_FALSE(sink.is_enabled(Severity::kWarning));
  EXPECT_TRUE(sink.is_enabled(Severity::kError));
}

TEST(FutureStatusName, AllValues) {
  EXPECT_STREQ(FutureStatusName(std::future_status::ready), "ready");
  EXPECT_STREQ(FutureStatusName(std::future_status::timeout), "timeout");
  EXPECT_STREQ(FutureStatusName(std::future_status::deferred), "deferred");
  // The cast is well defined because a scoped enum has a fixed underlying type; 17 matches no case
  // and reaches the final return.
  EXPECT_STREQ(FutureStatusName(static_cast<std::future_status>(17)),
               "<invalid>");
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
