/*
 * Tests the parsing of log settings, the choice of backend and the behaviour of each backend. Ring
 * tests put a `RecordingBackend` behind the ring and compare the messages it receives, while
 * console tests swap the buffer of std::clog through `ClogCapture`. The global allocation
 * functions are replaced for the whole program, which makes oversized rings fail predictably.
 * Tests of the per-thread backend run in threads of their own, because its ring belongs to the
 * thread and would otherwise carry over between tests.
 */
#include "cloud/internal/log_impl.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/client/scoped_environment.h"

// Allocations above 1 GiB fail in this test program, so that rings too
// large for the process fail the same way on every machine and under the
// sanitizers, without touching the memory.
#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// A request of exactly 1 GiB still passes. A ring of 2147483647 slots exceeds the limit even at
// one byte per record.
void* operator new(std::size_t size) {
  if (size > (std::size_t{1} << 30)) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure, so a request for zero bytes asks
  // for one.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized form instead of the plain one, so both have to release with
// free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Records what reaches it, as the inner backend of the rings.
class RecordingBackend : public LogBackend {
 public:
  // Takes no lock, so tests that use threads join them before reading the results or touch each
  // recorder from one thread only.
  void Process(LogRecord const& r) override { messages.push_back(r.message); }
  void ProcessWithOwnership(LogRecord r) override {
    messages.push_back(std::move(r.message));
  }
  // Counted apart from the messages, so a test can tell that a ring also flushed its inner
  // backend.
  void Flush() override { ++flushes; }
  std::vector<std::string> messages;
  int flushes = 0;
};

// File name and line are fixed; the console test expects them as "(f.cc:7)" after the message.
LogRecord Record(Severity severity, std::string message) {
  LogRecord r;
  r.severity = severity;
  r.message = std::move(message);
  r.filename = "f.cc";
  r.line = 7;
  return r;
}

// Redirects std::clog into a string for the life of the object.
class ClogCapture {
 public:
  // `rdbuf` installs the new buffer and returns the old one, which is kept for the destructor.
  ClogCapture() : previous_(std::clog.rdbuf(buffer_.rdbuf())) {}
  // Runs before the members are destroyed, so std::clog never points at a buffer that is gone.
  ~ClogCapture() { std::clog.rdbuf(previous_); }
  std::string str() const { return buffer_.str(); }

 private:
  // Declared before `previous_` because members are initialised in this order and the initialiser
  // of `previous_` already uses the buffer.
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

// Lower case and a trailing space both fail: the text is neither folded nor trimmed.
TEST(ParseSeverity, ExactNamesOnly) {
  struct Case {
    std::string text;
    std::optional<Severity> expected;
  } const cases[] = {
      {"TRACE", Severity::kTrace},     {"DEBUG", Severity::kDebug},
      {"INFO", Severity::kInfo},       {"NOTICE", Severity::kNotice},
      {"WARNING", Severity::kWarning}, {"ERROR", Severity::kError},
      {"CRITICAL", Severity::kCritical}, {"ALERT", Severity::kAlert},
      {"FATAL", Severity::kFatal},     {"warning", std::nullopt},
      {"WARNING ", std::nullopt},      {"", std::nullopt},
      {"yes", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSeverity(c.text), c.expected);
  }
}

// A leading space or plus sign is accepted, trailing text of any kind is not. The 20-digit case
// does not fit into 64 bits either and must give nothing, not a wrapped value.
TEST(ParseBufferSize, PositiveThirtyTwoBitCountsOnly) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> expected;
  } const cases[] = {
      {"3", 3u},         {" 3", 3u},         {"+3", 3u},
      {"2147483647", 2147483647u},           {"2147483648", std::nullopt},
      {"0", std::nullopt}, {"-2", std::nullopt}, {"3x", std::nullopt},
      {"3 ", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
      {"+", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseBufferSize(c.text), c.expected);
  }
}

// Each row gives both variables, with nullopt for unset, and the backend they must lead to. Most
// malformed ring settings are paired with INFO, a threshold no ring would produce, so the result
// shows that the enable variable was consulted.
TEST(DefaultLogBackend, ChoiceFromEnvironment) {
  enum Kind { kClog, kSilent, kRing, kThreadRing };
  struct Case {
    std::optional<std::string> config;
    std::optional<std::string> enable_clog;
    Kind kind;
    Severity severity;  // clog threshold or ring flush severity
    std::uint32_t size;
  } const cases[] = {
      {std::nullopt, std::nullopt, kSilent, Severity::kFatal, 0},
      {std::nullopt, "WARNING", kClog, Severity::kWarning, 0},
      {std::nullopt, "FATAL", kClog, Severity::kFatal, 0},
      {std::nullopt, "yes", kClog, Severity::kDebug, 0},
      {std::nullopt, "warning", kClog, Severity::kDebug, 0},
      {std::nullopt, "", kClog, Severity::kDebug, 0},
      {"clog", std::nullopt, kClog, Severity::kDebug, 0},
      {"clog,x", "ERROR", kClog, Severity::kError, 0},
      {"clog,x", std::nullopt, kSilent, Severity::kFatal, 0},
      {"lastN,3,ERROR", std::nullopt, kRing, Severity::kError, 3},
      {"thread-lastN,10,WARNING", std::nullopt, kThreadRing, Severity::kWarning, 10},
      {"lastN,0,ERROR", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,-2,ERROR", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,3x,ERROR", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,abc,ERROR", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,,ERROR", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,3,error", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,3", "INFO", kClog, Severity::kInfo, 0},
      {"lastN,3,ERROR,x", "INFO", kClog, Severity::kInfo, 0},
      {"LASTN,3,ERROR", "INFO", kClog, Severity::kInfo, 0},
      // A ring that cannot be allocated falls back as well.
      {"lastN,2147483647,ERROR", "INFO", kClog, Severity::kInfo, 0},
      {"", "NOTICE", kClog, Severity::kNotice, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.config.value_or("<unset>") + " / " +
                 c.enable_clog.value_or("<unset>"));
    // Both variables are controlled in each case, so settings of the machine running the test
    // cannot affect the choice.
    ScopedEnvironment config("KORVEL_CLOUD_CPP_EXPERIMENTAL_LOG_CONFIG", c.config);
    ScopedEnvironment clog("KORVEL_CLOUD_CPP_ENABLE_CLOG", c.enable_clog);
    auto backend = DefaultLogBackend();
    ASSERT_NE(backend, nullptr);
    switch (c.kind) {
      case kClog:
      // Printing and silent backends share one class, so the flag tells them apart; the silent one
      // reports FATAL as its threshold.
      case kSilent: {
        auto const* b = dynamic_cast<StdClogBackend*>(backend.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->silent(), c.kind == kSilent);
        EXPECT_EQ(b->threshold(), c.severity);
        break;
      }
      case kRing: {
        auto const* b = dynamic_cast<CircularBufferBackend*>(backend.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->capacity(), c.size);
        EXPECT_EQ(b->min_flush_severity(), c.severity);
        auto const* inner = dynamic_cast<StdClogBackend*>(b->inner().get());
        ASSERT_NE(inner, nullptr);
        // The inner threshold is DEBUG whatever the flush severity is, so the records leading up
        // to an error are printed with it.
        EXPECT_EQ(inner->threshold(), Severity::kDebug);
        break;
      }
      case kThreadRing: {
        auto const* b =
            dynamic_cast<PerThreadCircularBufferBackend*>(backend.get());
        ASSERT_NE(b, nullptr);
        // The capacity is the configured size; the ring itself is allocated only when a thread
        // logs its first record.
        EXPECT_EQ(b->capacity(), c.size);
        EXPECT_EQ(b->min_flush_severity(), c.severity);
        break;
      }
    }
  }
}

// The pairs sit at the threshold, above it and below it. The value 42 lies outside the enum and
// would block even FATAL if it were not lowered.
TEST(StdClogBackend, PrintsFromThresholdOn) {
  struct Case {
    Severity threshold;
    Severity record;
    bool printed;
  } const cases[] = {
      {Severity::kWarning, Severity::kWarning, true},
      {Severity::kWarning, Severity::kError, true},
      {Severity::kWarning, Severity::kInfo, false},
      {Severity::kDebug, Severity::kDebug, true},
      {Severity::kDebug, Severity::kTrace, false},
      {static_cast<Severity>(42), Severity::kFatal, true},  // lowered to FATAL
  };
  for (auto const& c : cases) {
    // A new capture for each case keeps the output of an earlier one out of the check.
    ClogCapture capture;
    StdClogBackend backend(c.threshold);
    backend.ProcessWithOwnership(Record(c.record, "hello"));
    if (c.printed) {
      // Only the end of the line is compared, so whatever is printed before the message does not
      // matter here.
      EXPECT_THAT(capture.str(), HasSubstr("hello (f.cc:7)\n"));
    } else {
      EXPECT_THAT(capture.str(), IsEmpty());
    }
  }
}

TEST(StdClogBackend, SilentPrintsNothing) {
  ClogCapture capture;
  auto backend = StdClogBackend::Silent();
  // FATAL would pass the silent backend's threshold, so only its flag can keep this record back.
  backend->Process(Record(Severity::kFatal, "boom"));
  backend->Flush();
  EXPECT_THAT(capture.str(), IsEmpty());
}

TEST(CircularBufferBackend, FlushesLastNOldestFirst) {
  auto inner = std::make_shared<RecordingBackend>();
  CircularBufferBackend ring(3, Severity::kError, inner);
  for (int i = 1; i <= 5; ++i) {
    ring.Process(Record(Severity::kDebug, "r" + std::to_string(i)));
  }
  EXPECT_THAT(inner->messages, IsEmpty());
  // This is the sixth record for three slots. It lands in slot 5 % 3 = 2 over r3, `begin_` becomes
  // 3, and the flush visits slots 0, 1 and 2, which hold r4, r5 and err.
  ring.ProcessWithOwnership(Record(Severity::kError, "err"));
  EXPECT_THAT(inner->messages, ElementsAre("r4", "r5", "err"));
  EXPECT_EQ(inner->flushes, 1);

  // The ring is empty again: an explicit flush prints only what came since.
  inner->messages.clear();
  ring.Process(Record(Severity::kInfo, "later"));
  ring.Flush();
  EXPECT_THAT(inner->messages, ElementsAre("later"));
  // Nothing has arrived since the last flush, so no record may be delivered twice.
  ring.Flush();
  EXPECT_THAT(inner->messages, ElementsAre("later"));
}

TEST(CircularBufferBackend, ZeroCapacityStillWorks) {
  auto inner = std::make_shared<RecordingBackend>();
  // The size is raised to one slot, so "b" overwrites "a" and then flushes alone.
  CircularBufferBackend ring(0, Severity::kError, inner);
  ring.Process(Record(Severity::kDebug, "a"));
  ring.Process(Record(Severity::kError, "b"));
  EXPECT_THAT(inner->messages, ElementsAre("b"));
}

// Concurrent; CI also runs this under ThreadSanitizer.
TEST(PerThreadCircularBufferBackend, EachThreadFlushesOnlyItsOwnRecords) {
  auto inner_a = std::make_shared<RecordingBackend>();
  auto inner_b = std::make_shared<RecordingBackend>();
  auto ring_a = std::make_shared<PerThreadCircularBufferBackend>(
      10, Severity::kWarning, inner_a);
  // Instances share the ring of the thread they run on, so each is used on a different thread to
  // keep the records apart.
  auto ring_b = std::make_shared<PerThreadCircularBufferBackend>(
      10, Severity::kWarning, inner_b);
  std::thread b([&] {
    ring_b->Process(Record(Severity::kDebug, "b1"));
    ring_b->Process(Record(Severity::kDebug, "b2"));
    // Runs while thread b still holds two records, which a flush on another thread must leave
    // alone.
    std::thread a([&] {
      ring_a->Process(Record(Severity::kDebug, "a1"));
      ring_a->Process(Record(Severity::kWarning, "a-warn"));
    });
    // The join makes the records of thread a visible here before the checks read them.
    a.join();
    EXPECT_THAT(inner_a->messages, ElementsAre("a1", "a-warn"));
    EXPECT_THAT(inner_b->messages, IsEmpty());
    ring_b->Process(Record(Severity::kWarning, "b-warn"));
    EXPECT_THAT(inner_b->messages, ElementsAre("b1", "b2", "b-warn"));
  });
  b.join();
}

TEST(PerThreadCircularBufferBackend, KeepsOnlyTheLastN) {
  auto inner = std::make_shared<RecordingBackend>();
  // A new thread starts without a ring, so the size of 2 given here is the one that takes effect.
  std::thread t([&] {
    PerThreadCircularBufferBackend ring(2, Severity::kError, inner);
    for (int i = 1; i <= 4; ++i) {
      ring.Process(Record(Severity::kDebug, "r" + std::to_string(i)));
    }
    // With two slots, r3 and r4 are held when this record arrives; it replaces r3 in slot 4 % 2 =
    // 0 and the flush delivers r4 first.
    ring.Process(Record(Severity::kCritical, "crit"));
  });
  t.join();
  EXPECT_THAT(inner->messages, ElementsAre("r4", "crit"));
}

TEST(PerThreadCircularBufferBackend, RingTooLargeDropsRecordsWithoutThrowing) {
  auto inner = std::make_shared<RecordingBackend>();
  std::thread t([&] {
    // Construction allocates nothing. The failure comes with the first record, when the thread's
    // ring is sized.
    PerThreadCircularBufferBackend ring(2147483647U, Severity::kError, inner);
    // Each of the four calls tries the allocation again and drops its record. An ERROR record does
    // not reach the inner backend either, because the function returns before the flush check.
    for (auto severity : {Severity::kDebug, Severity::kError}) {
      EXPECT_NO_THROW(ring.Process(Record(severity, "r")));
      EXPECT_NO_THROW(ring.ProcessWithOwnership(Record(severity, "r")));
    }
  });
  t.join();
  EXPECT_THAT(inner->messages, IsEmpty());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
