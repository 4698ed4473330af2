#include "cloud/internal/async_long_running_operation.h"

#include "korvel/testing/test_service.pb.h"
#include "testing/client/manual_completion_queue.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ManualCompletionQueue;
using ::korvel::longrunning::CancelOperationRequest;
using ::korvel::longrunning::GetOperationRequest;
using ::korvel::longrunning::Operation;
using ::korvel::testing::EchoRequest;
using ::korvel::testing::EchoResponse;
using ::testing::ElementsAre;
using ms = std::chrono::milliseconds;

struct Traits {
  static bool IsPermanentFailure(Status const& s) {
    return s.code() != StatusCode::kUnavailable;
  }
};

class NeverExhausted : public TraitBasedRetryPolicy<Traits> {
 public:
  bool IsExhausted() const override { return false; }
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<NeverExhausted>();
  }

 protected:
  void OnFailureImpl() override {}
};

class FixedBackoff : public BackoffPolicy {
 public:
  std::unique_ptr<BackoffPolicy> clone() const override {
    return std::make_unique<FixedBackoff>();
  }
  ms OnCompletion() override { return ms(5); }
};

class AcceptAll : public PollingPolicy {
 public:
  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<AcceptAll>();
  }
  bool OnFailure(Status const&) override { return true; }
  ms WaitPeriod() override { return ms(7); }
};

Operation Pending(std::string name) {
  Operation op;
  op.set_name(std::move(name));
  return op;
}

Operation DoneWith(std::string name, std::string message) {
  auto op = Pending(std::move(name));
  op.set_done(true);
  EchoResponse response;
  response.set_message(std::move(message));
  op.mutable_response()->PackFrom(response);
  return op;
}

// The start attempt is a promise the test satisfies; polls answer from a
// script; cancellations are recorded.
class LroTest : public ::testing::Test {
 protected:
  AsyncPollLongRunningOperation Poll() {
    return [this](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
                  std::shared_ptr<Options const>,
                  GetOperationRequest const& r) {
      polled.push_back(r.name());
      auto next = polls.front();
      polls.erase(polls.begin());
      return make_ready_future(std::move(next));
    };
  }
  AsyncCancelLongRunningOperation Cancel() {
    return [this](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
                  std::shared_ptr<Options const>,
                  CancelOperationRequest const& r) {
      cancelled.push_back(r.name());
      return make_ready_future(Status{});
    };
  }

  future<StatusOr<EchoResponse>> StartAndAwait() {
    EchoRequest request;
    request.set_message("make");
    return StartAndAwaitOperation<EchoResponse>(
        queue->cq(), std::make_shared<Options const>(), std::move(request),
        [this](CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, EchoRequest const& r) {
          sent.push_back(r.message());
          return start.get_future();
        },
        Poll(), Cancel(), &ExtractOperationResult<EchoResponse>,
        std::unique_ptr<RetryPolicy>(std::make_unique<NeverExhausted>()),
        std::make_unique<FixedBackoff>(), Idempotency::kNonIdempotent,
        std::make_unique<AcceptAll>(), "MakeThing");
  }

  std::shared_ptr<ManualCompletionQueue> queue =
      ManualCompletionQueue::Create();
  promise<StatusOr<Operation>> start;
  std::vector<std::string> sent;
  std::vector<StatusOr<Operation>> polls;
  std::vector<std::string> polled;
  std::vector<std::string> cancelled;
};

TEST_F(LroTest, StartAndAwaitPollsUntilDone) {
  polls = {Pending("op/1"), DoneWith("op/1", "made")};
  auto f = StartAndAwait();
  EXPECT_THAT(sent, ElementsAre("make"));
  start.set_value(Pending("op/1"));
  EXPECT_TRUE(polled.empty());
  queue->FireNextTimer();
  queue->FireNextTimer();
  EXPECT_THAT(polled, ElementsAre("op/1", "op/1"));
  EXPECT_THAT(queue->TimerDurations(), ElementsAre(ms(7), ms(7)));
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->message(), "made");
}

TEST_F(LroTest, StartFailureEndsThroughTheRetryLoop) {
  auto f = StartAndAwait();
  start.set_value(Status(StatusCode::kUnavailable, "down"));
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kUnavailable);
  EXPECT_EQ(r.status().message(), "Error in non-idempotent operation: down");
  EXPECT_EQ(r.status().error_info().metadata().at("kvtool-cpp.retry.function"),
            "MakeThing");
  EXPECT_TRUE(polled.empty());
}

TEST_F(LroTest, CancelBeforeTheNameArrivesIsSentWhenItDoes) {
  polls = {DoneWith("op/9", "late")};
  auto f = StartAndAwait();
  EXPECT_TRUE(f.cancel());
  EXPECT_TRUE(cancelled.empty());
  start.set_value(Pending("op/9"));
  EXPECT_THAT(cancelled, ElementsAre("op/9"));
  // Polling goes on; the service's outcome is the result.
  queue->FireNextTimer();
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->message(), "late");
}

TEST_F(LroTest, AwaitExistingDoneOperationIsReadyAtOnce) {
  auto f = AwaitExistingOperation<EchoResponse>(
      queue->cq(), std::make_shared<Options const>(), DoneWith("op/2", "here"),
      Poll(), Cancel(), &ExtractOperationResult<EchoResponse>,
      std::make_unique<AcceptAll>(), "MakeThing");
  ASSERT_EQ(f.wait_for(ms(0)), std::future_status::ready);
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->message(), "here");
  EXPECT_TRUE(polled.empty());
  EXPECT_TRUE(queue->TimerDurations().empty());
}

TEST_F(LroTest, AwaitExistingPendingOperationPollsAndExtracts) {
  Operation wrong = Pending("op/3");
  wrong.set_done(true);
  wrong.mutable_response()->PackFrom(EchoRequest{});
  polls = {wrong};
  auto f = AwaitExistingOperation<EchoResponse>(
      queue->cq(), std::make_shared<Options const>(), Pending("op/3"), Poll(),
      Cancel(), &ExtractOperationResult<EchoResponse>,
      std::make_unique<AcceptAll>(), "MakeThing");
  queue->FireNextTimer();
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kInternal);
  EXPECT_EQ(r.status().message(),
            "MakeThing() operation completed with an invalid response type, "
            "name=op/3");
}

TEST_F(LroTest, DoneAtStartIsNotPolled) {
  auto f = StartAndAwait();
  start.set_value(DoneWith("op/4", "at once"));
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->message(), "at once");
  EXPECT_TRUE(polled.empty());
  EXPECT_TRUE(queue->TimerDurations().empty());
}

// Accepts two polls that did not end the operation.
class AcceptTwo : public PollingPolicy {
 public:
  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<AcceptTwo>();
  }
  bool OnFailure(Status const& s) override {
    return (s.ok() || s.code() == StatusCode::kUnavailable) && accepted_-- > 0;
  }
  ms WaitPeriod() override { return ms(3); }

 private:
  int accepted_ = 2;
};

TEST_F(LroTest, PollingPolicySpentEndsWithDeadlineExceeded) {
  polls = {Pending("op/5"), Status(StatusCode::kUnavailable, "busy"),
           Pending("op/5")};
  auto f = AwaitExistingOperation<EchoResponse>(
      queue->cq(), std::make_shared<Options const>(), Pending("op/5"), Poll(),
      Cancel(), &ExtractOperationResult<EchoResponse>,
      std::make_unique<AcceptTwo>(), "MakeThing");
  while (f.wait_for(ms(0)) != std::future_status::ready &&
         queue->FireNextTimer()) {
  }
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kDeadlineExceeded);
  EXPECT_EQ(r.status().message(),
            "MakeThing() - polling loop terminated by polling policy");
  EXPECT_EQ(polled.size(), 3u);
}

// How a finished operation becomes the method's result.
TEST_F(LroTest, ExtractionOutcomes) {
  struct Case {
    std::string name;
    std::function<void(Operation&)> finish;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {"error NOT_FOUND",
       [](Operation& op) {
         op.mutable_error()->set_code(5);
         op.mutable_error()->set_message("no such thing");
       },
       StatusCode::kNotFound, "no such thing"},
      {"neither error nor response", [](Operation&) {}, StatusCode::kInternal,
       "MakeThing() cannot extract value from operation without error or "
       "response, name=op/6"},
      {"bytes that do not parse",
       [](Operation& op) {
         op.mutable_response()->set_type_url(
             "type.korvelapis.com/korvel.testing.EchoResponse");
         op.mutable_response()->set_value("\xff\xff\xff");
       },
       StatusCode::kInternal,
       "MakeThing() failed to unpack operation response, name=op/6"},
      {"another type",
       [](Operation& op) { op.mutable_response()->PackFrom(EchoRequest{}); },
       StatusCode::kInternal,
       "MakeThing() operation completed with an invalid response type, "
       "name=op/6"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Operation op = Pending("op/6");
    op.set_done(true);
    c.finish(op);
    auto r = AwaitExistingOperation<EchoResponse>(
                 queue->cq(), std::make_shared<Options const>(), op, Poll(),
                 Cancel(), &ExtractOperationResult<EchoResponse>,
                 std::make_unique<AcceptAll>(), "MakeThing")
                 .get();
    EXPECT_EQ(r.status().code(), c.code);
    EXPECT_EQ(r.status().message(), c.message);
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
