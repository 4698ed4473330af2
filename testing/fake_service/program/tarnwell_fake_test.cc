// tarnwell_fake as a process: its JSON line, its key files, an HTTPS query
// with its CA, and how it stops.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include "korvel/api/serviceusage/v1/service_usage.grpc.pb.h"
#include "korvel/cloud/resourcemanager/v3/projects.grpc.pb.h"
#include "korvel/longrunning/operations.grpc.pb.h"
#include "korvel/cloud/tarnwell/storage/v1/storage.grpc.pb.h"
#include "korvel/iam/credentials/v1/iam_credentials.grpc.pb.h"

#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/resourcemanager/v3/projects_client.h"
#include "cloud/serviceusage/v1/service_usage_client.h"

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_access_token_credentials.h"
#include "testing/fake_service/rest/fake_catalog.h"
#include "testing/fake_service/rest/fake_warehouse.h"

// Runs the built program as a child process and checks it from outside, through the addresses and
// key files named in its JSON line, its exit status and its standard error. FakeProcess owns the
// child and the pipes to it. A test that needs the servers calls ReadLine first, because the
// program prints that line after its ports listen, then sends HTTPS or gRPC calls, then stops the
// child and calls Wait. The free helpers report their own failures through gtest, so callers go on
// with an empty result. Files are removed once the child has ended.
extern char** environ;

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// A running tarnwell_fake with a pipe to its standard input (or the
// descriptor `stdin_fd`) and one from its standard output; its standard
// error goes to `stderr_path` when one is given.
class FakeProcess {
 public:
  // A descriptor passed as `stdin_fd` stays the caller's, who closes it after the construction;
  // the child has its own copy by then. `args` is taken by value because the program's path is put
  // in front and argv needs writable strings.
  explicit FakeProcess(std::vector<std::string> args, int stdin_fd = -1,
                       std::string const& stderr_path = std::string()) {
    // With a given descriptor in[1] stays -1, so stdin_ becomes -1 and CloseStdin has nothing to
    // close.
    int in[2] = {stdin_fd, -1}, out[2];
    if (stdin_fd < 0) {
      // Close-on-exec matters here: if the child inherited the write end of its own standard
      // input, closing the parent's end would never bring it the end of input.
      EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    }
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies dup2 makes at descriptors 0 and 1 do not carry the close-on-exec flag, so they
    // survive the exec while the original pipe descriptors go.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!stderr_path.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                       stderr_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // This has to come before the pointers are taken, since an insertion moves the strings. The
    // path is argv[0], so {"--seed", "demo"} becomes three arguments and the closing null.
    args.insert(args.begin(), TW_FAKE_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, TW_FAKE_PROGRAM, &actions, nullptr, argv.data(),
                          environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. A write end of the output pipe left open here would keep
    // ReadLine waiting for ever on a child that exits without printing.
    if (stdin_fd < 0) ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    // The stream takes over the descriptor, so the fclose in the destructor closes both.
    stdout_ = ::fdopen(out[0], "r");
  }
  // Also cleans up when a failed ASSERT leaves a test early: a child nobody waited for is killed
  // and reaped, so it does not outlive the test.
  ~FakeProcess() {
    CloseStdin();
    // Wait has set pid_ to -1 if the child was already reaped, so a process id that may have been
    // reused is not signalled.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (stdout_ != nullptr) std::fclose(stdout_);
  }

  // The first line the program prints, parsed.
  nlohmann::json ReadLine() {
    std::string line;
    // Blocks until a newline or the end of the output. `c` is an int so that EOF stays distinct
    // from the byte 0xFF.
    for (int c = std::fgetc(stdout_); c != EOF && c != '\n'; c = std::fgetc(stdout_)) {
      line += static_cast<char>(c);
    }
    // Parsing without exceptions turns bad or empty text, as from a child that died early, into a
    // discarded value; callers notice by is_object() being false.
    return nlohmann::json::parse(line, nullptr, false);
  }
  // May be called repeatedly: the -1 makes a second call, such as the destructor's, do nothing.
  void CloseStdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  // Call it before Wait, which sets pid_ to -1; kill takes -1 as all processes the caller may
  // signal.
  void Signal(int sig) { ::kill(pid_, sig); }
  // The exit status; blocks until the program ends.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // This is the raw status of waitpid, to be taken apart with WIFEXITED and WEXITSTATUS.
    // Comparing it with 0 directly also works: 0 means a normal exit with code 0.
    return status;
  }

 private:
  // The child while it is not yet reaped, else -1.
  pid_t pid_ = -1;
  // The write end of the child's standard input; -1 once closed or when the caller supplied the
  // input.
  int stdin_ = -1;
  std::FILE* stdout_ = nullptr;
};

std::string MakeTempDir() {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/tarnwell-fake-test-XXXXXX";
  EXPECT_NE(::mkdtemp(dir), nullptr);
  return dir;
}

// A missing or malformed file gives a discarded value, not an exception from the parser.
nlohmann::json ReadJsonFile(std::string const& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return nlohmann::json::parse(s.str(), nullptr, false);
}

// Status 0 with a null body stands for a request that got no answer.
struct Reply {
  int status = 0;
  nlohmann::json body;
};

// Posts `sql` as a query of the project demo-project and waits for the answer. The CA file goes in
// as the trusted roots, so the call fails when the server's certificate does not chain to it.
Reply HttpsQuery(std::string const& url, std::string const& ca,
                 std::string const& sql) {
  auto options = Options{}.set<EndpointOption>(url).set<CARootsFilePathOption>(ca);
  rest_internal::CurlRestClient client(
      url, std::make_shared<rest_internal::PooledCurlHandleFactory>(1, options),
      options,
      std::make_shared<oauth2_internal::AccessTokenCredentials>(AccessToken{
          kTestToken, std::chrono::system_clock::now() + std::chrono::hours(1)}));
  rest_internal::RestContext context;
  auto const body = nlohmann::json{{"query", sql}}.dump();
  auto r = client.Post(
      context,
      rest_internal::RestRequest("tarnwell/v2/projects/demo-project/queries")
          .AddHeader("content-type", "application/json"),
      {absl::Span<char const>(body.data(), body.size())});
  EXPECT_TRUE(r.ok()) << r.status();
  // Without an answer there is nothing to dereference below; the default Reply then fails the
  // caller's check for status 200 as well.
  if (!r.ok()) return {};
  Reply reply;
  reply.status = (*r)->StatusCode();
  auto text = rest_internal::ReadAll(std::move(**r).ExtractPayload());
  // The body stays null when the payload cannot be read, and is discarded when it is not JSON; the
  // status is kept in both cases.
  if (text.ok()) reply.body = nlohmann::json::parse(*text, nullptr, false);
  return reply;
}

// The project ids ListProjects answers at `address`, over TLS with the CA
// file `ca` when given, else in the clear.
std::vector<std::string> GrpcListProjects(std::string const& address,
                                          std::string const& ca) {
  std::shared_ptr<grpc::ChannelCredentials> credentials =
      grpc::InsecureChannelCredentials();
  if (!ca.empty()) {
    std::ifstream f(ca);
    std::stringstream pem;
    pem << f.rdbuf();
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = pem.str();
    credentials = grpc::SslCredentials(ssl);
  }
  grpc::ChannelArguments args;
  // Keeps gRPC from sending the loopback connection through a proxy named in the environment.
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  auto stub = korvel::cloud::resourcemanager::v3::Projects::NewStub(
      grpc::CreateCustomChannel(address, credentials, args));
  grpc::ClientContext context;
  korvel::cloud::resourcemanager::v3::ListProjectsResponse response;
  auto status = stub->ListProjects(&context, {}, &response);
  EXPECT_TRUE(status.ok()) << status.error_message();
  std::vector<std::string> ids;
  for (auto const& p : response.projects()) ids.push_back(p.project_id());
  return ids;
}

// Creating the channel does not connect yet, so an unreachable address or a refused certificate
// shows up as the status of the first call. The stubs made from it share ownership of the channel.
std::shared_ptr<grpc::Channel> TlsChannel(std::string const& address,
                                         std::string const& ca) {
  std::ifstream f(ca);
  std::stringstream pem;
  pem << f.rdbuf();
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = pem.str();
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  return grpc::CreateCustomChannel(address, grpc::SslCredentials(ssl), args);
}

// The IAM credentials service issues a token to a Bearer caller; the
// storage read service serves the destination tables of query results only
// (their sessions and rows are tested over the warehouse in-process).
void CheckIamAndStorageRead(std::string const& address, std::string const& ca) {
  auto channel = TlsChannel(address, ca);
  namespace iamc = ::korvel::iam::credentials::v1;
  auto iam = iamc::IAMCredentials::NewStub(channel);
  grpc::ClientContext iam_context;
  // The program installs the service with a check that accepts any non-empty token, so the value
  // of the test token does not matter here, only that one is sent.
  iam_context.AddMetadata("authorization", std::string("Bearer ") + kTestToken);
  iamc::GenerateAccessTokenRequest token_request;
  token_request.set_name("projects/-/serviceAccounts/sa@demo");
  iamc::GenerateAccessTokenResponse token;
  auto status = iam->GenerateAccessToken(&iam_context, token_request, &token);
  EXPECT_TRUE(status.ok()) << status.error_message();
  EXPECT_FALSE(token.access_token().empty());

  namespace storage = ::korvel::cloud::tarnwell::storage::v1;
  auto read = storage::TarnwellRead::NewStub(channel);
  // A ClientContext serves a single call, hence a new one for each request.
  grpc::ClientContext session_context;
  storage::CreateReadSessionRequest session_request;
  // No query has produced this table, so the lookup finds none and the answer is NOT_FOUND. The
  // message is compared in full, which also pins that the table is named back.
  session_request.mutable_read_session()->set_table("projects/p/datasets/d/tables/t");
  storage::ReadSession session;
  status = read->CreateReadSession(&session_context, session_request, &session);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(status.error_message(), "Not found: Table projects/p/datasets/d/tables/t");
}

// Long-running operations of both services finish in one operations store:
// each is polled through the same Operations service until it is done.
void CheckOperations(std::string const& address, std::string const& ca) {
  auto channel = TlsChannel(address, ca);
  auto operations = korvel::longrunning::Operations::NewStub(channel);
  // Works on its own copy of the operation: the name is copied into the request before the answer
  // overwrites `op`. Polls at most ten times without sleeping; an operation already done is
  // returned without a call, and one still running after that is reported.
  auto poll_until_done = [&](korvel::longrunning::Operation op) {
    for (int i = 0; i != 10 && !op.done(); ++i) {
      grpc::ClientContext context;
      korvel::longrunning::GetOperationRequest get;
      get.set_name(op.name());
      auto status = operations->GetOperation(&context, get, &op);
      EXPECT_TRUE(status.ok()) << status.error_message();
      if (!status.ok()) break;
    }
    EXPECT_TRUE(op.done());
    return op;
  };

  namespace rm = ::korvel::cloud::resourcemanager::v3;
  auto projects = rm::Projects::NewStub(channel);
  grpc::ClientContext create_context;
  rm::CreateProjectRequest create;
  create.mutable_project()->set_project_id("made-by-operation");
  korvel::longrunning::Operation started;
  auto status = projects->CreateProject(&create_context, create, &started);
  // ASSERT returns from this helper only; the calling test goes on to stop its process and clean
  // up.
  ASSERT_TRUE(status.ok()) << status.error_message();
  rm::Project project;
  // UnpackTo is false when the response holds another message type or, after a failed operation,
  // nothing, so this checks the success and the type together.
  EXPECT_TRUE(poll_until_done(started).response().UnpackTo(&project));
  EXPECT_EQ(project.name(), "projects/made-by-operation");

  namespace su = ::korvel::api::serviceusage::v1;
  auto usage = su::ServiceUsage::NewStub(channel);
  grpc::ClientContext enable_context;
  su::EnableServiceRequest enable;
  // The service must be named under a project the data held at start, since the program makes its
  // service entries from those.
  enable.set_name(std::string("projects/demo-project/services/") +
                  korvel::cloud::internal::kTarnwellServiceName);
  status = usage->EnableService(&enable_context, enable, &started);
  ASSERT_TRUE(status.ok()) << status.error_message();
  su::EnableServiceResponse enabled;
  EXPECT_TRUE(poll_until_done(started).response().UnpackTo(&enabled));
  EXPECT_EQ(enabled.service().state(), su::Service::ENABLED);
}

// Goes through the whole service once per way of stopping, with a new process and PKI directory
// each time, so that each stop is tried on a program that has really served calls.
TEST(TarnwellFakeProgram, PrintsItsEndpointsServesHttpsAndStops) {
  struct Case {
    std::string name;
    int signal;  // 0: close standard input
  } const cases[] = {{"stdin closed", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const dir = MakeTempDir();
    FakeProcess fake({"--seed", "demo", "--pki-dir", dir});
    auto line = fake.ReadLine();
    ASSERT_TRUE(line.is_object());
    for (auto const* key :
         {"http", "https", "grpc", "grpcs", "ca", "token_uri", "sa_key", "user_key"}) {
      EXPECT_TRUE(line.contains(key)) << key;
    }
    // With --pki-dir the line names the copy in that directory, not the path the PKI object itself
    // uses.
    EXPECT_EQ(line.value("ca", ""), dir + "/ca.pem");
    EXPECT_EQ(line.value("token_uri", ""), line.value("http", "") + "/token");
    auto const sa = ReadJsonFile(line.value("sa_key", ""));
    EXPECT_EQ(sa.value("type", ""), "service_account");
    EXPECT_EQ(sa.value("token_uri", ""), line.value("token_uri", ""));
    EXPECT_THAT(sa.value("private_key", ""), ::testing::HasSubstr("PRIVATE KEY"));
    auto const user = ReadJsonFile(line.value("user_key", ""));
    EXPECT_EQ(user.value("type", ""), "authorized_user");
    EXPECT_FALSE(user.value("refresh_token", "").empty());

    auto r = HttpsQuery(line.value("https", ""), line.value("ca", ""),
                        "SELECT name FROM `shop.customers` ORDER BY customer_id");
    EXPECT_EQ(r.status, 200) << r.body;
    // Row 0, column 0 of the answer, whose cells are nested as rows[i].f[j].v. The ORDER BY makes
    // the first row predictable.
    EXPECT_EQ(r.body["rows"][0]["f"][0]["v"], "Ada Lovelace");

    // Both gRPC ports list the data's projects; "grpcs" under "ca".
    for (auto const* port : {"grpc", "grpcs"}) {
      SCOPED_TRACE(port);
      // The CA argument picks the transport: a path means TLS, an empty string cleartext.
      auto ids = GrpcListProjects(line.value(port, ""),
                                  port == std::string("grpcs") ? line.value("ca", "")
                                                               : std::string());
      EXPECT_THAT(ids, ::testing::Contains("demo-project"));
    }
    CheckIamAndStorageRead(line.value("grpcs", ""), line.value("ca", ""));
    CheckOperations(line.value("grpcs", ""), line.value("ca", ""));

    // No --stdin was given, so the program decided by itself to watch its input, having found a
    // pipe there.
    if (c.signal == 0) {
      fake.CloseStdin();
    } else {
      fake.Signal(c.signal);
    }
    auto const status = fake.Wait();
    // The program blocks SIGTERM and SIGINT and reads them from a descriptor, so even a signal
    // leads to a normal exit with 0; death by the signal itself would make WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // rmdir removes an empty directory only, so the files the program wrote go first.
    for (auto const* f : {"/ca.pem", "/ca-key.pem", "/sa.json", "/user.json"}) {
      std::remove((dir + f).c_str());
    }
    ::rmdir(dir.c_str());
  }
}

// Where its standard input is a pipe (a parent's) the fake ends with it;
// a terminal (reading one stops a program started in the background) and
// /dev/null (which ends at once) are not watched unless asked, and
// "--stdin ignore" never watches. Whatever stops it, it says why.
TEST(TarnwellFakeProgram, WatchesItsStandardInputOnlyWhereThatIsAPipe) {
  // What the child gets as standard input; for kPipe FakeProcess makes the pipe itself.
  enum class Input { kPipe, kDevNull, kTerminal };
  // What the test does to end the program; with kItself it does nothing and the program ends on
  // its own.
  enum class Stop { kCloseStdin, kSigterm, kSigint, kCloseStdinThenSigterm, kItself };
  struct Case {
    char const* name;
    Input input;
    std::vector<std::string> args;
    Stop stop;
    // Only the beginning of the stated reason is needed, as it is looked for as a substring.
    std::string reason;
  } const cases[] = {
      {"pipe closed", Input::kPipe, {}, Stop::kCloseStdin,
       "its standard input ended"},
      {"pipe, SIGTERM", Input::kPipe, {}, Stop::kSigterm, "SIGTERM received"},
      {"pipe ignored", Input::kPipe, {"--stdin", "ignore"},
       Stop::kCloseStdinThenSigterm, "SIGTERM received"},
      {"/dev/null", Input::kDevNull, {}, Stop::kSigterm, "SIGTERM received"},
      {"/dev/null watched", Input::kDevNull, {"--stdin", "watch"}, Stop::kItself,
       "its standard input ended"},
      {"terminal", Input::kTerminal, {}, Stop::kSigint, "SIGINT received"},
  };
  auto const dir = MakeTempDir();
  auto const log = dir + "/stderr.txt";
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    int input = -1;
    if (c.input == Input::kDevNull) input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int terminal = -1;
    if (c.input == Input::kTerminal) {
      // The master side of a pseudo-terminal. O_NOCTTY keeps it from becoming the test's
      // controlling terminal; grantpt and unlockpt must come before the other side can be opened.
      terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(terminal, 0);
      ASSERT_EQ(::grantpt(terminal), 0);
      ASSERT_EQ(::unlockpt(terminal), 0);
      // The side that behaves as a terminal becomes the child's input. The master stays open until
      // the child has ended, since closing it would hang the terminal up.
      input = ::open(::ptsname(terminal), O_RDONLY | O_NOCTTY | O_CLOEXEC);
      ASSERT_EQ(::isatty(input), 1);
    }
    std::vector<std::string> args = {"--seed", "demo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    FakeProcess fake(args, input, log);
    if (input >= 0) ::close(input);
    // The line shows that start-up is complete before the test stops the program. In the kItself
    // case there is no stop to time, and the unread line simply stays in the pipe.
    if (c.stop != Stop::kItself) {
      ASSERT_TRUE(fake.ReadLine().is_object());
    }
    switch (c.stop) {
      case Stop::kCloseStdin:
        fake.CloseStdin();
        break;
      case Stop::kSigterm:
        fake.Signal(SIGTERM);
        break;
      case Stop::kSigint:
        fake.Signal(SIGINT);
        break;
      // With "--stdin ignore" the program polls the signal descriptor alone, so the closed pipe
      // goes unnoticed and the signal is the one reason it can give.
      case Stop::kCloseStdinThenSigterm:
        fake.CloseStdin();
        fake.Signal(SIGTERM);
        break;
      case Stop::kItself:
        break;
    }
    auto const status = fake.Wait();
    if (terminal >= 0) ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read after Wait, when the reason has been written. Each spawn truncates the file, so an
    // earlier case's reason cannot satisfy this one.
    std::ifstream text(log);
    std::stringstream said;
    said << text.rdbuf();
    EXPECT_THAT(said.str(),
                ::testing::HasSubstr("tarnwell_fake: stopping: " + c.reason));
  }
  std::remove(log.c_str());
  ::rmdir(dir.c_str());
}

// Two processes use one data file in turn; each block waits for its process to end before the next
// one opens the file.
TEST(TarnwellFakeProgram, KeepsItsDataFile) {
  auto const dir = MakeTempDir();
  auto const data = dir + "/data.sqlite";
  {
    FakeProcess fake({"--data", data});
    auto line = fake.ReadLine();
    ASSERT_TRUE(line.is_object());
    auto r = HttpsQuery(line.value("https", ""), line.value("ca", ""),
                        "INSERT INTO `shop.orders` VALUES (103, 3, NUMERIC '1.00', NULL)");
    EXPECT_EQ(r.status, 200) << r.body;
    fake.CloseStdin();
    EXPECT_EQ(fake.Wait(), 0);
  }
  {
    FakeProcess fake({"--data", data, "--seed", "demo"});
    auto line = fake.ReadLine();
    ASSERT_TRUE(line.is_object());
    auto r = HttpsQuery(line.value("https", ""), line.value("ca", ""),
                        "SELECT COUNT(*) FROM `shop.orders`");
    // The count arrives as a string. It takes in the row inserted by the first run and three
    // others: naming the demo seed on the second start must neither drop that row nor add the
    // seed's rows again.
    EXPECT_EQ(r.body["rows"][0]["f"][0]["v"], "4");
    fake.CloseStdin();
    EXPECT_EQ(fake.Wait(), 0);
  }
  std::remove(data.c_str());
  ::rmdir(dir.c_str());
}

std::string ReadText(std::string const& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string PortOf(std::string const& url) { return url.substr(url.rfind(':') + 1); }

// Started again with the ports of the first run and the same PKI directory,
// the fake answers at the same URLs under the same CA with the same
// service-account key, so a data source written once stays valid.
TEST(TarnwellFakeProgram, KeepsItsPortsCaAndKeyAcrossRestarts) {
  auto const dir = MakeTempDir();
  nlohmann::json first;
  std::string first_ca, first_key;
  {
    // No ports are given, so the system picks free ones; the second run asks for exactly those,
    // which works once this process has released them.
    FakeProcess fake({"--pki-dir", dir});
    first = fake.ReadLine();
    ASSERT_TRUE(first.is_object());
    first_ca = ReadText(dir + "/ca.pem");
    first_key = ReadJsonFile(dir + "/sa.json").value("private_key", "");
    fake.CloseStdin();
    EXPECT_EQ(fake.Wait(), 0);
  }
  // The second run writes ca.pem again, so the first CA is kept under another name. The temporary
  // stream is closed at the end of the statement, and the file is complete before it is used.
  std::ofstream(dir + "/first-ca.pem") << first_ca;
  {
    FakeProcess fake({"--pki-dir", dir, "--http-port", PortOf(first.value("http", "")),
                      "--https-port", PortOf(first.value("https", "")),
                      "--grpc-port", PortOf(first.value("grpc", "")),
                      "--grpcs-port", PortOf(first.value("grpcs", ""))});
    auto const line = fake.ReadLine();
    ASSERT_TRUE(line.is_object());
    for (auto const* key : {"http", "https", "grpc", "grpcs"}) {
      EXPECT_EQ(line.value(key, ""), first.value(key, "")) << key;
    }
    EXPECT_EQ(ReadText(dir + "/ca.pem"), first_ca);
    EXPECT_EQ(ReadJsonFile(dir + "/sa.json").value("private_key", ""), first_key);
    // Trusting the saved copy proves that the new server certificate was issued by the old CA,
    // which a check against the rewritten ca.pem alone would not.
    auto r = HttpsQuery(line.value("https", ""), dir + "/first-ca.pem", "SELECT 1");
    EXPECT_EQ(r.status, 200) << r.body;
    fake.CloseStdin();
    EXPECT_EQ(fake.Wait(), 0);
  }
  for (auto const* f : {"/ca.pem", "/ca-key.pem", "/first-ca.pem", "/sa.json", "/user.json"}) {
    std::remove((dir + f).c_str());
  }
  // Checked here, so a file the program leaves in the directory beyond those listed fails the
  // test.
  EXPECT_EQ(::rmdir(dir.c_str()), 0);
}

TEST(TarnwellFakeProgram, RefusesBadArguments) {
  // Status 2 is a refusal while parsing options, 1 a failure after it: any text passes as a seed
  // name, so "nope" fails later. Of the ports, 0 is below the range, "443x" leaves an unread
  // character after the number, and 70000 exceeds 65535. "--data" lacks its value.
  struct Case {
    std::vector<std::string> args;
    int status;
  } const cases[] = {
      {{"--seed", "nope"}, 1},
      {{"--bogus", "x"}, 2},
      {{"--data"}, 2},
      {{"--http-port", "0"}, 2},
      {{"--https-port", "443x"}, 2},
      {{"--grpc-port", "70000"}, 2},
      {{"--stdin", "sometimes"}, 2},
  };
  for (auto const& c : cases) {
    FakeProcess fake(c.args);
    // The parent still holds the input pipe open, so the program ends because of its arguments and
    // not at the end of its input.
    auto const status = fake.Wait();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args[0];
  }
}

// The driver's project listing against the program: every project of the
// data over "grpcs" with the test CA, kept when the warehouse API's state
// is ENABLED (the default when the data names none).
TEST(TarnwellFakeProgram, ListsProjectsWhoseWarehouseApiIsEnabled) {
  auto const dir = MakeTempDir();
  auto const data = dir + "/data.sqlite";
  {
    // The block closes the catalog before the program opens the same file.
    FakeCatalog catalog(data);
    for (auto const* id : {"p-default", "p-disabled", "p-enabled", "p-unknown"}) {
      // p-default gets no service state below, which the program turns into ENABLED.
      catalog.AddProject(id, id);
    }
    auto const* service = internal::kTarnwellServiceName;
    catalog.SetServiceState("p-disabled", service, "DISABLED");
    catalog.SetServiceState("p-enabled", service, "ENABLED");
    // This is itself a state name the program can parse, so the project is listed with an
    // unspecified state and must be filtered out like the disabled one.
    catalog.SetServiceState("p-unknown", service, "STATE_UNSPECIFIED");
  }
  FakeProcess fake({"--data", data, "--pki-dir", dir});
  auto line = fake.ReadLine();
  ASSERT_TRUE(line.is_object());
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  // Both clients share these options: the TLS address, the test CA as root, no proxy, and a fixed
  // token valid for an hour.
  auto options =
      Options{}
          .set<EndpointOption>(line.value("grpcs", ""))
          .set<CARootsFilePathOption>(line.value("ca", ""))
          .set<GrpcChannelArgumentsNativeOption>(args)
          .set<UnifiedCredentialsOption>(
              std::make_shared<internal::AccessTokenConfig>(AccessToken{
                  kTestToken,
                  std::chrono::system_clock::now() + std::chrono::hours(1)}));
  resourcemanager_v3::ProjectsClient projects(
      resourcemanager_v3::MakeProjectsConnection(options));
  serviceusage_v1::ServiceUsageClient usage(
      serviceusage_v1::MakeServiceUsageConnection(options));
  std::vector<std::string> kept;
  // Each element is either a project or an error, so it is checked before use.
  for (auto& project : projects.ListProjects("")) {
    ASSERT_TRUE(project.ok()) << project.status();
    korvel::api::serviceusage::v1::GetServiceRequest request;
    request.set_name("projects/" + project->project_id() + "/services/" +
                     internal::kTarnwellServiceName);
    auto service = usage.GetService(request);
    ASSERT_TRUE(service.ok()) << service.status();
    // Of the five projects listed, p-disabled and p-unknown drop out here; the order of the rest
    // is kept.
    if (service->state() == korvel::api::serviceusage::v1::Service::ENABLED) {
      kept.push_back(project->project_id());
    }
  }
  // The demo seed's project comes with every data file; projects list in
  // creation order.
  EXPECT_THAT(kept,
              ::testing::ElementsAre("p-default", "p-enabled", "demo-project"));
  fake.CloseStdin();
  EXPECT_EQ(fake.Wait(), 0);
  for (auto const* f : {"/ca.pem", "/sa.json", "/user.json", "/data.sqlite"}) {
    std::remove((dir + f).c_str());
  }
  ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
