// Resumable row streams walked by several threads at once over one
// connection, each across scripted failures; run under ThreadSanitizer too.
#include <gmock/gmock.h>

#include <thread>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_client.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1 {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeTarnwellReadService;

// No delay between reopenings.
class NoBackoff : public internal::BackoffPolicy {
 public:
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    // The policy holds no state, so a new instance serves as well as a copy.
    return std::make_unique<NoBackoff>();
  }
  std::chrono::milliseconds OnCompletion() override {
    return std::chrono::milliseconds(0);
  }
};

TEST(TarnwellReadStreamThreadsTest, ConcurrentResumableWalks) {
  auto server = FakeGrpcServer::Start();
  ASSERT_NE(server, nullptr);
  auto service = FakeTarnwellReadService::Install(*server, 0);
  auto constexpr kThreads = 4;
  for (int t = 0; t != kThreads; ++t) {
    auto const name = "stream-" + std::to_string(t);
    // Each inner list is one opening of the stream: the row counts of its responses, then the
    // status that ends it. The four openings give 20 + 0 + 5 + 7 = 32 rows.
    service->Script(name, {{{10, 10}, grpc::StatusCode::UNAVAILABLE, "a"},
                           {{}, grpc::StatusCode::UNAVAILABLE, "b"},
                           {{5}, grpc::StatusCode::UNAVAILABLE, "c"},
                           {{7}, grpc::StatusCode::OK}});
  }
  grpc::ChannelArguments args;
  // Keeps proxy settings in the environment from diverting the channel away from the local server.
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  TarnwellReadClient client(MakeTarnwellReadConnection(
      Options{}
          .set<EndpointOption>(server->tls_address())
          .set<CARootsFilePathOption>(server->ca_path())
          .set<GrpcChannelArgumentsNativeOption>(args)
          .set<UnifiedCredentialsOption>(
              std::make_shared<internal::AccessTokenConfig>(
                  AccessToken{"t", std::chrono::system_clock::now()}))
          .set<TarnwellReadBackoffPolicyOption>(std::make_shared<NoBackoff>())));

  // Sized before the threads start: each thread writes just the element at its own index, so no
  // lock is needed and no growth moves the storage.
  std::vector<std::int64_t> totals(kThreads, 0);
  std::vector<Status> endings(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t != kThreads; ++t) {
    // `t` is captured by value because the loop changes it; the client and the vectors are
    // captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      storage::ReadRowsRequest request;
      request.set_read_stream("stream-" + std::to_string(t));
      for (auto& element : client.ReadRows(request)) {
        if (!element) {
          endings[t] = element.status();
          break;
        }
        totals[t] += element->row_count();
      }
    });
  }
  // Joining also orders the threads' writes before the reads below.
  for (auto& t : threads) t.join();
  for (int t = 0; t != kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(endings[t].ok()) << endings[t];
    EXPECT_EQ(totals[t], 32);
    // The offsets asked for by successive openings: 0, then 20 after two responses of 10, 20 again
    // since the second opening gave no rows, and 25 after 5 more.
    EXPECT_THAT(service->Offsets("stream-" + std::to_string(t)),
                ::testing::ElementsAre(0, 20, 20, 25));
  }
}

}  // namespace
}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel
