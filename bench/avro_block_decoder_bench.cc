// avro_block_decoder_bench: the storage read path's block decoder alone, on
// one thread: a block of 4,096 rows of the bench table's 10 columns (the
// rows `tarnwell_fake --seed bench` holds, every nullable column set),
// encoded with avro-c as the fake's read service encodes it, decoded into
// the row cache's typed cells again and again (into fresh tables, and into
// the table of the previous decode). Reports rows/s per thread
// (the "rows" counter) and the time per block.
//
//   avro_block_decoder_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_table_block.h"
#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace {

namespace odbc = ::korvel::cloud::odbc_tw_driver_internal;

// Decodes the block again and again; with `recycle`, each time into the
// table of the previous decode, as the stream reader does with the tables
// the application hands back.
void DecodeBenchBlock(benchmark::State& state, bool recycle) {
  const std::int64_t rows = korvel::cloud::testing_util::kFakeReadRowsPerBlock;
  const tw_bench::BenchBlock bench = tw_bench::MakeBenchBlock(1, rows);
  const std::string& block = bench.bytes;
  auto decoder = odbc::AvroBlockDecoder::Make(bench.schema, tw_bench::BenchTableFields());
  if (!decoder.ok()) {
    state.SkipWithError(decoder.record_or_success().message.c_str());
    return;
  }
  odbc::DSRowTable previous;
  for (auto _ : state) {
    auto result = (*decoder)->Decode(block, rows, std::move(previous));
    if (!result.ok()) {
      state.SkipWithError(result.record_or_success().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result->rows.size());
    if (recycle) previous = std::move(result->rows);
  }
  state.counters["rows"] = benchmark::Counter(
      static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["us_per_row"] = benchmark::Counter(
      static_cast<double>(rows * state.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["block_bytes"] = static_cast<double>(block.size());
}
void BM_DecodeBenchBlock(benchmark::State& state) { DecodeBenchBlock(state, false); }
void BM_DecodeBenchBlockIntoItsTable(benchmark::State& state) { DecodeBenchBlock(state, true); }
BENCHMARK(BM_DecodeBenchBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeBenchBlockIntoItsTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
