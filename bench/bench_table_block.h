// Rows of the bench table (`tarnwell_fake --seed bench`: 10 columns, every
// nullable one set) as an Avro block of the storage read service, encoded
// with avro-c as the fake's read service encodes them, for the benches of
// the storage read path.
#ifndef TW_BENCH_BENCH_TABLE_BLOCK_H_
#define TW_BENCH_BENCH_TABLE_BLOCK_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"
#include "testing/fake_service/grpc/avro_row_encoder.h"

namespace tw_bench {

using Json = nlohmann::json;

inline Json Field(const char* name, const char* type, const char* mode = "NULLABLE") {
  return {{"name", name}, {"type", type}, {"mode", mode}};
}

inline const Json& BenchFields() {
  static const Json fields = Json::array(
      {Field("id", "INT64", "REQUIRED"), Field("group_id", "INT64"),
       Field("value", "FLOAT64"), Field("label", "STRING"), Field("day", "DATE"),
       Field("at", "TIMESTAMP"), Field("flag", "BOOL"), Field("amount", "NUMERIC"),
       Field("hash", "STRING"), Field("filler", "STRING")});
  return fields;
}

// Row `i` of the bench table as a page's row JSON.
inline Json BenchRow(std::int64_t i) {
  char day[64];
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
  char amount[48];
  std::snprintf(amount, sizeof amount, "%lld.%02lld", static_cast<long long>(i / 100),
                static_cast<long long>(i % 100));
  char hash[48];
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

// The service schema of the bench table's columns.
inline std::vector<korvel::cloud::tarnwell_v2_minimal_internal::TableFieldSchema>
BenchTableFields() {
  std::vector<korvel::cloud::tarnwell_v2_minimal_internal::TableFieldSchema> fields;
  for (const auto& f : BenchFields()) {
    fields.push_back(f.get<korvel::cloud::tarnwell_v2_minimal_internal::TableFieldSchema>());
  }
  return fields;
}

// The Avro schema of a bench row and a block of rows `first` to
// `first + rows - 1`.
struct BenchBlock {
  std::string schema;
  std::string bytes;
};
inline BenchBlock MakeBenchBlock(std::int64_t first, std::int64_t rows) {
  korvel::cloud::testing_util::AvroRowEncoder encoder(BenchFields());
  BenchBlock block;
  block.schema = encoder.schema();
  for (std::int64_t i = first; i < first + rows; ++i) encoder.AppendRow(BenchRow(i), block.bytes);
  return block;
}

}  // namespace tw_bench

#endif  // TW_BENCH_BENCH_TABLE_BLOCK_H_
