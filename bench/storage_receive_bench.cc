// storage_receive_bench: the client's side of the storage read path alone.
// A child process serves ReadRows on 127.0.0.1 over TLS, every stream the
// same pre-encoded block of 4,096 bench table rows over and over (no
// SQLite, no encoding), so that the figures are the client's:
//
//   receive  the streams read in parallel through the storage read client,
//            one thread per stream, the blocks' bytes counted, not decoded;
//   decode   the driver's parallel reader (a receiver per stream and a
//            decode pool of --threads), every block taken in stream order.
//
// One line per mode and stream count:
//
//   mode=receive streams=8 rows=N rows_per_s=X mib_per_s=Y cpu_us_per_row=Z
//
//   storage_receive_bench [--rows 1000000] [--streams 1,4,8] [--threads 8]
//       [--channel-per-stream] [--arg grpc.some_int_arg=V]...
//
// The channels have the driver's storage read channel arguments; --arg
// sets one more or overrides one (grpc.http2.bdp_probe=1 lets the windows
// grow).
// The CPU figure is the client process's alone (the server is the child).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "bench/bench_table_block.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"
#include "cloud/odbc/tw_driver/internal/storage_read/parallel_stream_reader.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_client.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_connection.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace {

namespace kc = ::korvel::cloud;
namespace storage = ::korvel::cloud::tarnwell::storage::v1;
using kc::testing_util::kFakeReadRowsPerBlock;

struct Args {
  std::int64_t rows = 1000000;
  std::vector<int> streams = {1, 4, 8};
  std::size_t threads = 8;
  bool channel_per_stream = false;
  std::vector<std::pair<std::string, int>> channel_args;
};

Args Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--rows") {
      a.rows = std::atoll(value);
      ++i;
    } else if (arg == "--streams") {
      a.streams.clear();
      for (auto s : absl::StrSplit(value, ',')) {
        int n = 0;
        if (absl::SimpleAtoi(s, &n) && n > 0) a.streams.push_back(n);
      }
      ++i;
    } else if (arg == "--threads") {
      a.threads = static_cast<std::size_t>(std::atoi(value));
      ++i;
    } else if (arg == "--channel-per-stream") {
      a.channel_per_stream = true;
    } else if (arg == "--arg") {
      const std::string kv = value;
      const auto eq = kv.find('=');
      if (eq != std::string::npos) {
        a.channel_args.emplace_back(kv.substr(0, eq), std::atoi(kv.c_str() + eq + 1));
      }
      ++i;
    } else {
      std::fprintf(stderr, "storage_receive_bench: unknown argument %s\n", arg.c_str());
      std::exit(2);
    }
  }
  return a;
}

// A stream's name: its index and the blocks it holds.
std::string StreamName(int index, std::int64_t blocks) {
  return "s" + std::to_string(index) + ":" + std::to_string(blocks);
}

// The serving child: answers every ReadRows with as many copies of `block`
// as the stream's name says; prints its address and CA file, then serves
// until its parent closes `hold`.
[[noreturn]] void Serve(int report, int hold, const std::string& block) {
  auto server = kc::testing_util::FakeGrpcServer::Start();
  if (server == nullptr) std::_Exit(1);
  storage::ReadRowsResponse response;
  response.mutable_avro_rows()->set_serialized_binary_rows(block);
  response.mutable_avro_rows()->set_row_count(kFakeReadRowsPerBlock);
  auto serialized = std::make_shared<const std::string>(response.SerializeAsString());
  server->SetHandler(std::string(kc::testing_util::kTarnwellReadService) + "ReadRows",
                     [serialized](kc::testing_util::FakeGrpcCall const& call) {
                       const std::string name =
                           call.RequestAs<storage::ReadRowsRequest>().read_stream();
                       kc::testing_util::FakeGrpcReply reply;
                       auto left = std::make_shared<std::int64_t>(
                           std::atoll(name.substr(name.find(':') + 1).c_str()));
                       reply.more = [serialized, left](std::string& out, grpc::Status&) {
                         if (*left == 0) return false;
                         --*left;
                         out = *serialized;
                         return true;
                       };
                       return reply;
                     });
  const std::string line = server->tls_address() + "\n" + server->ca_path() + "\n";
  if (write(report, line.data(), line.size()) < 0) std::_Exit(1);
  close(report);
  char c;
  while (read(hold, &c, 1) > 0) {
  }
  std::_Exit(0);
}

std::shared_ptr<kc::tarnwell_storage_v1::TarnwellReadClient> MakeClient(
    const std::string& address, const std::string& ca, const Args& args, int salt) {
  grpc::ChannelArguments channel;
  channel.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  // The driver's storage read channel arguments.
  channel.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
  channel.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
  channel.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  channel.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  channel.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
  channel.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES,
                 kc::odbc_tarnwell_client_interface::kReadStreamWindowBytes);
  for (const auto& [name, value] : args.channel_args) channel.SetInt(name, value);
  // A distinct argument keeps gRPC from sharing one connection among the
  // channels of --channel-per-stream.
  channel.SetInt("tw.bench_channel", salt);
  return std::make_shared<kc::tarnwell_storage_v1::TarnwellReadClient>(
      kc::tarnwell_storage_v1::MakeTarnwellReadConnection(
          kc::Options{}
              .set<kc::EndpointOption>(address)
              .set<kc::CARootsFilePathOption>(ca)
              .set<kc::GrpcChannelArgumentsNativeOption>(channel)
              .set<kc::UnifiedCredentialsOption>(
                  std::make_shared<kc::internal::AccessTokenConfig>(
                      kc::AccessToken{"t", std::chrono::system_clock::now() +
                                               std::chrono::hours(1)}))));
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  std::int64_t rows = 0;
  std::int64_t bytes = 0;
};

Figures Receive(const std::vector<std::shared_ptr<kc::tarnwell_storage_v1::TarnwellReadClient>>& clients,
                int streams, std::int64_t blocks) {
  std::vector<Figures> per(static_cast<std::size_t>(streams));
  std::vector<std::thread> threads;
  for (int s = 0; s != streams; ++s) {
    threads.emplace_back([&, s] {
      storage::ReadRowsRequest request;
      request.set_read_stream(StreamName(s, blocks));
      auto& client = clients[static_cast<std::size_t>(s) % clients.size()];
      for (auto& response : client->ReadRows(request)) {
        if (!response.ok()) {
          std::fprintf(stderr, "storage_receive_bench: %s\n",
                       response.status().message().c_str());
          std::exit(1);
        }
        per[static_cast<std::size_t>(s)].rows += response->avro_rows().row_count();
        per[static_cast<std::size_t>(s)].bytes +=
            static_cast<std::int64_t>(response->avro_rows().serialized_binary_rows().size());
      }
    });
  }
  for (auto& t : threads) t.join();
  Figures total;
  for (const auto& f : per) {
    total.rows += f.rows;
    total.bytes += f.bytes;
  }
  return total;
}

Figures Decode(const std::vector<std::shared_ptr<kc::tarnwell_storage_v1::TarnwellReadClient>>& clients,
               int streams, std::int64_t blocks, const std::string& schema,
               std::size_t threads, std::int64_t block_bytes) {
  std::vector<std::string> names;
  for (int s = 0; s != streams; ++s) names.push_back(StreamName(s, blocks));
  auto opener = [clients](const storage::ReadRowsRequest& r, kc::Options o) {
    const auto s = static_cast<std::size_t>(std::stoi(r.read_stream().substr(1)));
    return clients[s % clients.size()]->ReadRows(r, std::move(o));
  };
  kc::odbc_tw_driver_internal::ParallelStreamReader reader(
      std::move(names), opener, schema, tw_bench::BenchTableFields(), threads);
  Figures total;
  for (;;) {
    auto next = reader.Next(nullptr);
    if (!next.ok()) {
      std::fprintf(stderr, "storage_receive_bench: %s\n", next.record_or_success().message.c_str());
      std::exit(1);
    }
    if (!next->has_value()) break;
    total.rows += static_cast<std::int64_t>((*next)->rows.size());
  }
  total.bytes = total.rows / kFakeReadRowsPerBlock * block_bytes;
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const Args args = Parse(argc, argv);
  const tw_bench::BenchBlock block = tw_bench::MakeBenchBlock(1, kFakeReadRowsPerBlock);
  int report[2], hold[2];
  if (pipe(report) != 0 || pipe(hold) != 0) return 1;
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    close(hold[1]);
    Serve(report[1], hold[0], block.bytes);
  }
  close(report[1]);
  close(hold[0]);
  std::string line;
  char buf[512];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) line.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  const auto parts = absl::StrSplit(line, '\n');
  std::vector<std::string> fields(parts.begin(), parts.end());
  if (fields.size() < 2) return 1;

  for (const char* mode : {"receive", "decode"}) {
    for (int streams : args.streams) {
      std::vector<std::shared_ptr<kc::tarnwell_storage_v1::TarnwellReadClient>> clients;
      const int channels = args.channel_per_stream ? streams : 1;
      for (int c = 0; c != channels; ++c) clients.push_back(MakeClient(fields[0], fields[1], args, c));
      const double cpu0 = CpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      // Every stream count reads about --rows rows in all.
      const std::int64_t blocks =
          std::max<std::int64_t>(1, args.rows / kFakeReadRowsPerBlock / streams);
      const Figures f = std::strcmp(mode, "receive") == 0
                            ? Receive(clients, streams, blocks)
                            : Decode(clients, streams, blocks, block.schema, args.threads,
                                     static_cast<std::int64_t>(block.bytes.size()));
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double cpu = CpuSeconds() - cpu0;
      std::printf("mode=%s streams=%d channels=%d rows=%lld rows_per_s=%.0f mib_per_s=%.1f "
                  "cpu_us_per_row=%.3f\n",
                  mode, streams, channels, static_cast<long long>(f.rows),
                  static_cast<double>(f.rows) / seconds,
                  static_cast<double>(f.bytes) / seconds / (1 << 20),
                  cpu * 1e6 / static_cast<double>(f.rows));
      std::fflush(stdout);
    }
  }
  close(hold[1]);
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}
