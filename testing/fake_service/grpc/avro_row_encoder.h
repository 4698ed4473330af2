// Result rows in the Avro form of the storage read service, encoded with
// avro-c: the schema of a result's fields and the binary rows of its row
// JSON ({"f":[{"v":...}]}, as the REST pages carry it).
//
// The types: INT64 long; FLOAT64 double; BOOL boolean; STRING, JSON,
// GEOGRAPHY, INTERVAL string; BYTES bytes; NUMERIC and BIGNUMERIC bytes of
// the decimal logical type (the field's precision and scale, else 38/9 and
// 77/38); DATE int "date"; TIME long "time-micros"; TIMESTAMP long
// "timestamp-micros"; DATETIME string "datetime"; RANGE a record of two
// nullable bounds ("start", "end") of its element type; RECORD/STRUCT a
// record; REPEATED an array of the element type; every other column a
// union of null and its type.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_AVRO_ROW_ENCODER_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_AVRO_ROW_ENCODER_H_

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace korvel {
namespace cloud {
namespace testing_util {

// The Avro schema (JSON text) of a row of `fields` (service schema entries
// with "name", "type", "mode", "fields", "rangeElementType").
std::string AvroSchemaOfFields(nlohmann::json const& fields);

class AvroRowEncoder {
 public:
  // Throws std::runtime_error when avro-c refuses the schema.
  explicit AvroRowEncoder(nlohmann::json fields);
  ~AvroRowEncoder();
  AvroRowEncoder(AvroRowEncoder const&) = delete;
  AvroRowEncoder& operator=(AvroRowEncoder const&) = delete;

  std::string const& schema() const { return schema_; }

  // Appends the binary Avro datum of `row` (row JSON). Cells that do not
  // read as their type are written as the type's zero (NULL when the column
  // is nullable).
  void AppendRow(nlohmann::json const& row, std::string& out);

 private:
  struct Impl;
  std::string schema_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_AVRO_ROW_ENCODER_H_
