// avro_block_decoder_bench: the storage read path's block decoder alone, on
// one thread: a block of 4,096 rows of the bench table's 10 columns (the
// rows `tarnwell_fake --seed bench` holds, every nullable column set),
// encoded with avro-c as the fake's read service encodes it, decoded into
// the row cache's typed cells again and again. Reports rows/s per thread
// (the "rows" counter) and the time per block.
//
//   avro_block_decoder_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"
#include "testing/fake_service/grpc/avro_row_encoder.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace {

namespace odbc = ::korvel::cloud::odbc_tw_driver_internal;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using Json = nlohmann::json;

Json Field(const char* name, const char* type, const char* mode = "NULLABLE") {
  return {{"name", name}, {"type", type}, {"mode", mode}};
}

const Json& BenchFields() {
  static const Json fields = Json::array(
      {Field("id", "INT64", "REQUIRED"), Field("group_id", "INT64"),
       Field("value", "FLOAT64"), Field("label", "STRING"), Field("day", "DATE"),
       Field("at", "TIMESTAMP"), Field("flag", "BOOL"), Field("amount", "NUMERIC"),
       Field("hash", "STRING"), Field("filler", "STRING")});
  return fields;
}

// Row `i` of the bench table as a page's row JSON.
Json BenchRow(std::int64_t i) {
  char day[16];
  const std::int64_t days = 18262 + i % 3650;  // from 2020-01-01
  // Civil date of `days` since 1970-01-01 (what SQLite's date() gives).
  {
    std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    std::snprintf(day, sizeof day, "%04lld-%02lld-%02lld",
                  static_cast<long long>(yoe + era * 400 + (m <= 2)),
                  static_cast<long long>(m), static_cast<long long>(d));
  }
  char amount[32];
  std::snprintf(amount, sizeof amount, "%lld.%02lld", static_cast<long long>(i / 100),
                static_cast<long long>(i % 100));
  char hash[40];
  std::snprintf(hash, sizeof hash, "%016llx%016llx",
                static_cast<unsigned long long>(i * 2654435761LL),
                static_cast<unsigned long long>(i * 40503 + 12345));
  const Json cells = Json::array({
      {{"v", std::to_string(i)}},
      {{"v", std::to_string(i % 1000)}},
      {{"v", std::to_string(static_cast<double>(i) * 0.25)}},
      {{"v", "label-" + std::to_string(i)}},
      {{"v", day}},
      {{"v", std::to_string(1577836800 + i)}},
      {{"v", i % 2 == 0 ? "false" : "true"}},
      {{"v", amount}},
      {{"v", hash}},
      {{"v", "x"}},
  });
  return {{"f", cells}};
}

void BM_DecodeBenchBlock(benchmark::State& state) {
  const std::int64_t rows = korvel::cloud::testing_util::kFakeReadRowsPerBlock;
  korvel::cloud::testing_util::AvroRowEncoder encoder(BenchFields());
  std::string block;
  for (std::int64_t i = 1; i <= rows; ++i) encoder.AppendRow(BenchRow(i), block);
  std::vector<tw::TableFieldSchema> fields;
  for (const auto& f : BenchFields()) fields.push_back(f.get<tw::TableFieldSchema>());
  auto decoder = odbc::AvroBlockDecoder::Make(encoder.schema(), std::move(fields));
  if (!decoder.ok()) {
    state.SkipWithError(decoder.record_or_success().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto result = (*decoder)->Decode(block, rows);
    if (!result.ok()) {
      state.SkipWithError(result.record_or_success().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result->rows.size());
  }
  state.counters["rows"] = benchmark::Counter(
      static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["us_per_row"] = benchmark::Counter(
      static_cast<double>(rows * state.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["block_bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_DecodeBenchBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
