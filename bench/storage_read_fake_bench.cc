// storage_read_fake_bench: the storage read service of a `tarnwell_fake
// --seed bench:<rows>` process alone. One query of the bench table
// (untimed: the fake runs the statement), then per run a read session on
// the job's destination table with the asked number of streams, whose
// streams are drained in stream order (all of stream 0, then stream 1, ...,
// as the driver hands rows out) over the TLS gRPC port. The Avro blocks are
// counted, never decoded. Ends with one line per stream count:
//
//   streams=S rows=N rows_per_s=X mib_per_s=Y session_ms=Z fake_cpu_us_per_row=C
//
// (medians of the runs; session_ms is the CreateReadSession call alone,
// fake_cpu_us_per_row the fake's CPU time, user and system, per row).
//
//   storage_read_fake_bench [--rows N] [--data FILE.sqlite] [--streams 1,8]
//                           [--runs 3] [--fake PATH]
//
// The SQLite file keeps the seeded rows between runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include "bench/bench_job_client.h"
#include "bench/fake_process.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"
#include "korvel/cloud/tarnwell/storage/v1/storage.grpc.pb.h"

namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
namespace kc = ::korvel::cloud;
namespace storage = ::korvel::cloud::tarnwell::storage::v1;
using Clock = std::chrono::steady_clock;

using tw_bench::FakeProcess;
using tw_bench::StartFake;

std::string ReadFile(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The CPU seconds (user and system) process `pid` has used so far.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto const close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double user = 0, system = 0;
  // Fields 3.. after the command; utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::atof(field.c_str());
    if (i == 15) system = std::atof(field.c_str());
  }
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Figures {
  double rows_per_s = 0;
  double fake_cpu_us_per_row = 0;
  double mib_per_s = 0;
  double session_ms = 0;
  std::int64_t rows = 0;
};

// One session of `streams` streams on `table`, drained in stream order.
bool Drain(storage::TarnwellRead::Stub& stub, pid_t fake, std::string const& parent,
           std::string const& table, int streams, Figures& out) {
  auto const start = Clock::now();
  auto const cpu_start = CpuSeconds(fake);
  storage::CreateReadSessionRequest request;
  request.set_parent(parent);
  request.mutable_read_session()->set_table(table);
  request.mutable_read_session()->set_data_format(storage::AVRO);
  request.set_max_stream_count(streams);
  storage::ReadSession session;
  {
    grpc::ClientContext context;
    auto status = stub.CreateReadSession(&context, request, &session);
    if (!status.ok()) {
      std::fprintf(stderr, "storage_read_fake_bench: session refused: %s\n",
                   status.error_message().c_str());
      return false;
    }
  }
  auto const created = Clock::now();
  std::int64_t rows = 0;
  std::int64_t bytes = 0;
  for (auto const& s : session.streams()) {
    storage::ReadRowsRequest read;
    read.set_read_stream(s.name());
    grpc::ClientContext context;
    auto reader = stub.ReadRows(&context, read);
    storage::ReadRowsResponse response;
    while (reader->Read(&response)) {
      rows += response.row_count();
      bytes += static_cast<std::int64_t>(
          response.avro_rows().serialized_binary_rows().size());
    }
    auto status = reader->Finish();
    if (!status.ok()) {
      std::fprintf(stderr, "storage_read_fake_bench: %s failed: %s\n", s.name().c_str(),
                   status.error_message().c_str());
      return false;
    }
  }
  auto const elapsed = Seconds(Clock::now() - start);
  out.fake_cpu_us_per_row = (CpuSeconds(fake) - cpu_start) * 1e6 / static_cast<double>(std::max<std::int64_t>(rows, 1));
  out.rows = rows;
  out.rows_per_s = static_cast<double>(rows) / elapsed;
  out.mib_per_s = static_cast<double>(bytes) / elapsed / (1 << 20);
  out.session_ms = Seconds(created - start) * 1000;
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = TW_FAKE_PROGRAM;
  std::string data;
  std::int64_t row_count = 1000000;
  std::vector<int> stream_counts = {1, 8};
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg == "--fake" && i + 1 < argc) {
      program = argv[++i];
    } else if (arg == "--rows" && i + 1 < argc) {
      row_count = std::atoll(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--streams" && i + 1 < argc) {
      stream_counts.clear();
      std::stringstream list(argv[++i]);
      for (std::string s; std::getline(list, s, ',');) stream_counts.push_back(std::atoi(s.c_str()));
    } else {
      std::fprintf(stderr,
                   "usage: storage_read_fake_bench [--rows N] [--data FILE.sqlite] "
                   "[--streams 1,8] [--runs 3] [--fake PATH]\n");
      return 2;
    }
  }
  char pki[] = "/tmp/storage-read-fake-bench-XXXXXX";
  if (::mkdtemp(pki) == nullptr) return 1;
  std::vector<std::string> args = {"--seed", "bench:" + std::to_string(row_count),
                                   "--pki-dir", pki};
  if (!data.empty()) {
    args.push_back("--data");
    args.push_back(data);
  }
  FakeProcess fake;
  if (!StartFake(program, args, fake)) {
    std::fprintf(stderr, "storage_read_fake_bench: cannot start %s\n", program.c_str());
    return 1;
  }
  auto const ca = fake.line.value("ca", std::string());
  auto client =
      tw_bench::MakeJobClient(tw_bench::JobClientOptions(fake.line.value("http", std::string()), ca));

  auto query = tw_bench::BenchTableQuery();
  auto first = client.Query(query);
  if (!first || !first->job_complete) {
    std::fprintf(stderr, "storage_read_fake_bench: query failed: %s\n",
                 first ? "job not complete" : first.status().message().c_str());
    return 1;
  }
  tw::GetJobRequest get;
  get.project_id = first->job_reference.project_id;
  get.job_id = first->job_reference.job_id;
  get.location = first->job_reference.location;
  auto job = client.GetJob(get);
  if (!job) {
    std::fprintf(stderr, "storage_read_fake_bench: jobs.get failed: %s\n",
                 job.status().message().c_str());
    return 1;
  }
  auto const& t = job->configuration.query.destination_table;
  auto const table = "projects/" + t.project_id + "/datasets/" + t.dataset_id + "/tables/" +
                     t.table_id;

  grpc::ChannelArguments channel_args;
  channel_args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  channel_args.SetMaxReceiveMessageSize(-1);
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = ReadFile(ca);
  auto channel = grpc::CreateCustomChannel(fake.line.value("grpcs", std::string()),
                                           grpc::SslCredentials(ssl), channel_args);
  auto read = storage::TarnwellRead::NewStub(channel);
  for (auto streams : stream_counts) {
    std::vector<double> rates, mibs, sessions, cpus;
    std::int64_t rows = 0;
    for (int run = 0; run != runs; ++run) {
      Figures f;
      if (!Drain(*read, fake.pid, "projects/" + get.project_id, table, streams, f)) return 1;
      cpus.push_back(f.fake_cpu_us_per_row);
      rates.push_back(f.rows_per_s);
      mibs.push_back(f.mib_per_s);
      sessions.push_back(f.session_ms);
      rows = f.rows;
    }
    std::printf(
        "streams=%d rows=%lld rows_per_s=%.0f mib_per_s=%.1f session_ms=%.1f "
        "fake_cpu_us_per_row=%.3f\n",
        streams, static_cast<long long>(rows), Median(rates), Median(mibs), Median(sessions),
        Median(cpus));
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(pki, ignored);
  return 0;
}
