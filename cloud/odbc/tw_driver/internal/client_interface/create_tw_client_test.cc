/*
 * Checks what CreateTWClient and MakeGrpcOptions hand to each connection, without a real service.
 * A Recorder supplies factories that copy the options they receive before building the connection,
 * and the fixture's Build runs CreateTWClient through them and returns the six REST option sets in
 * a fixed order that the tests index by number. The read connection's options and the proving
 * credentials stay in the recorder, where tests look them up after Build. Failure tests compare
 * the exact SQL state, message and log text. The last test drops the recorder, uses the default
 * factories and watches a listening socket for connections.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "cloud/proxy_config.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::internal::ImpersonateServiceAccountConfig;
using ::korvel::cloud::internal::ServiceAccountConfig;
using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::korvel::cloud::odbc_tw_driver_internal::testing::ScopedTempDir;
using ::testing::ElementsAre;

// A generator that is never asked: these tests only build clients.
class UnusedGenerator : public oauth2::AccessTokenGenerator {
 public:
  // Fails if called, so a client that builds with this generator did not depend on getting a token
  // from it.
  StatusOr<AccessToken> GetToken() override {
    return Status(StatusCode::kUnimplemented, "unused");
  }
};

std::map<std::string, std::string> ChannelArgs(const Options& o);

// Records the options of each connection and the proving credentials.
struct Recorder {
  // Each stays empty until its factory runs, so has_value() also tells whether CreateTWClient got
  // as far as that connection.
  std::optional<Options> dataset, job, project, table, projects,
      service_usage, read;
  // Kept apart from the connections' credentials because the two differ: the proving ones have
  // self-signed JWTs disabled, the connections' do not.
  std::shared_ptr<Credentials> proving;

  // The lambdas capture this, so the Recorder must stay at the same address and outlive every use
  // of the returned factories.
  ServiceConnectionFactories Factories() {
    ServiceConnectionFactories f;
    // These clients are never connected: nothing is opened ahead.
    f.open_rest_connection = nullptr;
    // The copy is taken before the move; in the other order the recorded options would be
    // moved-from. The real connection is still returned, so the client is built from working
    // parts.
    f.make_dataset_connection = [this](Options o) {
      dataset = o;
      return tw::MakeDatasetConnection(std::move(o));
    };
    f.make_job_connection = [this](Options o) {
      job = o;
      return tw::MakeTarnwellJobConnection(std::move(o));
    };
    f.make_project_connection = [this](Options o) {
      project = o;
      return tw::MakeProjectConnection(std::move(o));
    };
    f.make_table_connection = [this](Options o) {
      table = o;
      return tw::MakeTableConnection(std::move(o));
    };
    // This and the next two call the public makers rather than the lazy ones the default factories
    // use, so lazy creation is not covered by tests that go through the recorder.
    f.make_read_connection = [this](Options o) {
      read = o;
      return tarnwell_storage_v1::MakeTarnwellReadConnection(std::move(o));
    };
    f.make_projects_connection = [this](Options o) {
      projects = o;
      return resourcemanager_v3::MakeProjectsConnection(std::move(o));
    };
    f.make_service_usage_connection = [this](Options o) {
      service_usage = o;
      return serviceusage_v1::MakeServiceUsageConnection(std::move(o));
    };
    f.make_access_token_generator = [this](std::shared_ptr<Credentials> c) {
      proving = std::move(c);
      return std::make_shared<UnusedGenerator>();
    };
    // Reads system_certs when called, not when the factories are made, so a test may replace the
    // value at any time before CreateTWClient.
    f.system_certs_pem_path = [this] { return system_certs; };
    return f;
  }
  odbc_internal::StatusRecordOr<std::string> system_certs =
      std::string("/etc/ssl/certs/bundle.pem");
};

// Gives each test a temporary directory holding a service account key file, plus the recorder that
// its last Build filled.
class CreateTWClientTest : public ::testing::Test {
 protected:
  CreateTWClientTest() {
    key_ = dir_.path() + "/key.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any test reads it. The key "k" is not a usable private key; building succeeds with it
    // because nothing is signed yet.
    std::ofstream(key_) << R"({"type": "service_account", )"
                            R"("client_email": "a@b.test", "private_key": "k"})";
  }
  // The smallest settings that build a client: mechanism 0 with a key file. Tests change a field
  // or two of the copy, so a difference in the options comes from that change.
  AuthenticationSettings Settings() const {
    AuthenticationSettings s;
    s.OAuthMechanism = 0;
    s.KeyFilePath = key_;
    return s;
  }
  // Every connection's options (job, dataset, project, table, then the
  // resource-manager projects and service usage); the client is built.
  std::vector<Options> Build(const AuthenticationSettings& s) {
    // Clears what an earlier Build in the same test recorded, so stale options cannot satisfy a
    // check. It has to happen before Factories(), whose lambdas write into this member.
    recorder_ = Recorder{};
    auto client = CreateTWClient(s, recorder_.Factories());
    EXPECT_TRUE(client.ok()) << client.record()->message;
    // ASSERT_TRUE cannot be used in a function that returns a value. The empty result makes range
    // loops over it run zero times, but the EXPECT above has already failed the test; callers that
    // index check the size first.
    if (!client.ok()) return {};
    EXPECT_NE(*client, nullptr);
    return {*recorder_.job,      *recorder_.dataset,
            *recorder_.project,  *recorder_.table,
            *recorder_.projects, *recorder_.service_usage};
  }

  ScopedTempDir dir_{"create_tw_client_"};
  std::string key_;
  Recorder recorder_;
};

TEST_F(CreateTWClientTest, CommonOptionsReachEveryConnection) {
  auto s = Settings();
  const auto roots = dir_.path() + "/common-roots.pem";
  std::ofstream(roots) << "pem";
  s.TrustedCerts = roots;
  s.Proxy = {"proxy.example", "3128", "user", "secret"};
  // Only the parenthesised part survives: "x " and " y" are dropped, and "(KPN:acme; tool)"
  // follows the version after one space.
  s.PartnerToken = "x (KPN:acme; tool) y";
  for (const auto& o : Build(s)) {
    EXPECT_EQ(o.get<CARootsFilePathOption>(), roots);
    const auto& proxy = o.get<ProxyOption>();
    EXPECT_EQ(proxy.hostname(), "proxy.example");
    EXPECT_EQ(proxy.port(), "3128");
    EXPECT_EQ(proxy.username(), "user");
    EXPECT_EQ(proxy.password(), "secret");
    // The settings name no scheme; "http" is filled in while the options are made.
    EXPECT_EQ(proxy.scheme(), "http");
    EXPECT_THAT(o.get<UserAgentProductsOption>(),
                ElementsAre("Korvel-Tarnwell-ODBC/1.4.1 (KPN:acme; tool)"));
    // Options that were not asked for must be absent, not set to an empty value, so that the
    // connection's own defaults apply.
    EXPECT_FALSE(o.has<EndpointOption>());
    EXPECT_FALSE(o.has<internal::UniverseDomainOption>());
    // The pointer cast gives null for another credentials type, so the ASSERT below also checks
    // which kind was chosen.
    auto* sa = dynamic_cast<const ServiceAccountConfig*>(
        o.get<UnifiedCredentialsOption>().get());
    ASSERT_NE(sa, nullptr);
    EXPECT_FALSE(sa->options().get<oauth2_internal::DisableSelfSignedJWTOption>());
  }
}

TEST_F(CreateTWClientTest, EmptyProxyHostStillSetsTheOption) {
  for (const auto& o : Build(Settings())) {
    // has() must be checked first: get() on an absent option returns a default value, whose host
    // name is empty as well.
    ASSERT_TRUE(o.has<ProxyOption>());
    EXPECT_EQ(o.get<ProxyOption>().hostname(), "");
    EXPECT_EQ(o.get<ProxyOption>().scheme(), "http");
    EXPECT_THAT(o.get<UserAgentProductsOption>(),
                ElementsAre("Korvel-Tarnwell-ODBC/1.4.1"));
  }
}

TEST_F(CreateTWClientTest, Roots) {
  const auto existing = dir_.path() + "/roots.pem";
  std::ofstream(existing) << "pem";
  const auto driver_default =
      odbc_tw_driver_internal::GetDefaultTrustedCertsPath();
  struct Case {
    const char* name;
    bool system;
    std::string trusted;
    std::optional<std::string> expected;
  };
  // The system store wins even when TrustedCerts names a good file. No value in expected means the
  // option must be absent. The driver's own default path may be missing without an error, unlike a
  // path the user chose.
  const Case kCases[] = {
      {"system store", true, existing, "/etc/ssl/certs/bundle.pem"},
      {"user path", false, existing, existing},
      {"empty", false, "", std::nullopt},
      // The test program's directory has no installed bundle.
      {"driver default not installed", false, driver_default, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto s = Settings();
    s.UseSystemTrustStore = c.system;
    s.TrustedCerts = c.trusted;
    for (const auto& o : Build(s)) {
      if (c.expected) {
        EXPECT_EQ(o.get<CARootsFilePathOption>(), *c.expected);
      } else {
        EXPECT_FALSE(o.has<CARootsFilePathOption>());
      }
    }
  }
}

// A user's roots file that cannot be read refuses the client at once,
// naming the path and why; other roots never stand in for it.
TEST_F(CreateTWClientTest, UnreadableTrustedCertsAreRefused) {
  struct Case {
    std::string path;
    std::string reason;
  };
  // One path does not exist; the other exists but is a directory, so a check for existence alone
  // would let it through.
  const Case kCases[] = {
      {"/no/such/roots.pem", "No such file or directory"},
      {dir_.path(), "not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    auto s = Settings();
    s.TrustedCerts = c.path;
    auto client = CreateTWClient(s, recorder_.Factories());
    ASSERT_FALSE(client.ok());
    EXPECT_EQ(client.record()->sql_state, "HY024");
    EXPECT_EQ(client.record()->message,
              "Invalid value \"" + c.path +
                  "\" for TrustedCerts: the file cannot be read (" +
                  c.reason +
                  "); it takes the path of a PEM file of trusted CA "
                  "certificates");
  }
}

TEST_F(CreateTWClientTest, UniverseDomain) {
  struct Case {
    bool kir;
    std::string domain;
    std::optional<std::string> expected;
  };
  // The domain is passed on only when EnableKIR is on and the domain is neither empty nor the
  // default "korvel.cloud". The first row shows that the flag alone can suppress a custom domain.
  const Case kCases[] = {
      {false, "other.example", std::nullopt},
      {true, "korvel.cloud", std::nullopt},
      {true, "", std::nullopt},
      {true, "other.example", "other.example"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.domain + (c.kir ? " kir" : ""));
    auto s = Settings();
    s.EnableKIR = c.kir;
    s.UniverseDomain = c.domain;
    for (const auto& o : Build(s)) {
      if (c.expected) {
        EXPECT_EQ(o.get<internal::UniverseDomainOption>(), *c.expected);
      } else {
        EXPECT_FALSE(o.has<internal::UniverseDomainOption>());
      }
    }
  }
}

TEST_F(CreateTWClientTest, EndpointAndQuotaProject) {
  auto s = Settings();
  // Both keys are given so that a mix-up would show: all six REST connections must get the
  // TARNWELL address and none the READ_API one.
  s.PrivateEndpointLinkUris =
      "READ_API=r.example:443,TARNWELL=https://127.0.0.1:1";
  s.QuotaProjectId = "quota";
  const auto all = Build(s);
  // The loops below index up to 5, which would run past the end of the empty vector a failed Build
  // returns.
  ASSERT_EQ(all.size(), 6u);
  for (const auto& o : all) {
    EXPECT_EQ(o.get<EndpointOption>(), "https://127.0.0.1:1");
  }
  // The job and the resource-manager connections bill the quota project.
  for (std::size_t i : {0, 4, 5}) {
    EXPECT_EQ(all[i].get<UserProjectOption>(), "quota") << i;
  }
  // Indexes 1, 2 and 3 are the dataset, project and table connections, which carry no quota
  // project.
  for (std::size_t i : {1, 2, 3}) {
    EXPECT_FALSE(all[i].has<UserProjectOption>()) << i;
  }
}

TEST_F(CreateTWClientTest, TheReadConnectionTakesTheGrpcSet) {
  auto s = Settings();
  s.QuotaProjectId = "quota";
  Build(s);
  ASSERT_TRUE(recorder_.read.has_value());
  // With no READ_API entry the endpoint is left unset rather than set to an empty string.
  EXPECT_FALSE(recorder_.read->has<EndpointOption>());
  EXPECT_TRUE(recorder_.read->has<GrpcChannelArgumentsNativeOption>());
  EXPECT_EQ(recorder_.read->get<UserProjectOption>(), "quota");
  EXPECT_NE(recorder_.read->get<UnifiedCredentialsOption>(), nullptr);

  // "READ_API" reaches the read connection only; "TARNWELL" does not.
  s.PrivateEndpointLinkUris =
      "READ_API=read.example:443,TARNWELL=https://127.0.0.1:1";
  Build(s);
  ASSERT_TRUE(recorder_.read.has_value());
  EXPECT_EQ(recorder_.read->get<EndpointOption>(), "read.example:443");
  EXPECT_EQ(recorder_.read->get<AuthorityOption>(), "read.example:443");
  // The override holds the host alone, while the endpoint and authority above keep the port.
  EXPECT_EQ(ChannelArgs(*recorder_.read)[GRPC_SSL_TARGET_NAME_OVERRIDE_ARG],
            "read.example");
}

TEST_F(CreateTWClientTest, ResourceManagerAttemptsHaveAMinute) {
  const auto all = Build(Settings());
  ASSERT_EQ(all.size(), 6u);
  // Job, dataset, project and table calls get no per-attempt deadline through this option.
  for (std::size_t i : {0, 1, 2, 3}) {
    EXPECT_FALSE(all[i].has<internal::GrpcSetupOption>()) << i;
  }
  for (std::size_t i : {4, 5}) {
    ASSERT_TRUE(all[i].has<internal::GrpcSetupOption>()) << i;
    grpc::ClientContext context;
    const auto before = std::chrono::system_clock::now();
    // The deadline is computed when the setup function runs, so it must lie between the two clock
    // readings plus 60 s. Comparing with a single reading would fail by the time that passes in
    // between.
    all[i].get<internal::GrpcSetupOption>()(context);
    const auto after = std::chrono::system_clock::now();
    EXPECT_GE(context.deadline(), before + std::chrono::seconds(60));
    EXPECT_LE(context.deadline(), after + std::chrono::seconds(60));
  }
}

// The channel arguments as (key, text) pairs.
std::map<std::string, std::string> ChannelArgs(const Options& o) {
  std::map<std::string, std::string> out;
  // Must stay a named local: c_channel_args() returns a view into this object's storage, which the
  // loop reads. Integers become text, so a 30000 ms keepalive compares as "30000".
  auto native = o.get<GrpcChannelArgumentsNativeOption>();
  auto args = native.c_channel_args();
  for (std::size_t i = 0; i < args.num_args; ++i) {
    const auto& a = args.args[i];
    out[a.key] = a.type == GRPC_ARG_STRING ? std::string(a.value.string)
                                           : std::to_string(a.value.integer);
  }
  return out;
}

TEST(MakeGrpcOptionsTest, ChannelArgumentsAndReadEndpoint) {
  Options common;
  common.set<UserAgentProductsOption>({"Korvel-Tarnwell-ODBC/1.4.1"});
  common.set<UserProjectOption>("quota");
  // An empty URI means no private endpoint, so neither endpoint nor authority is set while the
  // common options pass through.
  auto plain = MakeGrpcOptions(common, "");
  EXPECT_FALSE(plain.has<EndpointOption>());
  EXPECT_FALSE(plain.has<AuthorityOption>());
  EXPECT_EQ(plain.get<UserProjectOption>(), "quota");
  auto args = ChannelArgs(plain);
  // Only the start is compared, because gRPC adds its own name and version after the prefix.
  EXPECT_THAT(args[GRPC_ARG_PRIMARY_USER_AGENT_STRING],
              ::testing::StartsWith("Korvel-Tarnwell-ODBC/1.4.1"));
  EXPECT_EQ(args[GRPC_ARG_KEEPALIVE_TIME_MS], "30000");
  EXPECT_EQ(args[GRPC_ARG_KEEPALIVE_TIMEOUT_MS], "10000");
  EXPECT_EQ(args[GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS], "1");
  // For gRPC 0 means no limit here. With a limit, keepalive pings would stop after a few on a
  // channel that carries no data.
  EXPECT_EQ(args[GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA], "0");
  // Windows that do not grow: streams waiting their turn hold a bounded
  // amount of the result.
  EXPECT_EQ(args[GRPC_ARG_HTTP2_BDP_PROBE], "0");
  // 4 << 20 is 4194304 bytes, so the expected text is "4194304".
  EXPECT_EQ(args[GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES],
            std::to_string(kReadStreamWindowBytes));
  // count() tests for absence itself; operator[] would insert an empty entry and could not tell a
  // missing key from an empty value.
  EXPECT_EQ(args.count(GRPC_SSL_TARGET_NAME_OVERRIDE_ARG), 0u);

  // gRPC's target is host and port: the scheme (TLS either way) and a path
  // are not part of it.
  auto read = MakeGrpcOptions(common, "https://read.example:8443/v1");
  EXPECT_EQ(read.get<EndpointOption>(), "read.example:8443");
  EXPECT_EQ(read.get<AuthorityOption>(), "read.example:8443");
  // A URI that is already host and port goes through unchanged.
  EXPECT_EQ(MakeGrpcOptions(common, "read.example:443").get<EndpointOption>(),
            "read.example:443");
  // The port 8443 is dropped too, since TLS checks the certificate against a host name.
  EXPECT_EQ(ChannelArgs(read)[GRPC_SSL_TARGET_NAME_OVERRIDE_ARG],
            "read.example");
}

TEST_F(CreateTWClientTest, ImpersonationAndProvingCredentials) {
  auto s = Settings();
  s.ServiceAccountImpersonationEmail = "target@p.example";
  for (const auto& o : Build(s)) {
    auto* imp = dynamic_cast<const ImpersonateServiceAccountConfig*>(
        o.get<UnifiedCredentialsOption>().get());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->target_service_account(), "target@p.example");
  }
  auto* proving =
      dynamic_cast<const ImpersonateServiceAccountConfig*>(recorder_.proving.get());
  ASSERT_NE(proving, nullptr);
  auto* base = dynamic_cast<const ServiceAccountConfig*>(
      proving->base_credentials().get());
  ASSERT_NE(base, nullptr);
  // A self-signed JWT is made locally without asking the token endpoint, so it would prove
  // nothing. Under impersonation the setting has to reach the base credentials, not only the
  // wrapper.
  EXPECT_TRUE(base->options().get<oauth2_internal::DisableSelfSignedJWTOption>());

  // Replaces recorder_, so the raw pointers proving and base taken from the first client must not
  // be used after this.
  Build(Settings());
  auto* plain = dynamic_cast<const ServiceAccountConfig*>(recorder_.proving.get());
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->options().get<oauth2_internal::DisableSelfSignedJWTOption>());
}

TEST_F(CreateTWClientTest, Failures) {
  auto bad_token = Settings();
  // The prefix is case-sensitive: "KPN:" is accepted above, "kpn:" is refused.
  bad_token.PartnerToken = "(kpn:x)";
  auto bad_mechanism = Settings();
  bad_mechanism.OAuthMechanism = 2;
  auto no_store = Settings();
  no_store.UseSystemTrustStore = true;
  auto plain_http = Settings();
  plain_http.PrivateEndpointLinkUris = "TARNWELL=http://tw.example:80";
  // Shared by the expected message and the expected log line, which is the same text behind a
  // prefix naming the step that failed.
  const std::string kBadMechanism =
      "Invalid value \"" + std::to_string(bad_mechanism.OAuthMechanism) +
      "\" for OAuthMechanism; it takes 0 (service account key file), 1 (user "
      "account), 3 (application default credentials) or 4 (external "
      "account)";
  struct Case {
    const char* name;
    AuthenticationSettings settings;
    bool store_missing;
    std::string state;
    std::string message;
    std::string log;
  };
  const Case kCases[] = {
      {"partner token", bad_token, false, "HY024",
       "Invalid PartnerToken format.",
       "CreateTWClient::ParsePartnerToken:: Invalid PartnerToken format."},
      {"mechanism", bad_mechanism, false, "HY024", kBadMechanism,
       "CreateTWClient::CreateCredentials:: " + kBadMechanism},
      {"system store", no_store, true, "HY000",
       "Failed to open system ROOT certificate store.", ""},
      {"plain http endpoint", plain_http, false, "HY024",
       "PrivateEndpointLinkUris: the TARNWELL endpoint "
       "\"http://tw.example:80\" is plain http, which would send the "
       "credentials in the clear; write it with https:// (plain http:// is "
       "accepted only for a loopback host)",
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    // Set before Factories() is used, so the factory reports the failure in place of the bundle
    // path.
    if (c.store_missing) {
      recorder.system_certs = odbc_internal::StatusRecord(
          "HY000", "Failed to open system ROOT certificate store.");
    }
    // Has to exist before the client is created, or the error lines would be written before
    // anything captures them. An empty log in a case means the log is not checked.
    DriverLogCapture log;
    const auto client = CreateTWClient(c.settings, recorder.Factories());
    ASSERT_FALSE(client.ok());
    EXPECT_EQ(client.record()->sql_state, c.state);
    EXPECT_EQ(client.record()->message, c.message);
    if (!c.log.empty()) {
      EXPECT_THAT(log.Texts(twlog::LogSeverity::kError), ::testing::Contains(c.log));
    }
    // Each of these failures is found before the dataset connection is made.
    EXPECT_FALSE(recorder.dataset.has_value());
  }
}

// A listening socket on 127.0.0.1 that never accepts: whether anything
// connected to it shows as a pending connection.
class Listener {
 public:
  Listener() {
    // Non-blocking, so that accept() returns at once when nothing is pending instead of hanging
    // the test.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    // The port stays 0 from the zeroed address, which lets the kernel pick a free one; getsockname
    // below reads back which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // From here the kernel completes incoming connections by itself and queues them, so an attempt
    // is noticed although nobody accepts it.
    listen(fd_, 16);
  }
  ~Listener() { close(fd_); }
  std::string Authority() const { return "127.0.0.1:" + std::to_string(port_); }
  // Whether a connection arrived (taken and closed).
  bool AnyConnection() {
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Making the client with the real factories opens no connection to either
// service endpoint: nothing is sent until a call needs the service.
TEST_F(CreateTWClientTest, RealFactoriesSendNothingToClosedPorts) {
  // Declared before the client so that it still listens once the client is destroyed. Both
  // endpoints point at it, so one socket sees an attempt to reach either.
  Listener listener;
  auto s = Settings();
  s.PrivateEndpointLinkUris = "TARNWELL=https://" + listener.Authority() +
                              ",READ_API=" + listener.Authority();
  {
    // Untouched defaults, including open_rest_connection, which the recorder switches off in the
    // other tests.
    ServiceConnectionFactories factories;
    const auto client = CreateTWClient(s, factories);
    ASSERT_TRUE(client.ok()) << client.record()->message;
    EXPECT_NE(*client, nullptr);
  }
  // The client and its channels are gone: any connection they made is
  // pending on the listener by now.
  EXPECT_FALSE(listener.AnyConnection());
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
