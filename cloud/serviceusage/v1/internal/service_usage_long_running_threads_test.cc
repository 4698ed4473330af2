// The long-running Service Usage forms on real background threads: a scripted
// stub answers every start, poll and cancel from a timer on the
// connection's completion queue, so attempts, polls, cancellations and the
// caller's own cancels all race. CI runs this file again under
// ThreadSanitizer.
#include "cloud/serviceusage/v1/internal/service_usage_connection_impl.h"

#include "cloud/background_threads.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/serviceusage/v1/internal/service_usage_option_defaults.h"
#include "cloud/serviceusage/v1/service_usage_options.h"
#include "testing/client/mock_service_usage_stub.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <string>

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {
namespace {

using ::korvel::cloud::serviceusage_v1::ServiceUsagePollingPolicyOption;
using ms = std::chrono::milliseconds;
using TimerFuture = future<StatusOr<std::chrono::system_clock::time_point>>;

constexpr char kMetadata[] =
    "type.korvelapis.com/korvel.api.serviceusage.v1.OperationMetadata";

lro::Operation Pending(std::string const& name) {
  lro::Operation op;
  op.set_name(name);
  op.mutable_metadata()->set_type_url(kMetadata);
  return op;
}

// Polls every 0–1 ms for up to a minute, accepting UNAVAILABLE.
std::shared_ptr<PollingPolicy> QuickPolling() {
  serviceusage_v1::ServiceUsageLimitedTimeRetryPolicy budget(
      std::chrono::minutes(1));
  internal::ExponentialBackoffPolicy backoff(std::chrono::microseconds(100),
                                             ms(1), 2.0);
  return std::make_shared<GenericPollingPolicy<>>(budget, backoff);
}

TEST(ServiceUsageLongRunningThreadsTest, CancellationsRaceCompletions) {
  auto stub = std::make_shared<::testing::NiceMock<MockServiceUsageStub>>();
  std::atomic<int> polls{0};
  std::atomic<int> cancels{0};
  // Each answer comes from a queue thread, after a timer of 0–100 µs.
  auto later = [](CompletionQueue& cq, int n) {
    return cq.MakeRelativeTimer(std::chrono::microseconds(50 * (n % 3)));
  };
  EXPECT_CALL(*stub, AsyncBatchEnableServices)
      .WillRepeatedly([&](CompletionQueue& cq, auto, auto,
                          su::BatchEnableServicesRequest const& r) {
        auto name = "operations/" + r.parent();
        return later(cq, static_cast<int>(name.size()))
            .then([name](TimerFuture) -> StatusOr<lro::Operation> {
              return Pending(name);
            });
      });
  EXPECT_CALL(*stub, AsyncGetOperation)
      .WillRepeatedly([&](CompletionQueue& cq, auto, auto,
                          lro::GetOperationRequest const& r) {
        auto const n = ++polls;
        auto name = r.name();
        return later(cq, n).then(
            [n, name](TimerFuture) -> StatusOr<lro::Operation> {
              if (n % 5 == 0) return Status(StatusCode::kUnavailable, "busy");
              auto op = Pending(name);
              if (n % 3 == 0) {
                op.set_done(true);
                su::BatchEnableServicesResponse response;
                response.add_services()->set_name(name);
                op.mutable_response()->PackFrom(response);
              }
              return op;
            });
      });
  EXPECT_CALL(*stub, AsyncCancelOperation)
      .WillRepeatedly([&](CompletionQueue& cq, auto, auto,
                          lro::CancelOperationRequest const&) {
        auto const n = ++cancels;
        return later(cq, n).then([](TimerFuture) { return Status{}; });
      });

  auto options = ServiceUsageDefaultOptions(
      Options{}
          .set<GrpcBackgroundThreadPoolSizeOption>(3)
          .set<ServiceUsagePollingPolicyOption>(QuickPolling()));
  auto background = internal::MakeBackgroundThreadsFactory(options)();
  auto connection = std::make_shared<ServiceUsageConnectionImpl>(
      std::move(background), stub, options);

  for (int round = 0; round != 200; ++round) {
    su::BatchEnableServicesRequest request;
    request.set_parent("projects/p" + std::to_string(round));
    auto f = round % 4 == 3
                 ? connection->BatchEnableServices(Pending("operations/await"))
                 : connection->BatchEnableServices(request);
    if (round % 2 == 0) f.cancel();
    auto r = f.get();
    if (!r.ok()) ADD_FAILURE() << r.status();
  }
  // Dropped futures: the loops finish on their own before the connection
  // (and its threads) go away.
  for (int round = 0; round != 20; ++round) {
    su::BatchEnableServicesRequest request;
    request.set_parent("projects/d" + std::to_string(round));
    (void)connection->BatchEnableServices(request);
  }
  connection.reset();
}

}  // namespace
}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
