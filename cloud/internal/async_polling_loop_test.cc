// Concurrent: steps run on the completion queue's thread while the test
// thread cancels and waits; CI also runs this under ThreadSanitizer.
#include "cloud/internal/async_polling_loop.h"

#include <gmock/gmock.h>

#include <deque>
#include <mutex>
#include <thread>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::longrunning::CancelOperationRequest;
using ::korvel::longrunning::GetOperationRequest;
using ::korvel::longrunning::Operation;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Leaves `done` at its default of false. The default name is the one the table test expects in
// every poll request.
Operation Pending(std::string name = "operations/7") {
  Operation op;
  op.set_name(std::move(name));
  return op;
}

Operation Done(std::string name = "operations/7") {
  auto op = Pending(std::move(name));
  op.set_done(true);
  return op;
}

// Accepts a fixed number of failures, waits 1 ms between polls.
class CountingPollingPolicy : public PollingPolicy {
 public:
  explicit CountingPollingPolicy(int accepted) : accepted_(accepted) {}
  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<CountingPollingPolicy>(accepted_);
  }
  // The old value is compared and then decremented: with 2 accepted, the calls return true, true
  // and false, so the third unfinished poll ends the loop. With 0, the first one does.
  bool OnFailure(Status const&) override { return accepted_-- > 0; }
  std::chrono::milliseconds WaitPeriod() override {
    return std::chrono::milliseconds(1);
  }

 private:
  int accepted_;
};

// A completion queue served by one thread, plus scripted poll and cancel
// functions that record their requests.
class PollingLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread runs a copy of cq_ that stands for the same queue, so the Shutdown in TearDown
    // reaches it.
    runner_ = std::thread([cq = cq_]() mutable { cq.Run(); });
  }
  void TearDown() override {
    // Must come before the join: Run returns only once the queue is shut down, and the join would
    // otherwise wait forever.
    cq_.Shutdown();
    runner_.join();
  }

  void Script(std::vector<StatusOr<Operation>> polls) {
    std::lock_guard<std::mutex> lk(mu_);
    polls_.assign(polls.begin(), polls.end());
  }

  // The functor captures the fixture, so a loop that uses it has to finish before the fixture is
  // destroyed. The lock is needed because polls run on the queue's thread while the test thread
  // reads the records.
  AsyncPollLongRunningOperation Poll() {
    return [this](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
                  ImmutableOptions, GetOperationRequest const& request) {
      std::lock_guard<std::mutex> lk(mu_);
      poll_names_.push_back(request.name());
      // An empty script answers "still running", so a test without a script ends through its
      // policy or its timer.
      if (polls_.empty()) return make_ready_future(StatusOr<Operation>(Pending()));
      auto next = std::move(polls_.front());
      polls_.pop_front();
      return make_ready_future(std::move(next));
    };
  }

  // Answers with an error on purpose: the tests that cancel and still expect an OK result also
  // show that a failed cancel does not stop the loop.
  AsyncCancelLongRunningOperation Cancel() {
    return [this](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
                  ImmutableOptions, CancelOperationRequest const& request) {
      std::lock_guard<std::mutex> lk(mu_);
      cancel_names_.push_back(request.name());
      return make_ready_future(Status(StatusCode::kNotFound, "gone"));
    };
  }

  future<StatusOr<Operation>> Loop(future<StatusOr<Operation>> start,
                                   int accepted_failures) {
    return AsyncPollingLoop(
        cq_, std::make_shared<Options const>(), std::move(start), Poll(),
        Cancel(), std::make_unique<CountingPollingPolicy>(accepted_failures),
        "Loc");
  }

  // Returns a copy made under the lock, so the caller can inspect it while the loop goes on
  // recording.
  std::vector<std::string> PollNames() {
    std::lock_guard<std::mutex> lk(mu_);
    return poll_names_;
  }
  std::vector<std::string> CancelNames() {
    std::lock_guard<std::mutex> lk(mu_);
    return cancel_names_;
  }

  CompletionQueue cq_;
  std::thread runner_;
  std::mutex mu_;
  std::deque<StatusOr<Operation>> polls_;
  std::vector<std::string> poll_names_;
  std::vector<std::string> cancel_names_;
};

struct Case {
  std::string name;
  StatusOr<Operation> start;
  std::vector<StatusOr<Operation>> polls;
  // Counts unfinished polls as well as failed ones, because the loop asks the policy after both.
  int accepted_failures;
  StatusCode expected_code;
  int expected_polls;
};

class PollingLoopTableTest : public PollingLoopTest,
                             public ::testing::WithParamInterface<Case> {};

TEST_P(PollingLoopTableTest, Outcome) {
  auto const& c = GetParam();
  Script(c.polls);
  auto result = Loop(make_ready_future(c.start), c.accepted_failures).get();
  EXPECT_EQ(result.status().code(), c.expected_code);
  // The count is exact because the loop sends no further poll once its future is satisfied.
  EXPECT_EQ(PollNames().size(), static_cast<std::size_t>(c.expected_polls));
  for (auto const& name : PollNames()) EXPECT_EQ(name, "operations/7");
  EXPECT_THAT(CancelNames(), IsEmpty());
}

StatusOr<Operation> Unavailable() {
  return Status(StatusCode::kUnavailable, "try again");
}

// The last two rows differ in how the policy's refusal is reported. With 0 accepted, the first
// Unavailable is refused and returned as it is, after 1 poll and without reaching Done. With 2
// accepted, three running answers use up the policy (2, 1, 0), and the third poll gives
// DeadlineExceeded because there is no poll error to return.
INSTANTIATE_TEST_SUITE_P(
    Table, PollingLoopTableTest,
    ::testing::Values(
        Case{"DoneAtOnce", Done(), {}, 10, StatusCode::kOk, 0},
        Case{"StartError", StatusOr<Operation>(Status(StatusCode::kAborted, "x")),
             {}, 10, StatusCode::kAborted, 0},
        Case{"DoneAfterPolls", Pending(), {Pending(), Pending(), Done()}, 10,
             StatusCode::kOk, 3},
        Case{"AcceptedPollError", Pending(), {Unavailable(), Done()}, 10,
             StatusCode::kOk, 2},
        Case{"RejectedPollError", Pending(), {Unavailable(), Done()}, 0,
             StatusCode::kUnavailable, 1},
        Case{"PolicyExhausted", Pending(), {Pending(), Pending(), Pending()}, 2,
             StatusCode::kDeadlineExceeded, 3}),
    [](auto const& info) { return info.param.name; });

// Nothing is scripted, so the first poll reports a running operation, and a policy that accepts 0
// ends the loop right there.
TEST_F(PollingLoopTest, ExhaustedPolicyMessage) {
  auto result = Loop(make_ready_future(StatusOr<Operation>(Pending())), 0).get();
  ASSERT_EQ(result.status().code(), StatusCode::kDeadlineExceeded);
  EXPECT_EQ(result.status().message(),
            "Loc() - polling loop terminated by polling policy");
  EXPECT_EQ(result.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "OnPoll");
}

TEST_F(PollingLoopTest, CancelBeforeStartIsSentOnceNameIsKnown) {
  Script({Pending(), Done()});
  promise<StatusOr<Operation>> start;
  auto result = Loop(start.get_future(), 10);
  EXPECT_TRUE(result.cancel());
  // No name is known yet, so the loop can only have noted the cancel.
  EXPECT_THAT(CancelNames(), IsEmpty());
  start.set_value(Pending());
  auto op = result.get();
  ASSERT_TRUE(op.ok()) << op.status();
  // OnStart sends the noted cancel before it begins the first wait, so the request is on record by
  // the time the result is ready. One entry shows that it was not repeated.
  EXPECT_THAT(CancelNames(), ElementsAre("operations/7"));
  EXPECT_EQ(PollNames().size(), 2);
}

// Both start values finish the loop in OnStart before the name is stored, so the noted cancel has
// no operation to go to and is dropped.
TEST_F(PollingLoopTest, CancelBeforeStartThatFailsSendsNothing) {
  for (auto start_value : {StatusOr<Operation>(Status(StatusCode::kAborted, "x")),
                           StatusOr<Operation>(Done())}) {
    promise<StatusOr<Operation>> start;
    auto result = Loop(start.get_future(), 10);
    result.cancel();
    start.set_value(start_value);
    EXPECT_EQ(result.get().status().code(), start_value.status().code());
  }
  EXPECT_THAT(CancelNames(), IsEmpty());
  EXPECT_THAT(PollNames(), IsEmpty());
}

TEST_F(PollingLoopTest, CancelWhilePollingSendsCancelAndKeepsPolling) {
  // Polls report "not done" until the test releases them.
  std::atomic<bool> release{false};
  auto poll = [&](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
                  ImmutableOptions, GetOperationRequest const&) {
    return make_ready_future(
        StatusOr<Operation>(release.load() ? Done() : Pending()));
  };
  // The start value is ready, so the name is known before the cancel below. A million accepted
  // polls at 1 ms each keep the policy from ending the loop before the test does.
  auto result = AsyncPollingLoop(
      cq_, std::make_shared<Options const>(),
      make_ready_future(StatusOr<Operation>(Pending())), poll, Cancel(),
      std::make_unique<CountingPollingPolicy>(1000000), "Loc");
  EXPECT_TRUE(result.cancel());
  // Checked without waiting, which works because the cancel request is sent from within
  // `cancel()`, on this thread. Polls still report a running operation here, so the loop cannot
  // have finished first.
  EXPECT_THAT(CancelNames(), ElementsAre("operations/7"));
  release = true;
  EXPECT_TRUE(result.get().ok());
}

TEST_F(PollingLoopTest, ShutdownWhileWaitingEndsWithTimerError) {
  class SlowPolicy : public CountingPollingPolicy {
   public:
    SlowPolicy() : CountingPollingPolicy(10) {}
    // The one-hour wait means the timer cannot expire during the test, so only its cancellation
    // can wake the loop.
    std::chrono::milliseconds WaitPeriod() override {
      return std::chrono::hours(1);
    }
  };
  auto result = AsyncPollingLoop(
      cq_, std::make_shared<Options const>(),
      make_ready_future(StatusOr<Operation>(Pending())), Poll(), Cancel(),
      std::make_unique<SlowPolicy>(), "Loc");
  // The first wait has already begun, as the start value was ready. Cancelling its timer hands
  // OnTimer an error, which becomes the result before any poll is sent.
  cq_.CancelAll();
  auto op = result.get();
  EXPECT_FALSE(op.ok());
  EXPECT_THAT(PollNames(), IsEmpty());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
