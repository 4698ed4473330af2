#include "cloud/internal/grpc_request_metadata.h"

#include "cloud/common_options.h"
#include "korvel/testing/test_service.grpc.pb.h"
#include "testing/client/in_process_grpc_server.h"

#include <gmock/gmock.h>
#include <grpcpp/test/client_context_test_peer.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Pair;
using Headers = std::multimap<std::string, std::string>;

struct Case {
  std::string name;
  Options options;
  Headers expected;
};

class SetRequestMetadataTest : public ::testing::TestWithParam<Case> {};

TEST_P(SetRequestMetadataTest, Headers) {
  auto const& c = GetParam();
  grpc::ClientContext context;
  SetRequestMetadata(context, c.options,
                     {{"x-korv-request-params", "name=a"}}, "kv-cpp/test");
  Headers expected = {{"x-korv-request-params", "name=a"},
                      {"x-korv-api-client", "kv-cpp/test"}};
  expected.insert(c.expected.begin(), c.expected.end());
  EXPECT_EQ(grpc::testing::ClientContextTestPeer(&context).GetSendInitialMetadata(),
            expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetRequestMetadataTest,
    ::testing::Values(
        Case{"NoOptions", Options{}, {}},
        Case{"UserProject", Options{}.set<UserProjectOption>("p"),
             {{"x-korv-user-project", "p"}}},
        Case{"EmptyUserProjectIsSent", Options{}.set<UserProjectOption>(""),
             {{"x-korv-user-project", ""}}},
        Case{"UserIp", Options{}.set<UserIpOption>("10.0.0.1"),
             {{"x-korv-user-ip", "10.0.0.1"}}},
        Case{"QuotaUserWinsOverUserIp",
             Options{}.set<UserIpOption>("10.0.0.1").set<QuotaUserOption>("q"),
             {{"x-korv-quota-user", "q"}}},
        Case{"FieldMask", Options{}.set<FieldMaskOption>("a,b"),
             {{"x-korv-fieldmask", "a,b"}}},
        Case{"CustomHeaders",
             Options{}.set<CustomHeadersOption>({{"x-one", "1"}, {"x-one", "2"}}),
             {{"x-one", "1"}, {"x-one", "2"}}},
        Case{"NonAsciiValueLeftOut",
             Options{}.set<UserProjectOption>("pr\xc3\xb6ject"), {}},
        Case{"ControlCharacterLeftOut",
             Options{}.set<QuotaUserOption>("a\nb"), {}},
        Case{"InvalidNameLeftOut",
             Options{}.set<CustomHeadersOption>({{"Bad Name", "v"}}), {}},
        Case{"BinaryHeaderTakesAnyBytes",
             Options{}.set<CustomHeadersOption>(
                 {{"x-data-bin", std::string("\0\xff", 2)}}),
             {{"x-data-bin", std::string("\0\xff", 2)}}}),
    [](auto const& info) { return info.param.name; });

class FinishedCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testing_util::InProcessGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    stub_ = korvel::testing::TestService::NewStub(server_->MakeChannel());
  }

  std::unique_ptr<testing_util::InProcessGrpcServer> server_;
  std::unique_ptr<korvel::testing::TestService::Stub> stub_;
};

TEST_F(FinishedCallTest, HeadersReachTheServerAndAuthorityIsSet) {
  grpc::ClientContext context;
  SetRequestMetadata(context,
                     Options{}
                         .set<UserProjectOption>("proj")
                         .set<AuthorityOption>("svc.korvel.test"),
                     {}, "kv-cpp/test");
  korvel::testing::EchoRequest request;
  korvel::testing::EchoResponse response;
  ASSERT_TRUE(stub_->Echo(&context, request, &response).ok());
  EXPECT_THAT(response.metadata(), Contains("x-korv-user-project: proj"));
  EXPECT_THAT(response.metadata(), Contains("x-korv-api-client: kv-cpp/test"));
  EXPECT_EQ(response.authority(), "svc.korvel.test");
}

TEST_F(FinishedCallTest, HeaderGrpcWouldRejectDoesNotEndTheCall) {
  grpc::ClientContext context;
  SetRequestMetadata(context,
                     Options{}.set<UserProjectOption>("pr\xc3\xb6ject"), {},
                     "kv-cpp/test");
  korvel::testing::EchoRequest request;
  korvel::testing::EchoResponse response;
  ASSERT_TRUE(stub_->Echo(&context, request, &response).ok());
  EXPECT_THAT(response.metadata(), Contains("x-korv-api-client: kv-cpp/test"));
}

TEST_F(FinishedCallTest, EmptyAuthorityLeavesDefault) {
  grpc::ClientContext context;
  SetRequestMetadata(context, Options{}.set<AuthorityOption>(""), {}, "h");
  korvel::testing::EchoRequest request;
  korvel::testing::EchoResponse response;
  ASSERT_TRUE(stub_->Echo(&context, request, &response).ok());
  EXPECT_EQ(response.authority(), server_->address());
}

TEST_F(FinishedCallTest, MetadataOfFinishedCall) {
  grpc::ClientContext context;
  korvel::testing::EchoRequest request;
  korvel::testing::EchoResponse response;
  ASSERT_TRUE(stub_->Echo(&context, request, &response).ok());
  auto md = GetRequestMetadataFromContext(context, false);
  EXPECT_THAT(md.headers, Contains(Pair(":grpc-context-peer",
                                        ::testing::HasSubstr("127.0.0.1"))));
  EXPECT_THAT(md.headers,
              Contains(Pair(":grpc-context-compression-algorithm", "identity")));
  EXPECT_THAT(md.headers, Contains(Pair("x-echo-header", "header-value")));
  EXPECT_THAT(md.trailers,
              Contains(Pair("x-echo-bin", std::string("\0\xff", 2))));

  auto client_only = GetRequestMetadataFromContext(context, true);
  EXPECT_EQ(client_only.headers.size(), 2);
  EXPECT_TRUE(client_only.trailers.empty());
}

// A context whose call never started (the authentication layer refused it)
// has no server metadata to read; reading must not end the process.
TEST(GetRequestMetadataFromContextTest, ContextOfACallNeverStarted) {
  grpc::ClientContext context;
  auto md = GetRequestMetadataFromContext(context, false);
  EXPECT_EQ(md.headers.size(), 2);
  EXPECT_THAT(md.headers, Contains(Pair(":grpc-context-peer", "")));
  EXPECT_TRUE(md.trailers.empty());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
