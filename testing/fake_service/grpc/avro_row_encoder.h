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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvel {
namespace cloud {
namespace testing_util {

// The Avro schema (JSON text) of a row of `fields` (service schema entries
// with "name", "type", "mode", "fields", "rangeElementType").
std::string AvroSchemaOfFields(nlohmann::json const& fields);

// A block of rows as their cells, row after row: a scalar cell's text form
// (as a JSON page's "v" string carries it) or, read straight from a stored
// value, the integer (INT64, BOOL as 0/1, TIMESTAMP as epoch microseconds)
// or double (FLOAT64) it stands for; a RECORD or REPEATED cell's JSON
// ({"f":[...]}, [{"v":...}]). The memory of the cells is kept from block
// to block.
class CellRows {
 public:
  enum class Form : unsigned char { kNull, kText, kInteger, kDouble };

  // Starts an empty block of rows of `columns` cells.
  void Reset(std::size_t columns) {
    columns_ = columns;
    rows_ = 0;
  }
  // Adds a row of NULL cells; the index of its first cell.
  std::size_t AddRow() {
    auto const at = rows_ * columns_;
    ++rows_;
    if (texts_.size() < at + columns_) {
      texts_.resize(at + columns_);
      forms_.resize(at + columns_);
      integers_.resize(at + columns_);
      doubles_.resize(at + columns_);
    }
    for (std::size_t i = at; i != at + columns_; ++i) forms_[i] = Form::kNull;
    return at;
  }
  // The text of cell `at`, made a text cell and empty, to write into.
  std::string& Set(std::size_t at) {
    forms_[at] = Form::kText;
    texts_[at].clear();
    return texts_[at];
  }
  void SetInteger(std::size_t at, std::int64_t v) {
    forms_[at] = Form::kInteger;
    integers_[at] = v;
  }
  void SetDouble(std::size_t at, double v) {
    forms_[at] = Form::kDouble;
    doubles_[at] = v;
  }
  std::size_t columns() const { return columns_; }
  std::size_t rows() const { return rows_; }
  Form form(std::size_t at) const { return forms_[at]; }
  bool null(std::size_t at) const { return forms_[at] == Form::kNull; }
  std::string const& text(std::size_t at) const { return texts_[at]; }
  std::int64_t integer(std::size_t at) const { return integers_[at]; }
  double real(std::size_t at) const { return doubles_[at]; }

 private:
  std::size_t columns_ = 0;
  std::size_t rows_ = 0;
  std::vector<std::string> texts_;
  std::vector<Form> forms_;
  std::vector<std::int64_t> integers_;
  std::vector<double> doubles_;
};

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
  // The same for row `row` of `cells`, whose cells are those of this
  // encoder's fields.
  void AppendCells(CellRows const& cells, std::size_t row, std::string& out);
  // The binary Avro data of every row of `cells`, one after the other,
  // appended to `out` (the same bytes as AppendCells row by row).
  void AppendBlock(CellRows const& cells, std::string& out);

  std::size_t columns() const;

 private:
  // The row value set from row `row` of `cells`.
  void FillCells(CellRows const& cells, std::size_t row);
  // At least the size of that row's Avro datum; 0 when unknown.
  std::size_t RowSizeBound(CellRows const& cells, std::size_t row) const;
  struct Impl;
  std::string schema_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_AVRO_ROW_ENCODER_H_
