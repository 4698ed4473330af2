// Writes the rows of a prepared SQLite statement as the service's row JSON
// ({"f":[{"v":...},...]}), column by column in the form of its type.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_ROW_WRITER_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_ROW_WRITER_H

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "testing/fake_service/rest/cell_forms.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// The service type a value stored with SQLite class `storage` reads as
// (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_BLOB, else STRING).
char const* StorageTypeName(int storage);

class RowWriter {
 public:
  // `fields`: one schema entry per result column (service type names);
  // `by_storage[i]`: column i has no type of its own and is typed by the
  // stored class of its values.
  RowWriter(nlohmann::json fields, std::vector<bool> by_storage);
  ~RowWriter();
  RowWriter(RowWriter&&) noexcept;
  RowWriter& operator=(RowWriter&&) noexcept;

  // Appends the statement's current row to `row`. Throws nlohmann's type
  // error on text that is not valid UTF-8 (`row` then unchanged).
  void Append(sqlite3_stmt* stmt, std::string& row);

  // The type ("INT64", "FLOAT64", "STRING", "BYTES") of the first non-NULL
  // value of each by-storage column among the rows written so far; empty
  // for the other columns and while none came.
  std::vector<std::string> const& storage_types() const { return storage_types_; }
  // Whether every by-storage column has had a non-NULL value.
  bool all_typed() const { return untyped_ == 0; }

 private:
  // Scalar columns are written straight to text, the rest through JSON.
  enum class Form { kScalar, kJson };
  struct Column {
    Form form = Form::kScalar;
    ScalarType type = ScalarType::kOther;
    bool by_storage = false;
    std::string null_text;  // a JSON column's NULL cell
  };

  class Buffer;
  bool PutCommonCell(sqlite3_stmt* stmt, int i, int storage, ScalarType type);

  nlohmann::json fields_;
  std::vector<Column> columns_;
  std::vector<std::string> storage_types_;
  int untyped_ = 0;
  // Reused cell after cell, row after row.
  std::unique_ptr<Buffer> buffer_;  // the row being written
  StoredValue value_;
  std::string cell_;
  std::string text_;
};

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_ROW_WRITER_H
