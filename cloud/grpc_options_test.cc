#include "cloud/grpc_options.h"

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "korvel/testing/test_service.grpc.pb.h"
#include "testing/client/in_process_grpc_server.h"
#include "testing/client/scoped_environment.h"
#include "testing/http/connect_proxy.h"

#include <gmock/gmock.h>
#include <grpcpp/grpcpp.h>

#include <chrono>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::Optional;

std::map<std::string, std::string> StringArgs(grpc::ChannelArguments const& args) {
  grpc_channel_args c_args;
  args.SetChannelArgs(&c_args);
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i != c_args.num_args; ++i) {
    if (c_args.args[i].type == GRPC_ARG_STRING) {
      out[c_args.args[i].key] = c_args.args[i].value.string;
    }
  }
  return out;
}

// Every integer argument, in order; a key set twice appears twice.
std::multimap<std::string, int> IntArgs(grpc::ChannelArguments const& args) {
  grpc_channel_args c_args;
  args.SetChannelArgs(&c_args);
  std::multimap<std::string, int> out;
  for (std::size_t i = 0; i != c_args.num_args; ++i) {
    if (c_args.args[i].type == GRPC_ARG_INTEGER) {
      out.emplace(c_args.args[i].key, c_args.args[i].value.integer);
    }
  }
  return out;
}

TEST(MakeChannelArgumentsTest, NoOptionsAddsOnlyKeepalive) {
  auto made = MakeChannelArguments(Options{});
  ASSERT_TRUE(made.ok()) << made.status();
  auto const& args = *made;
  EXPECT_THAT(GetIntChannelArgument(args, "grpc.keepalive_time_ms"),
              Optional(86400000));
  EXPECT_THAT(GetIntChannelArgument(args, "grpc.keepalive_timeout_ms"),
              Optional(60000));
  auto strings = StringArgs(args);
  EXPECT_EQ(strings.count("grpc.http_proxy"), 0);
  EXPECT_EQ(strings["grpc.primary_user_agent"],
            StringArgs(grpc::ChannelArguments{})["grpc.primary_user_agent"]);
}

struct KeepaliveCase {
  std::string name;
  std::function<void(grpc::ChannelArguments&)> native;
  int expected_time;
  int expected_timeout;
};

class KeepaliveTest : public ::testing::TestWithParam<KeepaliveCase> {};

TEST_P(KeepaliveTest, DefaultsOnlyWhenNoIntegerPresent) {
  auto const& c = GetParam();
  grpc::ChannelArguments native;
  c.native(native);
  auto args = MakeChannelArguments(
      Options{}.set<GrpcChannelArgumentsNativeOption>(native));
  ASSERT_TRUE(args.ok()) << args.status();
  auto ints = IntArgs(*args);
  EXPECT_EQ(ints.count("grpc.keepalive_time_ms"), 1);
  EXPECT_EQ(ints.count("grpc.keepalive_timeout_ms"), 1);
  EXPECT_EQ(ints.find("grpc.keepalive_time_ms")->second, c.expected_time);
  EXPECT_EQ(ints.find("grpc.keepalive_timeout_ms")->second, c.expected_timeout);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeepaliveTest,
    ::testing::Values(
        KeepaliveCase{"DriverValuesKept",
                      [](grpc::ChannelArguments& a) {
                        a.SetInt("grpc.keepalive_time_ms", 1000);
                        a.SetInt("grpc.keepalive_timeout_ms", 2000);
                      },
                      1000, 2000},
        KeepaliveCase{"OnlyTimeGiven",
                      [](grpc::ChannelArguments& a) {
                        a.SetInt("grpc.keepalive_time_ms", 1000);
                      },
                      1000, 60000},
        KeepaliveCase{"StringDoesNotCount",
                      [](grpc::ChannelArguments& a) {
                        a.SetString("grpc.keepalive_time_ms", "5");
                      },
                      86400000, 60000}),
    [](auto const& info) { return info.param.name; });

TEST(MakeChannelArgumentsTest, StringArgumentsAndUserAgent) {
  auto args = MakeChannelArguments(
      Options{}
          .set<GrpcChannelArgumentsOption>({{"x.b", "2"}, {"x.a", "1"}})
          .set<UserAgentProductsOption>({"driver/1.0", "lib/2.0"}));
  ASSERT_TRUE(args.ok()) << args.status();
  auto strings = StringArgs(*args);
  EXPECT_EQ(strings["x.a"], "1");
  EXPECT_EQ(strings["x.b"], "2");
  EXPECT_THAT(strings["grpc.primary_user_agent"],
              ::testing::StartsWith("driver/1.0 lib/2.0 "));
}

TEST(MakeChannelArgumentsTest, ProxyIsSetWhenHostGiven) {
  // The configured scheme defaults to "https"; gRPC speaks plain HTTP to
  // every proxy and would ignore any other scheme.
  auto args = MakeChannelArguments(Options{}.set<ProxyOption>(
      ProxyConfig{}.set_hostname("proxy.local").set_port("3128")));
  ASSERT_TRUE(args.ok()) << args.status();
  EXPECT_EQ(StringArgs(*args)["grpc.http_proxy"], "http://proxy.local:3128");
}

// Credentials gRPC cannot carry fail the channel's arguments instead of
// leaving a channel that silently bypasses the proxy.
TEST(MakeChannelArgumentsTest, ProxyCredentialsGrpcCannotCarryAreRefused) {
  struct Case {
    std::string name;
    ProxyConfig proxy;
  };
  Case const cases[] = {
      {"at in user", ProxyConfig{}.set_hostname("h").set_username("a@b")},
      {"colon in user",
       ProxyConfig{}.set_hostname("h").set_username("a:b").set_password("p")},
      {"at in password",
       ProxyConfig{}.set_hostname("h").set_username("u").set_password("p@w")},
  };
  for (auto const& c : cases) {
    auto args = MakeChannelArguments(Options{}.set<ProxyOption>(c.proxy));
    ASSERT_FALSE(args.ok()) << c.name;
    EXPECT_EQ(args.status().code(), StatusCode::kInvalidArgument) << c.name;
    EXPECT_THAT(args.status().message(), ::testing::HasSubstr("ProxyOption"))
        << c.name;
    EXPECT_THAT(args.status().message(),
                ::testing::Not(::testing::HasSubstr("p@w")))
        << c.name;
  }
}

// Through a real proxy that demands credentials: gRPC reaches it over plain
// HTTP (the configured scheme is the default "https") and hands over a user
// name and password that needed percent-encoding, decoded.
TEST(MakeChannelArgumentsTest, CallsGoThroughTheProxyWithItsCredentials) {
  testing_util::ScopedEnvironment no_proxy("no_proxy", std::nullopt);
  testing_util::ScopedEnvironment no_proxy_upper("NO_PROXY", std::nullopt);
  std::string const user = "u%x/\xc3\xa4";
  std::string const password = "p/w%d:x y!";
  testing_util::ConnectProxy proxy(
      testing_util::ConnectProxy::Config{user, password});
  auto server = testing_util::InProcessGrpcServer::Start();
  ASSERT_NE(server, nullptr);
  auto args = MakeChannelArguments(Options{}.set<ProxyOption>(
      ProxyConfig{}
          .set_hostname(proxy.host())
          .set_port(std::to_string(proxy.port()))
          .set_username(user)
          .set_password(password)));
  ASSERT_TRUE(args.ok()) << args.status();
  auto channel = grpc::CreateCustomChannel(
      server->address(), grpc::InsecureChannelCredentials(), *args);
  auto stub = korvel::testing::TestService::NewStub(channel);
  grpc::ClientContext context;
  // Bounds a failure only; a working proxy answers at once.
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::seconds(30));
  korvel::testing::EchoRequest request;
  request.set_message("via proxy");
  korvel::testing::EchoResponse response;
  auto status = stub->Echo(&context, request, &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.message(), "via proxy");
  auto records = proxy.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].request_line,
            "CONNECT " + server->address() + " HTTP/1.1");
  EXPECT_TRUE(records[0].authorized);
}

TEST(GetIntChannelArgumentTest, FirstMatchDecides) {
  grpc::ChannelArguments args;
  args.SetString("k", "text");
  EXPECT_EQ(GetIntChannelArgument(args, "k"), std::nullopt);
  EXPECT_EQ(GetIntChannelArgument(args, "missing"), std::nullopt);
  args.SetInt("n", 7);
  EXPECT_THAT(GetIntChannelArgument(args, "n"), Optional(7));
}

struct ProxyCase {
  std::string name;
  ProxyConfig proxy;
  std::string expected;
};

class ProxyUrlTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyUrlTest, Forms) {
  auto url = MakeGrpcProxyUrl(GetParam().proxy);
  ASSERT_TRUE(url.ok()) << url.status();
  EXPECT_EQ(*url, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyUrlTest,
    ::testing::Values(
        ProxyCase{"NoHost", ProxyConfig{}.set_port("80").set_username("u"), ""},
        ProxyCase{"HostOnly", ProxyConfig{}.set_hostname("h"), "http://h"},
        ProxyCase{"HostAndPort",
                  ProxyConfig{}.set_hostname("h").set_port("8080"),
                  "http://h:8080"},
        ProxyCase{"Scheme",
                  ProxyConfig{}.set_hostname("h").set_scheme("http"),
                  "http://h"},
        ProxyCase{"UserOnly",
                  ProxyConfig{}.set_hostname("h").set_username("u"),
                  "http://u@h"},
        ProxyCase{"UserAndPassword",
                  ProxyConfig{}.set_hostname("h").set_port("1").set_username(
                      "u").set_password("p"),
                  "http://u:p@h:1"},
        ProxyCase{"PasswordOnly",
                  ProxyConfig{}.set_hostname("h").set_password("p"),
                  "http://:p@h"},
        ProxyCase{"HttpsSchemeBecomesHttp",
                  ProxyConfig{}.set_hostname("h").set_scheme("https"),
                  "http://h"},
        ProxyCase{"Encoded",
                  ProxyConfig{}.set_hostname("h").set_username("a/b c").set_password(
                      "p/w%d:x y"),
                  "http://a%2Fb%20c:p%2Fw%25d%3Ax%20y@h"}),
    [](auto const& info) { return info.param.name; });

TEST(DefaultGrpcOptionsTest, AddsCredentialsAndTracingOptions) {
  auto opts = DefaultGrpcOptions(Options{});
  EXPECT_TRUE(opts.has<UnifiedCredentialsOption>());
  EXPECT_NE(opts.get<UnifiedCredentialsOption>(), nullptr);
  EXPECT_TRUE(opts.has<GrpcTracingOptionsOption>());
}

TEST(DefaultGrpcOptionsTest, KeepsGivenValues) {
  auto raw = grpc::InsecureChannelCredentials();
  auto tracing = TracingOptions{}.Apply("single_line_mode=off");
  auto opts = DefaultGrpcOptions(Options{}
                                     .set<GrpcCredentialOption>(raw)
                                     .set<GrpcTracingOptionsOption>(tracing));
  EXPECT_EQ(opts.get<GrpcCredentialOption>(), raw);
  EXPECT_FALSE(opts.has<UnifiedCredentialsOption>());
  EXPECT_FALSE(opts.get<GrpcTracingOptionsOption>().single_line_mode());

  auto unified = MakeInsecureCredentials();
  opts = DefaultGrpcOptions(Options{}.set<UnifiedCredentialsOption>(unified));
  EXPECT_EQ(opts.get<UnifiedCredentialsOption>(), unified);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
