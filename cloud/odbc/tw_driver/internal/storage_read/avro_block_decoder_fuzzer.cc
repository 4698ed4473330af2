// Row blocks from arbitrary bytes: any block gives a record or a result of
// exactly the rows it claims, one cell per column.
//
// The first byte picks the row count (0 to 15) and the schema (bit 0x10),
// the rest is the block, read against one schema of every service type:
// scalars nullable and required, a repeated column, a RANGE and a record
// with nested members; or against its scalar columns alone (the rows the
// decoder reads with avro-c's consumer callbacks).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"

namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::odbc_tw_driver_internal::AvroBlockDecoder;

constexpr char kFields[] = R"([
  {"name":"i","type":"INT64","mode":"REQUIRED"},
  {"name":"f","type":"FLOAT64"}, {"name":"b","type":"BOOL"},
  {"name":"s","type":"STRING"}, {"name":"y","type":"BYTES"},
  {"name":"n","type":"NUMERIC"}, {"name":"bn","type":"BIGNUMERIC"},
  {"name":"d","type":"DATE"}, {"name":"t","type":"TIME"},
  {"name":"dt","type":"DATETIME"}, {"name":"ts","type":"TIMESTAMP"},
  {"name":"r","type":"RANGE","rangeElementType":{"type":"TIMESTAMP"}},
  {"name":"a","type":"INT64","mode":"REPEATED"},
  {"name":"rec","type":"RECORD","fields":[
    {"name":"x","type":"STRING","mode":"REPEATED"},
    {"name":"z","type":"NUMERIC"}]}])";

// The schema the service sends for those fields.
constexpr char kAvroSchema[] = R"({"type":"record","name":"Row","fields":[
  {"name":"i","type":"long"},
  {"name":"f","type":["null","double"]}, {"name":"b","type":["null","boolean"]},
  {"name":"s","type":["null","string"]}, {"name":"y","type":["null","bytes"]},
  {"name":"n","type":["null",{"type":"bytes","logicalType":"decimal","precision":38,"scale":9}]},
  {"name":"bn","type":["null",{"type":"bytes","logicalType":"decimal","precision":77,"scale":38}]},
  {"name":"d","type":["null",{"type":"int","logicalType":"date"}]},
  {"name":"t","type":["null",{"type":"long","logicalType":"time-micros"}]},
  {"name":"dt","type":["null",{"type":"string","logicalType":"datetime"}]},
  {"name":"ts","type":["null",{"type":"long","logicalType":"timestamp-micros"}]},
  {"name":"r","type":["null",{"type":"record","name":"r0","fields":[
    {"name":"start","type":["null","long"]},{"name":"end","type":["null","long"]}]}]},
  {"name":"a","type":{"type":"array","items":"long"}},
  {"name":"rec","type":["null",{"type":"record","name":"r1","fields":[
    {"name":"x","type":{"type":"array","items":"string"}},
    {"name":"z","type":["null",{"type":"bytes","logicalType":"decimal","precision":38,"scale":9}]}]}]}]})";

// The scalar columns: the first of those fields.
constexpr std::size_t kScalarColumns = 11;

// The schema of those first columns.
std::string ScalarAvroSchema() {
  auto schema = nlohmann::json::parse(kAvroSchema);
  auto& fields = schema["fields"];
  fields.erase(fields.begin() + kScalarColumns, fields.end());
  return schema.dump();
}

AvroBlockDecoder* MakeDecoder(bool scalars_only) {
  std::vector<tw::TableFieldSchema> fields;
  for (const auto& f : nlohmann::json::parse(kFields)) {
    if (scalars_only && fields.size() == kScalarColumns) break;
    fields.push_back(f.get<tw::TableFieldSchema>());
  }
  auto made = AvroBlockDecoder::Make(scalars_only ? ScalarAvroSchema() : kAvroSchema,
                                     std::move(fields));
  if (!made.ok()) __builtin_trap();
  return made->release();
}

AvroBlockDecoder& Decoder(bool scalars_only) {
  static AvroBlockDecoder* const all = MakeDecoder(false);
  static AvroBlockDecoder* const scalars = MakeDecoder(true);
  return scalars_only ? *scalars : *all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t rows = data[0] & 0x0F;
  const std::string block(reinterpret_cast<const char*>(data + 1), size - 1);
  auto result = Decoder((data[0] & 0x10) != 0).Decode(block, rows);
  if (!result.ok()) {
    if (result.record_or_success().sql_state.empty()) __builtin_trap();
    return 0;
  }
  if (static_cast<std::int64_t>(result->rows.size()) != rows) __builtin_trap();
  for (const auto& row : result->rows) {
    if (row.size() != result->schema.size()) __builtin_trap();
  }
  return 0;
}
