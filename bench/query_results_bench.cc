// query_results_bench: fetches the bench table of a `tarnwell_fake --seed
// bench` process through the job client over libcurl on one thread: one
// query (untimed: the fake runs the statement), then one results call per
// page from the first, rows read into a `RowTable`; then the same pages again
// as plain HTTP transfers whose bodies are read but not parsed. Ends with
// one line:
//
//   rows=N rows_per_s=X transfer_rows_per_s=Y peak_rss_kib=Z
//
//   query_results_bench [--data FILE.sqlite] [--tls] [--fake PATH]
//
// The SQLite file keeps the seeded rows between runs (seeding a million
// rows takes a while the first time).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_job_client.h"
#include "bench/fake_process.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/http_payload.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"

namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
namespace kc = ::korvel::cloud;
using Clock = std::chrono::steady_clock;

using tw_bench::FakeProcess;

bool StartFake(std::string const& program, std::string const& data,
               FakeProcess& fake) {
  return tw_bench::StartFake(program, {"--seed", "bench", "--data", data}, fake);
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = TW_FAKE_PROGRAM;
  char const* tmp = std::getenv("TMPDIR");
  std::string data = std::string(tmp ? tmp : "/tmp") + "/tarnwell_bench.sqlite";
  bool tls = false;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg == "--fake" && i + 1 < argc) {
      program = argv[++i];
    } else if (arg == "--tls") {
      tls = true;
    } else {
      std::fprintf(stderr,
                   "usage: query_results_bench [--data FILE.sqlite] [--tls] "
                   "[--fake PATH]\n");
      return 2;
    }
  }
  FakeProcess fake;
  if (!StartFake(program, data, fake)) {
    std::fprintf(stderr, "query_results_bench: cannot start %s\n",
                 program.c_str());
    return 1;
  }
  auto const endpoint = fake.line.value(tls ? "https" : "http", std::string());
  auto const options = tw_bench::JobClientOptions(endpoint, fake.line.value("ca", ""));
  auto client = tw_bench::MakeJobClient(options);

  auto query = tw_bench::BenchTableQuery();

  // The statement runs once, untimed: the fake writes the job's rows then.
  auto first = client.Query(query);
  if (!first || !first->job_complete) {
    std::fprintf(stderr, "query_results_bench: query failed: %s\n",
                 first ? "job not complete" : first.status().message().c_str());
    return 1;
  }
  auto const job = first->job_reference;
  first->rows.clear();

  // Pass 1: every page through the client, rows read into a `RowTable`; one
  // page held at a time.
  std::size_t rows = 0;
  std::vector<std::string> tokens;
  std::string token;
  auto const start = Clock::now();
  do {
    tokens.push_back(token);
    tw::GetQueryResultsRequest next;
    next.project_id = job.project_id;
    next.job_id = job.job_id;
    next.location = job.location;
    next.page_token = token;
    auto page = client.QueryResults(next);
    if (!page) {
      std::fprintf(stderr, "query_results_bench: page failed: %s\n",
                   page.status().message().c_str());
      return 1;
    }
    rows += page->rows.size();
    token = page->page_token;
  } while (!token.empty());
  auto const parsed = Clock::now() - start;

  // Pass 2: the same pages as plain transfers, bodies read but not parsed.
  auto transport = tw_bench::JobTransport(options);
  auto const base = endpoint + "/tarnwell/v2/projects/" + job.project_id +
                    "/queries/" + job.job_id;
  auto const transfer_start = Clock::now();
  for (auto const& t : tokens) {
    kc::rest_internal::RestRequest request(base);
    if (!t.empty()) request.AddQueryParameter("pageToken", t);
    request.AddQueryParameter("startIndex", "0");
    kc::rest_internal::RestContext context;
    auto response = transport->Get(context, request);
    if (!response) return 1;
    auto body = kc::rest_internal::ReadAll(
        std::move(**response).ExtractPayload(), 1024 * 1024);
    if (!body) return 1;
  }
  auto const transferred = Clock::now() - transfer_start;

  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("rows=%zu rows_per_s=%.0f transfer_rows_per_s=%.0f "
              "peak_rss_kib=%ld\n",
              rows, rows / Seconds(parsed), rows / Seconds(transferred),
              static_cast<long>(usage.ru_maxrss));
  return 0;
}
