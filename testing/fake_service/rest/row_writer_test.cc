/*
 * Checks the JSON that `RowWriter` appends for one-column rows against the text the cell-form
 * functions give for the same value, so those functions serve as the reference. `Db::Row` supplies
 * the value as a statement standing on its row, `Written` or a writer made in the test appends
 * that row, and `Stored` with `Expected` builds the reference from the same column. The statement
 * is not stepped in between, so both sides read one value.
 */
#include "testing/fake_service/rest/row_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using Kind = StoredValue::Kind;

// A statement from `Row` must be gone before its `Db`: sqlite3_close refuses to close a connection
// that still has unfinalized statements. The tests declare `db` first, so `stmt` is destroyed
// first.
class Db {
 public:
  Db() { sqlite3_open(":memory:", &db_); }
  ~Db() { sqlite3_close(db_); }
  // A statement stepped to its one row, "?1" bound to `text` when given.
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> Row(
      std::string const& sql, std::string const* text = nullptr) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
    if (text != nullptr) {
      sqlite3_bind_text(raw, 1, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(raw), SQLITE_ROW);
    return stmt;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Column 0 of the current row as a stored value.
StoredValue Stored(sqlite3_stmt* stmt) {
  StoredValue v;
  // Each class is read with its own accessor, so SQLite converts nothing in place and the writer
  // still sees the column's original class.
  switch (sqlite3_column_type(stmt, 0)) {
    case SQLITE_INTEGER:
      v.kind = Kind::kInteger;
      v.integer = sqlite3_column_int64(stmt, 0);
      break;
    case SQLITE_FLOAT:
      v.kind = Kind::kReal;
      v.real = sqlite3_column_double(stmt, 0);
      break;
    case SQLITE_TEXT:
      v.kind = Kind::kText;
      v.bytes = reinterpret_cast<char const*>(sqlite3_column_text(stmt, 0));
      break;
    case SQLITE_BLOB:
      v.kind = Kind::kBlob;
      v.bytes.assign(static_cast<char const*>(sqlite3_column_blob(stmt, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
      break;
    default:
      break;
  }
  return v;
}

std::string Written(sqlite3_stmt* stmt, nlohmann::json field, bool by_storage) {
  RowWriter writer(nlohmann::json::array({std::move(field)}), {by_storage});
  std::string row;
  writer.Append(stmt, row);
  return row;
}

// The row the cell forms give for the same value, cell by cell.
std::string Expected(StoredValue const& v, nlohmann::json const& field) {
  auto const type = field.value("type", std::string("STRING"));
  std::string cell;
  // The writer also sends STRUCT through `FieldCell`; no case here uses that name, so RECORD is
  // enough.
  if (field.value("mode", std::string()) == "REPEATED" || type == "RECORD") {
    cell = FieldCell(field, v).dump();
  } else {
    AppendScalarCell(type, v, cell);
  }
  return "{\"f\":[{\"v\":" + cell + "}]}";
}

// The cases cover both ways a scalar is written. 42 as INT64 goes straight into the buffer in
// quotes, while 9e999 overflows to infinity, fails the isfinite check and goes through
// `AppendScalarCell`. Likewise '0.01' as NUMERIC is copied, but '1e-5' and '-2.5E3' hold an
// exponent and take the longer way.
TEST(RowWriter, WritesEachTypeAsTheCellFormsDo) {
  struct Case {
    std::string type;
    std::string value;  // an SQLite expression
  } const cases[] = {
      {"INT64", "42"},
      {"INT64", "-9223372036854775808"},
      {"INT64", "1.75"},
      {"INT64", "'007'"},
      {"FLOAT64", "0.25"},
      {"FLOAT64", "1e300"},
      {"FLOAT64", "9e999"},
      {"FLOAT64", "-9e999"},
      {"FLOAT64", "3"},
      {"FLOAT64", "'NaN'"},
      {"BOOL", "1"},
      {"BOOL", "0"},
      {"BOOL", "'true'"},
      {"STRING", "'plain text'"},
      {"STRING", "'a \"quoted\" \\ back'"},
      {"STRING", "'line' || char(10) || 'break' || char(1)"},
      {"STRING", "'caf' || char(233)"},
      {"STRING", "''"},
      {"STRING", "x'4142'"},
      {"STRING", "12"},
      {"DATE", "'2020-01-02'"},
      {"NUMERIC", "'0.01'"},
      {"NUMERIC", "'1e-5'"},
      {"NUMERIC", "'-2.5E3'"},
      {"NUMERIC", "2.5"},
      {"TIMESTAMP", "'2020-01-01 00:00:01'"},
      {"TIMESTAMP", "'2020-01-01T00:00:01.250Z'"},
      {"TIMESTAMP", "'not a time'"},
      {"TIMESTAMP", "1577836800"},
      {"TIMESTAMP", "1577836800.5"},
      {"DATETIME", "'2020-01-01 00:00:01'"},
      {"BYTES", "x'00ff10'"},
      {"BYTES", "'text'"},
      {"STRING", "NULL"},
      {"INT64", "NULL"},
  };
  Db db;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.type + " " + c.value);
    auto stmt = db.Row("SELECT " + c.value);
    nlohmann::json field = {{"name", "c"}, {"type", c.type}, {"mode", "NULLABLE"}};
    EXPECT_EQ(Written(stmt.get(), field, false), Expected(Stored(stmt.get()), field));
  }
}

TEST(RowWriter, TypesByStorageFromTheFirstValue) {
  Db db;
  struct Case {
    std::string value;
    std::string storage_type;  // of a by-storage column
  } const cases[] = {
      {"7", "INT64"},   {"7.5", "FLOAT64"}, {"'seven'", "STRING"},
      {"x'07'", "BYTES"}, {"NULL", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value);
    auto stmt = db.Row("SELECT " + c.value);
    nlohmann::json field = {{"name", "c"}, {"type", "STRING"}, {"mode", "NULLABLE"}};
    RowWriter writer(nlohmann::json::array({field}), {true});
    std::string row;
    writer.Append(stmt.get(), row);
    EXPECT_EQ(writer.storage_types()[0], c.storage_type);
    // One by-storage column starts the count of untyped columns at 1; the value 7 takes it to 0,
    // NULL leaves it at 1.
    EXPECT_EQ(writer.all_typed(), !c.storage_type.empty());
    // The schema says STRING, but the writer goes by the stored class, so the reference for 7 has
    // to be made as INT64.
    if (!c.storage_type.empty()) field["type"] = c.storage_type;
    EXPECT_EQ(row, Expected(Stored(stmt.get()), field));
  }
}

TEST(RowWriter, WritesRepeatedAndRecordColumnsThroughJson) {
  Db db;
  nlohmann::json const list = {{"name", "l"}, {"type", "INT64"}, {"mode", "REPEATED"}};
  nlohmann::json const record = {
      {"name", "r"},
      {"type", "RECORD"},
      {"mode", "NULLABLE"},
      {"fields", {{{"name", "a"}, {"type", "INT64"}}, {{"name", "b"}, {"type", "STRING"}}}}};
  // NULL takes a path of its own: the writer puts the cell text made once in its constructor
  // instead of calling `FieldCell` for the row.
  for (auto const& value : {"'[1,2,3]'", "NULL", "'not json'"}) {
    SCOPED_TRACE(value);
    auto stmt = db.Row(std::string("SELECT ") + value);
    EXPECT_EQ(Written(stmt.get(), list, false), Expected(Stored(stmt.get()), list));
  }
  for (auto const& value : {"'{\"a\":1,\"b\":\"x\"}'", "NULL"}) {
    SCOPED_TRACE(value);
    auto stmt = db.Row(std::string("SELECT ") + value);
    EXPECT_EQ(Written(stmt.get(), record, false), Expected(Stored(stmt.get()), record));
  }
}

// Text is checked eight bytes at a time: every character that needs
// escaping, at every place in and after the first words.
TEST(RowWriter, EscapesTextAtEveryPlace) {
  Db db;
  nlohmann::json const field = {{"name", "c"}, {"type", "STRING"}};
  for (std::string special : {"\"", "\\", "\x01", "\x1f", "\n", "\x7f", " ", "~",
                              "\xc3\xa9"}) {
    // The text is `at` + 3 bytes long plus the special. For a one-byte special, `at` 0 to 3 leaves
    // it to the byte loop, 4 to 7 puts it in the first full word, 8 to 11 in the bytes after that
    // word, 12 to 15 in the second word, and 16 and 17 after both.
    for (std::size_t at = 0; at <= 17; ++at) {
      auto const text = std::string(at, 'a') + special + "bcd";
      SCOPED_TRACE(testing::PrintToString(text));
      auto stmt = db.Row("SELECT ?1", &text);
      std::string cell;
      AppendJsonString(text.data(), text.size(), cell);
      EXPECT_EQ(Written(stmt.get(), field, false), "{\"f\":[{\"v\":" + cell + "}]}");
    }
  }
}

TEST(RowWriter, TextThatIsNotUtf8FailsAsTheCellFormsDo) {
  Db db;
  std::string const text = "ab\xff";
  auto stmt = db.Row("SELECT ?1", &text);
  nlohmann::json const field = {{"name", "c"}, {"type", "STRING"}};
  RowWriter writer(nlohmann::json::array({field}), {false});
  // Starts non-empty to show that nothing is added on failure: the writer builds the row in its
  // own buffer and appends it to `row` as its last step.
  std::string row = "kept";
  EXPECT_THROW(writer.Append(stmt.get(), row), nlohmann::json::type_error);
  EXPECT_EQ(row, "kept");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
