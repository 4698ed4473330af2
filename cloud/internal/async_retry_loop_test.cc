// The table runs on a manual completion queue (timers fire when the test
// says); the last tests race cancellations against completions on real
// background threads, and CI runs them again under ThreadSanitizer.
#include "cloud/internal/async_retry_loop.h"

#include "cloud/grpc_options.h"
#include "testing/client/manual_completion_queue.h"
#include "testing/client/counting_retry_policy.h"

#include <gmock/gmock.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ManualCompletionQueue;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Pair;
using ms = std::chrono::milliseconds;

// Passed as the location of each loop; the error checks look for it in the metadata under
// "kvtool-cpp.retry.function".
constexpr char kLocation[] = "CreateThing";

struct TestTraits {
  // Only kUnavailable counts as transient. Any other code ends the loop at once, kCancelled
  // included, which matters when an attempt answers its own cancellation.
  static bool IsPermanentFailure(Status const& s) {
    return s.code() != StatusCode::kUnavailable;
  }
};

using CountingRetryPolicy = testing_util::TraitCountingRetryPolicy<TestTraits>;
using testing_util::SteppingBackoff;

Status Unavailable() { return Status(StatusCode::kUnavailable, "try later"); }
Status Denied() { return Status(StatusCode::kPermissionDenied, "go away"); }

struct MarkerOption {
  using Type = std::string;
};

// The attempts a loop made: each returns the future of a promise the test
// satisfies; cancelling it is recorded (and, when `answer_cancel` is set,
// answered with CANCELLED as a real call would be).
class Attempts {
 public:
  // Held by shared_ptr, so that the cancellation callback can refer to the attempt weakly and the
  // address stays the same while `list` grows.
  struct Attempt {
    promise<StatusOr<std::string>> result;
    int request = 0;
    std::string marker_seen;  // MarkerOption current while it was sent
    bool context_configured = false;
  };

  future<StatusOr<std::string>> operator()(
      CompletionQueue&, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options, int request) {
    auto a = std::make_shared<Attempt>();
    a->request = request;
    // Read at the moment of sending, so it shows which options are current on the sending thread,
    // not which ones were passed in.
    a->marker_seen = CurrentOptions().get<MarkerOption>();
    // A new ClientContext has no deadline and reports time_point::max(), so a smaller value shows
    // that the setup function from the options was applied to this context.
    a->context_configured = options->has<GrpcSetupOption>() &&
                            context->deadline() <
                                std::chrono::system_clock::time_point::max();
    // The callback is stored in the attempt's own promise; a shared_ptr here would be a cycle that
    // keeps the attempt alive for good.
    std::weak_ptr<Attempt> weak = a;
    a->result = promise<StatusOr<std::string>>([this, weak] {
      ++cancelled;
      // By default a cancellation is only counted and the attempt stays pending, so the test
      // decides when and how it finishes.
      if (!answer_cancel) return;
      if (auto self = weak.lock()) {
        self->result.set_value(Status(StatusCode::kCancelled, "call cancelled"));
      }
    });
    // Must come before the move below, which leaves `a` null.
    auto f = a->result.get_future();
    list.push_back(std::move(a));
    return f;
  }

  // Runs the loop's continuation before it returns, so a test can check timers and attempts on the
  // next line. An index for which no attempt was sent makes at() throw.
  void Satisfy(std::size_t i, StatusOr<std::string> value) {
    list.at(i)->result.set_value(std::move(value));
  }

  std::vector<std::shared_ptr<Attempt>> list;
  int cancelled = 0;
  bool answer_cancel = false;
};

// The marker makes the loop's options recognizable inside an attempt. The deadline of one hour is
// there to be seen on the context; no test waits for it.
std::shared_ptr<Options const> LoopOptions() {
  return std::make_shared<Options const>(
      Options{}.set<MarkerOption>("loop").set<GrpcSetupOption>(
          [](grpc::ClientContext& c) {
            c.set_deadline(std::chrono::system_clock::now() +
                           std::chrono::hours(1));
          }));
}

class AsyncRetryLoopTest : public ::testing::Test {
 protected:
  // The loop sends its first attempt before this returns, so attempts_.list[0] exists at once
  // unless `retry_limit` is 0.
  future<StatusOr<std::string>> Start(Idempotency idempotency,
                                      int retry_limit = 3) {
    return StartAsyncRetryLoop(
        std::unique_ptr<RetryPolicy>(
            std::make_unique<CountingRetryPolicy>(retry_limit)),
        std::make_unique<SteppingBackoff>(), idempotency, queue_->cq(),
        [this](CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> c,
               std::shared_ptr<Options const> o, int const& r) {
          // Forwards to the fixture's member, so the loop's copy of the callable records into the
          // list the test reads. It captures `this`, so the fixture must outlive the loop.
          return attempts_(cq, std::move(c), std::move(o), r);
        },
        LoopOptions(), 42, kLocation);
  }

  // Polls with a zero wait and leaves the result in the future, so f.get() still works afterwards.
  static bool Ready(future<StatusOr<std::string>> const& f) {
    return f.wait_for(ms(0)) == std::future_status::ready;
  }

  // Checks both halves of a final error: the code and text a caller sees, and the function and
  // reason stored as metadata. The message must match in full, prefix included.
  static void ExpectFinal(Status const& s, StatusCode code,
                          std::string const& message,
                          std::string const& reason) {
    EXPECT_EQ(s.code(), code);
    EXPECT_EQ(s.message(), message);
    EXPECT_THAT(s.error_info().metadata(),
                Contains(Pair("kvtool-cpp.retry.function", kLocation)));
    EXPECT_THAT(s.error_info().metadata(),
                Contains(Pair("kvtool-cpp.retry.reason", reason)));
  }

  // The table tests replace this queue for each case, so that timers recorded by one case are not
  // counted in the next.
  std::shared_ptr<ManualCompletionQueue> queue_ =
      ManualCompletionQueue::Create();
  Attempts attempts_;
};

TEST_F(AsyncRetryLoopTest, FirstAttemptSucceedsWithoutTimer) {
  auto f = Start(Idempotency::kIdempotent);
  ASSERT_EQ(attempts_.list.size(), 1u);
  EXPECT_EQ(attempts_.list[0]->request, 42);
  EXPECT_TRUE(attempts_.list[0]->context_configured);
  EXPECT_EQ(attempts_.list[0]->marker_seen, "loop");
  // The attempt is out but unanswered, so the loop has nothing to report yet.
  EXPECT_FALSE(Ready(f));
  attempts_.Satisfy(0, std::string("made"));
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(*r, "made");
  EXPECT_TRUE(queue_->TimerDurations().empty());
}

// The error is transient and the default budget of 3 is not used up, so only the idempotency can
// end the loop here. No backoff timer may be created either.
TEST_F(AsyncRetryLoopTest, NonIdempotentFailureEndsAfterOneAttempt) {
  auto f = Start(Idempotency::kNonIdempotent);
  attempts_.Satisfy(0, Unavailable());
  auto r = f.get();
  ExpectFinal(r.status(), StatusCode::kUnavailable,
              "Error in non-idempotent operation: try later",
              "non-idempotent");
  EXPECT_EQ(attempts_.list.size(), 1u);
  EXPECT_TRUE(queue_->TimerDurations().empty());
}

TEST_F(AsyncRetryLoopTest, IdempotentFailureWaitsTheBackoffThenRetries) {
  auto f = Start(Idempotency::kIdempotent);
  attempts_.Satisfy(0, Unavailable());
  // The failure starts a timer with the backoff's first delay, 10 ms, and the second attempt is
  // not sent until that timer fires.
  EXPECT_THAT(queue_->TimerDurations(), ElementsAre(ms(10)));
  EXPECT_EQ(attempts_.list.size(), 1u);
  ASSERT_TRUE(queue_->FireNextTimer());
  ASSERT_EQ(attempts_.list.size(), 2u);
  // The second attempt runs on the timer's thread under the loop's options.
  EXPECT_EQ(attempts_.list[1]->marker_seen, "loop");
  // A ClientContext serves a single call, so the retry needs a new one, and the setup function has
  // to be applied to it again.
  EXPECT_TRUE(attempts_.list[1]->context_configured);
  attempts_.Satisfy(1, std::string("second"));
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(*r, "second");
}

// Each case feeds its failures in turn and checks the one error the loop ends with. With a limit
// of 2 the first kUnavailable is retried and the second spends the budget. With a limit of 3 the
// permission error ends the loop although budget is left. With a limit of 0 no attempt is sent, so
// there is no last message to quote.
TEST_F(AsyncRetryLoopTest, FinalErrors) {
  struct Case {
    char const* name;
    int retry_limit;
    // One entry per expected attempt; the size is also the number of attempts the loop must have
    // made at the end.
    std::vector<Status> failures;
    StatusCode code;
    std::string message;
    std::string reason;
  } const cases[] = {
      {"budget spent", 2, {Unavailable(), Unavailable()},
       StatusCode::kUnavailable,
       "Retry policy exhausted, with a last message of try later",
       "retry-policy-exhausted"},
      {"permanent code", 3, {Unavailable(), Denied()},
       StatusCode::kPermissionDenied,
       "Permanent error, with a last message of go away", "permanent-error"},
      {"exhausted on entry", 0, {}, StatusCode::kDeadlineExceeded,
       "Retry policy exhausted before first request attempt",
       "retry-policy-exhausted"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    queue_ = ManualCompletionQueue::Create();
    // Keeps index `i` in step with this case's attempts.
    attempts_.list.clear();
    auto f = Start(Idempotency::kIdempotent, c.retry_limit);
    for (std::size_t i = 0; i < c.failures.size(); ++i) {
      ASSERT_EQ(attempts_.list.size(), i + 1);
      attempts_.Satisfy(i, c.failures[i]);
      // Starts the next attempt after a retryable failure. After the last failure the loop has
      // ended and no timer is expected, so the outcome of this call is not checked.
      queue_->FireTimers();
    }
    // Checked before f.get(), which would otherwise block forever on a loop that did not end.
    ASSERT_TRUE(Ready(f));
    EXPECT_EQ(attempts_.list.size(), c.failures.size());
    ExpectFinal(f.get().status(), c.code, c.message, c.reason);
  }
}

// Here no attempt is in flight, so the cancellation has to reach the timer. The final error still
// carries the code and message of the failed attempt, not those of the timer.
TEST_F(AsyncRetryLoopTest, CancelDuringBackoffCancelsTheTimer) {
  auto f = Start(Idempotency::kIdempotent);
  attempts_.Satisfy(0, Unavailable());
  ASSERT_EQ(queue_->PendingTimers(), 1u);
  EXPECT_TRUE(f.cancel());
  EXPECT_EQ(queue_->CancelledTimers(), 1u);
  EXPECT_FALSE(Ready(f));  // ends when the cancelled timer reports
  // Delivers the cancelled timer to the loop, which must then end without sending a second
  // attempt.
  ASSERT_TRUE(queue_->FireNextTimer());
  ExpectFinal(f.get().status(), StatusCode::kUnavailable,
              "Retry loop cancelled, with a last message of try later",
              "cancelled");
  EXPECT_EQ(attempts_.list.size(), 1u);
}

// Both cases cancel while the first attempt is pending and then fail it with the same transient
// error. The loop only reports "cancelled" where it would otherwise have retried; a non-idempotent
// call was going to end with that error anyway and keeps its usual reason.
TEST_F(AsyncRetryLoopTest, CancelDuringAttemptHandlesItsOutcome) {
  struct Case {
    char const* name;
    Idempotency idempotency;
    StatusCode code;
    std::string message;
    std::string reason;
  } const cases[] = {
      {"non-idempotent keeps the attempt's error", Idempotency::kNonIdempotent,
       StatusCode::kUnavailable, "Error in non-idempotent operation: try later",
       "non-idempotent"},
      {"retryable ends at the next step", Idempotency::kIdempotent,
       StatusCode::kUnavailable,
       "Retry loop cancelled, with a last message of try later", "cancelled"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    queue_ = ManualCompletionQueue::Create();
    attempts_.list.clear();
    attempts_.cancelled = 0;
    auto f = Start(c.idempotency);
    EXPECT_TRUE(f.cancel());
    // The cancellation is passed on to the pending attempt exactly once. The attempt does not
    // answer it, so the loop's future must stay open.
    EXPECT_EQ(attempts_.cancelled, 1);
    EXPECT_FALSE(Ready(f));
    // The attempt finishes after the cancellation.
    attempts_.Satisfy(0, Unavailable());
    ASSERT_TRUE(Ready(f));
    ExpectFinal(f.get().status(), c.code, c.message, c.reason);
    // A backoff timer after the cancellation would only delay the end, so none may be created.
    EXPECT_TRUE(queue_->TimerDurations().empty());
    EXPECT_EQ(attempts_.list.size(), 1u);
  }
}

TEST_F(AsyncRetryLoopTest, CancelledAttemptAnsweredAtOnceEndsOnce) {
  // A real call answers its cancellation with CANCELLED, on the cancelling
  // thread here; the loop ends once, with the cancelled outcome.
  attempts_.answer_cancel = true;
  auto f = Start(Idempotency::kIdempotent);
  // The attempt's callback satisfies its promise inside this call, so the loop's continuation runs
  // before cancel() returns. The loop has to bear being re-entered from its own cancellation.
  EXPECT_TRUE(f.cancel());
  ASSERT_TRUE(Ready(f));
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  EXPECT_THAT(r.status().error_info().metadata(),
              Contains(Pair("kvtool-cpp.retry.function", kLocation)));
  // The CANCELLED answer must not be taken for a failure to retry: no second attempt and no timer.
  EXPECT_EQ(attempts_.list.size(), 1u);
  EXPECT_EQ(queue_->PendingTimers(), 0u);
}

TEST_F(AsyncRetryLoopTest, CancelAfterCompletionChangesNothing) {
  auto f = Start(Idempotency::kIdempotent);
  attempts_.Satisfy(0, std::string("made"));
  // The result is already stored, so cancel() reports false and nothing is passed on to the
  // finished attempt.
  EXPECT_FALSE(f.cancel());
  EXPECT_EQ(attempts_.cancelled, 0);
  auto r = f.get();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "made");
}

// Unlike a cancellation by the caller, the stop comes from the queue. The final error therefore
// takes the timer's own code and message, "timer canceled", in place of the attempt's "try later".
TEST_F(AsyncRetryLoopTest, TimerFailureAtShutdownEndsTheLoop) {
  auto f = Start(Idempotency::kIdempotent);
  attempts_.Satisfy(0, Unavailable());
  ASSERT_EQ(queue_->PendingTimers(), 1u);
  queue_->Shutdown();
  ExpectFinal(f.get().status(), StatusCode::kCancelled,
              "Retry loop cancelled, with a last message of timer canceled",
              "cancelled");
  EXPECT_EQ(attempts_.list.size(), 1u);
}

TEST_F(AsyncRetryLoopTest, FinishedLoopIsReleasedWhileItsFutureLives) {
  std::weak_ptr<int> watch;
  future<StatusOr<std::string>> f;
  {
    // Captured by the callable below. When the block ends the local copy is gone, so `watch`
    // expires only if the loop has dropped its callable too.
    auto token = std::make_shared<int>(0);
    watch = token;
    f = StartAsyncRetryLoop(
        std::unique_ptr<RetryPolicy>(std::make_unique<CountingRetryPolicy>(3)),
        std::make_unique<SteppingBackoff>(), Idempotency::kIdempotent,
        queue_->cq(),
        [token](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
                std::shared_ptr<Options const>, int const&) {
          // Already satisfied, so the loop can finish without a queue thread or a timer.
          return make_ready_future(StatusOr<std::string>(std::string("x")));
        },
        LoopOptions(), 1, kLocation);
  }
  // `f` is still unread here: holding the future must not keep the finished loop, and what its
  // callable owns, alive.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(*f.get(), "x");
}

// Real background threads: attempts fail on a queue thread after a timer,
// the loop retries after 1 ms waits, and the test thread cancels at
// varying moments. Every loop must end exactly once with an allowed
// outcome, and nothing may race.
TEST(AsyncRetryLoopThreadsTest, CancellationsRaceCompletions) {
  CompletionQueue cq;
  std::vector<std::thread> runners;
  for (int i = 0; i < 3; ++i) {
    // Captured by value: the copies share one queue, so the Shutdown() at the end reaches all
    // three runners.
    runners.emplace_back([cq]() mutable { cq.Run(); });
  }
  // A constant short wait keeps 200 rounds fast and gives cancellations many chances to fall into
  // a backoff.
  struct OneMs : public BackoffPolicy {
    std::unique_ptr<BackoffPolicy> clone() const override {
      return std::make_unique<OneMs>();
    }
    ms OnCompletion() override { return ms(1); }
  };
  for (int round = 0; round < 200; ++round) {
    // Shared with the callable, so the counter lives as long as either the loop or this round
    // needs it.
    auto attempts = std::make_shared<std::atomic<int>>(0);
    auto f = StartAsyncRetryLoop(
        std::unique_ptr<RetryPolicy>(
            std::make_unique<CountingRetryPolicy>(1000)),
        std::make_unique<OneMs>(), Idempotency::kIdempotent, cq,
        [attempts](CompletionQueue& q, std::shared_ptr<grpc::ClientContext>,
                   std::shared_ptr<Options const>, int const&) {
          // Counts from 1, so the attempts wait 50, 100, 0, 50 and 100 microseconds in turn, which
          // shifts the moment each one completes.
          auto n = ++*attempts;
          return q.MakeRelativeTimer(std::chrono::microseconds(50 * (n % 3)))
              .then([n](future<StatusOr<std::chrono::system_clock::time_point>>
                            t) -> StatusOr<std::string> {
                (void)t.get();
                // The fifth attempt succeeds, far below the limit of 1000, so the policy can't run
                // out and a cancellation is the only way to fail.
                if (n >= 5) return std::string("done");
                return Unavailable();
              });
        },
        LoopOptions(), round, kLocation);
    // Cancel after a varying number of attempts have been sent.
    while (attempts->load() < round % 6) {
      // `round % 6` runs from 0, which cancels right after the start, to 5, which waits for the
      // attempt that succeeds. The check leaves the wait if the loop has already ended.
      if (f.wait_for(ms(0)) == std::future_status::ready) break;
      std::this_thread::yield();
    }
    // The result is ignored because either side may win the race; the checks below accept both
    // outcomes.
    f.cancel();
    auto r = f.get();
    if (r.ok()) {
      EXPECT_EQ(*r, "done");
    } else {
      EXPECT_THAT(r.status().error_info().metadata(),
                  Contains(Pair("kvtool-cpp.retry.reason", "cancelled")));
    }
  }
  // Run() returns only after the queue is shut down, so this must come before the joins. Each
  // round waited for its loop, so none is left pending.
  cq.Shutdown();
  for (auto& t : runners) t.join();
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
