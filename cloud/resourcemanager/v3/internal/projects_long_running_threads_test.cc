// The long-running Projects forms on real background threads: a scripted
// stub answers every start, poll and cancel from a timer on the
// connection's completion queue, so attempts, polls, cancellations and the
// caller's own cancels all race. CI runs this file again under
// ThreadSanitizer.
#include "cloud/resourcemanager/v3/internal/projects_connection_impl.h"

#include "cloud/background_threads.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/resourcemanager/v3/internal/projects_option_defaults.h"
#include "cloud/resourcemanager/v3/projects_options.h"
#include "testing/client/mock_projects_stub.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <string>

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {
namespace {

using ::korvel::cloud::resourcemanager_v3::ProjectsPollingPolicyOption;
using ms = std::chrono::milliseconds;
using TimerFuture = future<StatusOr<std::chrono::system_clock::time_point>>;

constexpr char kMetadata[] =
    "type.korvelapis.com/korvel.cloud.resourcemanager.v3.CreateProjectMetadata";

lro::Operation Pending(std::string const& name) {
  lro::Operation op;
  op.set_name(name);
  op.mutable_metadata()->set_type_url(kMetadata);
  return op;
}

// Polls every 0–1 ms for up to a minute, accepting UNAVAILABLE.
std::shared_ptr<PollingPolicy> QuickPolling() {
  resourcemanager_v3::ProjectsLimitedTimeRetryPolicy budget(
      std::chrono::minutes(1));
  internal::ExponentialBackoffPolicy backoff(std::chrono::microseconds(100),
                                             ms(1), 2.0);
  return std::make_shared<GenericPollingPolicy<>>(budget, backoff);
}

TEST(ProjectsLongRunningThreadsTest, CancellationsRaceCompletions) {
  auto stub = std::make_shared<::testing::NiceMock<MockProjectsStub>>();
  std::atomic<int> polls{0};
  std::atomic<int> cancels{0};
  // Each answer comes from a queue thread, after a timer of 0–100 µs.
  auto later = [](CompletionQueue& cq, int n) {
    return cq.MakeRelativeTimer(std::chrono::microseconds(50 * (n % 3)));
  };
  EXPECT_CALL(*stub, AsyncCreateProject)
      .WillRepeatedly([&](CompletionQueue& cq, auto, auto,
                          rm::CreateProjectRequest const& r) {
        auto name = "operations/" + r.project().project_id();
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
                rm::Project p;
                p.set_name("projects/" + name);
                op.mutable_response()->PackFrom(p);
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

  auto options = ProjectsDefaultOptions(
      "", Options{}
              .set<GrpcBackgroundThreadPoolSizeOption>(3)
              .set<ProjectsPollingPolicyOption>(QuickPolling()));
  auto background = internal::MakeBackgroundThreadsFactory(options)();
  auto connection = std::make_shared<ProjectsConnectionImpl>(
      std::move(background), stub, options);

  for (int round = 0; round != 200; ++round) {
    rm::CreateProjectRequest request;
    request.mutable_project()->set_project_id("p" + std::to_string(round));
    auto f = round % 4 == 3
                 ? connection->CreateProject(Pending("operations/await"))
                 : connection->CreateProject(request);
    if (round % 2 == 0) f.cancel();
    auto r = f.get();
    if (!r.ok()) ADD_FAILURE() << r.status();
  }
  // Dropped futures: the loops finish on their own before the connection
  // (and its threads) go away.
  for (int round = 0; round != 20; ++round) {
    rm::CreateProjectRequest request;
    request.mutable_project()->set_project_id("d" + std::to_string(round));
    (void)connection->CreateProject(request);
  }
  connection.reset();
}

}  // namespace
}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
