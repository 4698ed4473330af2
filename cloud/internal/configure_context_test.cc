/*
 * Runs a table of option sets through `ConfigureContext` or `ConfigurePollContext` and reads back
 * what ended up in a fresh `grpc::ClientContext`. Both setup hooks write the same header with a
 * different value, so the metadata alone tells which of them ran. The table pins down that a poll
 * context gets only the poll hook, while a call context gets the call hook and the compression
 * algorithm.
 */
#include "cloud/internal/configure_context.h"

#include "cloud/grpc_options.h"

#include <gmock/gmock.h>
#include <grpcpp/test/client_context_test_peer.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {


auto const kMarkSetup = [](grpc::ClientContext& c) {
  c.AddMetadata("x-setup", "call");
};
auto const kMarkPoll = [](grpc::ClientContext& c) {
  c.AddMetadata("x-setup", "poll");
};

// `name` becomes the suffix of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Case {
  std::string name;
  Options options;
  bool poll;
  std::multimap<std::string, std::string> expected_metadata;
  grpc_compression_algorithm expected_compression;
};

class ConfigureContextTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConfigureContextTest, AppliesTheRightHooks) {
  auto const& c = GetParam();
  grpc::ClientContext context;
  if (c.poll) {
    ConfigurePollContext(context, c.options);
  } else {
    ConfigureContext(context, c.options);
  }
  // Only the hooks' own headers; gRPC adds its own for compression.
  std::multimap<std::string, std::string> hooks;
  for (auto const& kv :
       grpc::testing::ClientContextTestPeer(&context).GetSendInitialMetadata()) {
    // `rfind` with position 0 can match only at the start, so a key that merely contains "x-" is
    // dropped.
    if (kv.first.rfind("x-", 0) == 0) hooks.insert(kv);
  }
  // Comparing multimaps also catches a hook that runs twice: it would leave two equal entries.
  EXPECT_EQ(hooks, c.expected_metadata);
  EXPECT_EQ(context.compression_algorithm(), c.expected_compression);
}

Options All() {
  return Options{}
      .set<GrpcSetupOption>(kMarkSetup)
      .set<GrpcSetupPollOption>(kMarkPoll)
      .set<GrpcCompressionAlgorithmOption>(GRPC_COMPRESS_GZIP);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigureContextTest,
    ::testing::Values(
        Case{"NoOptions", Options{}, false, {}, GRPC_COMPRESS_NONE},
        Case{"CallHooks", All(), false, {{"x-setup", "call"}},
             GRPC_COMPRESS_GZIP},
        Case{"PollHookOnly", All(), true, {{"x-setup", "poll"}},
             GRPC_COMPRESS_NONE},
        Case{"PollWithoutPollHook",
             Options{}.set<GrpcSetupOption>(kMarkSetup), true, {},
             GRPC_COMPRESS_NONE},
        // gRPC ends the process on an algorithm it has no name for.
        Case{"UnknownCompressionIsLeftOut",
             Options{}.set<GrpcCompressionAlgorithmOption>(
                 static_cast<grpc_compression_algorithm>(
                     GRPC_COMPRESS_ALGORITHMS_COUNT)),
             false, {}, GRPC_COMPRESS_NONE},
        Case{"EmptyCallableIsIgnored",
             Options{}.set<GrpcSetupOption>(nullptr), false, {},
             GRPC_COMPRESS_NONE}),
    [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
