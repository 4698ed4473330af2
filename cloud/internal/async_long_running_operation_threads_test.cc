// The long-running templates on real background threads: scripted start,
// poll and cancel calls answer from a timer on the completion queue, so
// attempts, polls, the service-side cancellations and the caller's own
// cancels all race. The service connections only hand their stub calls to
// these templates, so this is where the racing is tested.
#include "cloud/internal/async_long_running_operation.h"

#include "cloud/background_threads.h"
#include "korvel/testing/test_service.pb.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::longrunning::CancelOperationRequest;
using ::korvel::longrunning::GetOperationRequest;
using ::korvel::longrunning::Operation;
using ::korvel::testing::EchoRequest;
using ::korvel::testing::EchoResponse;
using TimerFuture = future<StatusOr<std::chrono::system_clock::time_point>>;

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

class TinyBackoff : public BackoffPolicy {
 public:
  std::unique_ptr<BackoffPolicy> clone() const override {
    return std::make_unique<TinyBackoff>();
  }
  std::chrono::milliseconds OnCompletion() override {
    return std::chrono::milliseconds(0);
  }
};

// Polls again at once while the operation runs or the service is busy.
class QuickPolling : public PollingPolicy {
 public:
  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<QuickPolling>();
  }
  bool OnFailure(Status const& s) override {
    return s.ok() || s.code() == StatusCode::kUnavailable;
  }
  std::chrono::milliseconds WaitPeriod() override {
    return std::chrono::milliseconds(0);
  }
};

Operation Pending(std::string const& name) {
  Operation op;
  op.set_name(name);
  return op;
}

// Each answer comes from a queue thread, after a timer of 0-100 us.
TimerFuture Later(CompletionQueue& cq, int n) {
  return cq.MakeRelativeTimer(std::chrono::microseconds(50 * (n % 3)));
}

TEST(AsyncLongRunningOperationThreadsTest, CancellationsRaceCompletions) {
  std::atomic<int> polls{0};
  std::atomic<int> cancels{0};
  auto start = [](CompletionQueue& cq, std::shared_ptr<grpc::ClientContext>,
                  std::shared_ptr<Options const>, EchoRequest const& r) {
    auto name = "operations/" + r.message();
    return Later(cq, static_cast<int>(name.size()))
        .then([name](TimerFuture) -> StatusOr<Operation> {
          return Pending(name);
        });
  };
  AsyncPollLongRunningOperation poll =
      [&polls](CompletionQueue& cq, std::shared_ptr<grpc::ClientContext>,
               ImmutableOptions, GetOperationRequest const& r) {
        auto const n = ++polls;
        auto name = r.name();
        return Later(cq, n).then(
            [n, name](TimerFuture) -> StatusOr<Operation> {
              if (n % 5 == 0) return Status(StatusCode::kUnavailable, "busy");
              auto op = Pending(name);
              if (n % 3 == 0) {
                op.set_done(true);
                EchoResponse response;
                response.set_message(name);
                op.mutable_response()->PackFrom(response);
              }
              return op;
            });
      };
  AsyncCancelLongRunningOperation cancel =
      [&cancels](CompletionQueue& cq, std::shared_ptr<grpc::ClientContext>,
                 ImmutableOptions, CancelOperationRequest const&) {
        auto const n = ++cancels;
        return Later(cq, n).then([](TimerFuture) { return Status{}; });
      };

  auto threads = MakeBackgroundThreadsFactory(
      Options{}.set<GrpcBackgroundThreadPoolSizeOption>(3))();
  auto options = std::make_shared<Options const>();
  auto run = [&](int round) {
    if (round % 4 == 3) {
      return AwaitExistingOperation<EchoResponse>(
          threads->cq(), options, Pending("operations/await"), poll, cancel,
          &ExtractOperationResult<EchoResponse>,
          std::make_unique<QuickPolling>(), "MakeThing");
    }
    EchoRequest request;
    request.set_message("p" + std::to_string(round));
    return StartAndAwaitOperation<EchoResponse>(
        threads->cq(), options, std::move(request), start, poll, cancel,
        &ExtractOperationResult<EchoResponse>,
        std::unique_ptr<RetryPolicy>(std::make_unique<NeverExhausted>()),
        std::make_unique<TinyBackoff>(), Idempotency::kNonIdempotent,
        std::make_unique<QuickPolling>(), "MakeThing");
  };
  for (int round = 0; round != 200; ++round) {
    auto f = run(round);
    if (round % 2 == 0) f.cancel();
    auto r = f.get();
    if (!r.ok()) ADD_FAILURE() << r.status();
  }
  // Dropped futures: the loops finish on their own before the threads go.
  for (int round = 0; round != 20; ++round) (void)run(round);
  threads.reset();
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
