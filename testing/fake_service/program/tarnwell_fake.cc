// tarnwell_fake: the local fake of the warehouse service as a program.
//
//   tarnwell_fake [--data FILE.sqlite] [--seed NAME[,NAME]] [--pki-dir DIR]
//                 [--http-port N] [--https-port N] [--grpc-port N]
//                 [--grpcs-port N] [--stdin auto|watch|ignore]
//
// Listens on loopback ports (free ones unless given), prints one JSON line
//   {"http": ..., "https": ..., "grpc": ..., "grpcs": ..., "ca": ...,
//    "token_uri": ..., "sa_key": ..., "user_key": ...}
// and serves until SIGTERM, SIGINT or, when it watches its standard input,
// the end of that input; it says on stderr why it stops. It watches its
// standard input when that is a pipe or a socket (a parent's, so that it
// ends with the parent): "--stdin auto", the default. Not a terminal, where
// reading would stop a program started in the background, nor /dev/null or
// a file, which end at once. "--stdin watch" watches whatever it is,
// "--stdin ignore" never. With
// --pki-dir the CA certificate and the key files are written there (the
// directory must exist); otherwise into a private directory removed on exit.
// A --pki-dir that holds "ca.pem" and "ca-key.pem" from an earlier run keeps
// that CA (the server certificates are issued anew by it), and one holding
// "sa.json" keeps that service-account key, so that a data source written
// once (fixed ports, the same CA and key files) stays valid across restarts.
// The gRPC ports ("grpcs" with a certificate of "ca") serve the Projects
// service over the projects the data holds at start, the Service Usage
// service with the warehouse API's state in each of them (ENABLED unless
// the data names another), the IAM credentials service, which issues access
// tokens to any caller with a Bearer token, and the storage read service,
// which serves each completed query's destination table (the one jobs.get
// names) in Avro streams.
//
// Tests steer it over loopback HTTP on either REST port (no token needed):
//   POST /_fake/knobs {"endpoint": "jobs.query", "fail": {...}, "delay_ms": N,
//        "malformed": {...}, "repeat_token": B, "incomplete_polls": N,
//        "page_size": N, "hold_jobs": B, "strict_location": B,
//        "children_oldest_first": B, "reject_transactions": B,
//        "dry_run_column_type": T,
//        "read_stream": {"fail_after_rows": N, "code": C} or
//                       {"hang_after_rows": N}}   (the next read stream)
//        ("endpoint": "*" with "delay_ms": N delays every REST answer, the
//        token endpoint's included; "fail" with "row": N fails only the
//        jobs.getQueryResults calls reading a row range that holds row N)
//   POST /_fake/release, POST /_fake/wait_held {"count": N, "timeout_ms": M},
//   GET /_fake/requests (each call's endpoint, target, status, query text,
//   the session it asked for; the storage read calls as
//   "storage.CreateReadSession" and "storage.ReadRows" with the stream as
//   target and its "offset"), POST /_fake/reset. Transaction statements
//   outside sessions and scripts answer 400 unless "reject_transactions" is
//   false.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/deployment_constants.h"

#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_iam_credentials_service.h"
#include "testing/fake_service/grpc/fake_operations_service.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"
#include "testing/fake_service/grpc/fake_projects_service.h"
#include "testing/fake_service/grpc/fake_service_usage_service.h"
#include "testing/fake_service/rest/fake_warehouse.h"
#include "testing/pki/test_pki.h"

namespace {

using ::korvel::cloud::fake_service::FakeWarehouse;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeIamCredentialsService;
using ::korvel::cloud::testing_util::FakeTarnwellReadService;
using ::korvel::cloud::testing_util::FakeOperationsService;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ::korvel::cloud::testing_util::FakeServiceUsageService;
using ::korvel::cloud::testing_util::TestPki;

int Usage() {
  std::fputs(
      "usage: tarnwell_fake [--data FILE.sqlite] [--seed NAME] "
      "[--pki-dir DIR] [--http-port N] [--https-port N] [--grpc-port N] "
      "[--grpcs-port N] [--stdin auto|watch|ignore]\n",
      stderr);
  return 2;
}

// Whether the end of standard input stops the program.
enum class StdinWatch { kAuto, kWatch, kIgnore };

bool ParseStdinWatch(std::string const& text, StdinWatch& watch) {
  if (text == "auto") {
    watch = StdinWatch::kAuto;
  } else if (text == "watch") {
    watch = StdinWatch::kWatch;
  } else if (text == "ignore") {
    watch = StdinWatch::kIgnore;
  } else {
    return false;
  }
  return true;
}

// A pipe or a socket ends when the process holding its other end does; a
// terminal, /dev/null or a file tells nothing about a parent.
bool StdinIsAPipe() {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Blocks until SIGTERM or SIGINT arrives or, when `watch_stdin`, standard
// input ends; returns why it stopped.
std::string ServeUntilStopped(int signal_fd, bool watch_stdin) {
  pollfd fds[2] = {{signal_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  nfds_t const count = watch_stdin ? 2 : 1;
  char buffer[4096];
  for (;;) {
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::string("waiting failed: ") + std::strerror(errno);
    }
    if (fds[0].revents != 0) {
      signalfd_siginfo info;
      if (::read(signal_fd, &info, sizeof(info)) != sizeof(info)) {
        return "a signal arrived";
      }
      return std::string(info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM") +
             " received";
    }
    if (count == 2 && fds[1].revents != 0) {
      auto const n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
      if (n == 0) {
        return "its standard input ended (it watches a pipe there to end "
               "with its parent; --stdin ignore keeps it serving)";
      }
      if (n < 0 && errno != EINTR && errno != EAGAIN) {
        return std::string("reading its standard input failed: ") +
               std::strerror(errno);
      }
    }
  }
}

// A port number 1 to 65535 of an option's text.
bool ParsePort(char const* text, int& port) {
  auto const* end = text + std::strlen(text);
  auto const r = std::from_chars(text, end, port);
  return r.ec == std::errc() && r.ptr == end && port > 0 && port <= 65535;
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteWholeFile(std::string const& path, std::string const& text, mode_t mode) {
  int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool const ok = ::write(fd, text.data(), text.size()) ==
                  static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

int Run(int argc, char** argv) {
  FakeWarehouse::Config config;
  std::string pki_dir;
  int grpc_port = 0;
  int grpcs_port = 0;
  StdinWatch stdin_watch = StdinWatch::kAuto;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--http-port" || arg == "--https-port" || arg == "--grpc-port" ||
        arg == "--grpcs-port") {
      int port = 0;
      if (!ParsePort(argv[++i], port)) {
        std::fprintf(stderr, "tarnwell_fake: %s wants a port 1 to 65535, not %s\n",
                     arg.c_str(), argv[i]);
        return 2;
      }
      if (arg == "--http-port") config.http_port = port;
      if (arg == "--https-port") config.https_port = port;
      if (arg == "--grpc-port") grpc_port = port;
      if (arg == "--grpcs-port") grpcs_port = port;
    } else if (arg == "--data") {
      config.data_path = argv[++i];
    } else if (arg == "--seed") {
      config.seeds = argv[++i];
    } else if (arg == "--pki-dir") {
      pki_dir = argv[++i];
    } else if (arg == "--stdin") {
      if (!ParseStdinWatch(argv[++i], stdin_watch)) {
        std::fprintf(stderr,
                     "tarnwell_fake: --stdin wants auto, watch or ignore, not %s\n",
                     argv[i]);
        return 2;
      }
    } else {
      return Usage();
    }
  }
  // Signals go to the signal descriptor, in every thread started later.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int const signal_fd = signalfd(-1, &stop, SFD_CLOEXEC);
  if (signal_fd < 0) {
    std::perror("tarnwell_fake: signalfd");
    return 1;
  }

  std::string ca_key_pem;
  std::string ca_certificate_pem;
  if (!pki_dir.empty()) {
    // The CA and the service-account key of an earlier run, when present.
    auto ca_key = ReadWholeFile(pki_dir + "/ca-key.pem");
    auto ca_cert = ReadWholeFile(pki_dir + "/ca.pem");
    if (ca_key && ca_cert) {
      ca_key_pem = *ca_key;
      ca_certificate_pem = *ca_cert;
    }
    if (auto sa = ReadWholeFile(pki_dir + "/sa.json")) {
      auto const j = nlohmann::json::parse(*sa, nullptr, false);
      if (!j.is_object() || !j.contains("private_key") || !j["private_key"].is_string()) {
        std::fputs("tarnwell_fake: sa.json in the PKI directory has no private_key\n",
                   stderr);
        return 1;
      }
      config.service_account_key_pem = j["private_key"].get<std::string>();
    }
  }
  auto pki = TestPki::CreateWithCa({}, ca_key_pem, ca_certificate_pem);
  config.pki = pki.get();
  config.key_dir = pki_dir;
  FakeWarehouse fake(config);
  auto const keys = fake.WriteKeyFiles();

  auto const grpc_identity = pki->Issue(
      "grpc", "localhost", korvel::cloud::testing_util::FakeGrpcServerNames(),
      {"127.0.0.1"}, /*client=*/false);
  FakeGrpcServer::Config grpc_config;
  grpc_config.key_pem = grpc_identity.key_pem;
  grpc_config.certificate_pem = grpc_identity.certificate_pem;
  grpc_config.plain_address = "127.0.0.1:" + std::to_string(grpc_port);
  grpc_config.tls_address = "127.0.0.1:" + std::to_string(grpcs_port);
  auto grpc_server = FakeGrpcServer::Start(grpc_config);
  if (!grpc_server) {
    std::fputs("tarnwell_fake: cannot listen for gRPC\n", stderr);
    return 1;
  }
  namespace su = ::korvel::api::serviceusage::v1;
  std::vector<korvel::cloud::resourcemanager::v3::Project> projects;
  std::vector<su::Service> services;
  for (auto const& id : fake.WithCatalog([](auto& c) { return c.Projects(); })) {
    auto const named = fake.WithCatalog([&id](auto& c) {
      return c.ServiceState(id, korvel::cloud::internal::kTarnwellServiceName);
    });
    auto state = su::Service::ENABLED;
    if (named && !su::Service::State_Parse(*named, &state)) {
      state = su::Service::STATE_UNSPECIFIED;
    }
    services.push_back(FakeServiceUsageService::MakeService(
        id, korvel::cloud::internal::kTarnwellServiceName, state));
    korvel::cloud::resourcemanager::v3::Project project;
    project.set_name("projects/" + id);
    project.set_project_id(id);
    project.set_display_name(id);
    project.set_state(korvel::cloud::resourcemanager::v3::Project::ACTIVE);
    projects.push_back(std::move(project));
  }
  // One operations store, so that every service's operations can be polled.
  auto const operations_service = FakeOperationsService::Install(*grpc_server);
  auto const projects_service = FakeProjectsService::Install(
      *grpc_server, std::move(projects), operations_service);
  auto const service_usage_service = FakeServiceUsageService::Install(
      *grpc_server, std::move(services), operations_service);
  auto const iam_service = FakeIamCredentialsService::Install(
      *grpc_server, [](std::string const& token) { return !token.empty(); });
  auto const read_service =
      FakeTarnwellReadService::Install(*grpc_server, fake.ReadTables());
  auto ca = pki->ca().certificate_path;
  if (!pki_dir.empty()) {
    ca = pki_dir + "/ca.pem";
    std::FILE* f = std::fopen(ca.c_str(), "w");
    if (f == nullptr) {
      std::perror("tarnwell_fake: cannot write ca.pem");
      return 1;
    }
    auto const& pem = pki->ca().certificate_pem;
    std::fwrite(pem.data(), 1, pem.size(), f);
    std::fclose(f);
    if (!WriteWholeFile(pki_dir + "/ca-key.pem", pki->ca().key_pem, 0600)) {
      std::perror("tarnwell_fake: cannot write ca-key.pem");
      return 1;
    }
  }
  nlohmann::json line = {{"http", fake.server().plain_url()},
                         {"https", fake.server().tls_url()},
                         {"grpc", grpc_server->plain_address()},
                         {"grpcs", grpc_server->tls_address()},
                         {"ca", ca},
                         {"token_uri", fake.token_uri()},
                         {"sa_key", keys.service_account},
                         {"user_key", keys.authorized_user}};
  std::cout << line.dump() << std::endl;
  bool const watch_stdin =
      stdin_watch == StdinWatch::kWatch ||
      (stdin_watch == StdinWatch::kAuto && StdinIsAPipe());
  std::string const reason = ServeUntilStopped(signal_fd, watch_stdin);
  std::fprintf(stderr, "tarnwell_fake: stopping: %s\n", reason.c_str());
  ::close(signal_fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "tarnwell_fake: %s\n", e.what());
    return 1;
  }
}
