// The application thread's share of a bulk fetch, without a service: a
// cached block of 4,096 rows of the bench table (the driver's typed cells,
// built once from the texts a page carries) fetched with SQLFetch into the
// ten columns bound as bench/odbc_bench_util.h binds them (column-wise
// arrays of 1,000 rows, or one row structure per row; and column-wise one
// row per fetch), until SQL_NO_DATA.
//
//   build/bench/rowset_writer_bench [--benchmark_repetitions=5 ...]
//
// Reports rows per second; the inverse is the CPU time per row the fetch
// entry path and the conversions into the bound buffers cost.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/odbc_bench_util.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace {

namespace driver = ::korvel::cloud::odbc_tw_driver_internal;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

constexpr int kBlockRows = 4096;

std::vector<tw::TableFieldSchema> BenchFields() {
  const char* const columns[][2] = {
      {"id", "INT64"},     {"group_id", "INT64"}, {"value", "FLOAT64"},
      {"label", "STRING"}, {"day", "DATE"},       {"at", "TIMESTAMP"},
      {"flag", "BOOL"},    {"amount", "NUMERIC"}, {"hash", "STRING"},
      {"filler", "STRING"}};
  std::vector<tw::TableFieldSchema> fields;
  for (const auto& column : columns) {
    tw::TableFieldSchema field;
    field.name = column[0];
    field.type = column[1];
    field.mode = "NULLABLE";
    fields.push_back(field);
  }
  return fields;
}

// Row i as the fake's bench seed makes it, in the texts of a result page.
tw::RowTable BenchTexts() {
  tw::RowTable rows;
  char text[64];
  for (long long i = 1; i <= kBlockRows; ++i) {
    rows.AddRow();
    rows.AddCell(std::to_string(i));
    rows.AddCell(std::to_string(i % 1000));
    rows.AddCell(std::to_string(static_cast<double>(i) * 0.25));
    rows.AddCell("label-" + std::to_string(i));
    std::snprintf(text, sizeof text, "2020-%02lld-%02lld", 1 + i % 12,
                  1 + i % 28);
    rows.AddCell(text);
    rows.AddCell(std::to_string(1577836800 + i) + ".0");
    rows.AddCell(i % 2 == 1 ? "true" : "false");
    std::snprintf(text, sizeof text, "%lld.%02lld", i / 100, i % 100);
    rows.AddCell(text);
    std::snprintf(text, sizeof text, "%016llx%016llx",
                  static_cast<unsigned long long>(i) * 2654435761ULL,
                  static_cast<unsigned long long>(i) * 40503ULL + 12345ULL);
    rows.AddCell(text);
    rows.AddCell("x");
  }
  return rows;
}

struct RowStructure {
  SQLBIGINT id;
  SQLBIGINT group_id;
  SQLDOUBLE value;
  SQLCHAR label[kLabel];
  SQL_DATE_STRUCT day;
  SQL_TIMESTAMP_STRUCT at;
  SQLCHAR flag;
  SQLCHAR amount[kAmount];
  SQLCHAR hash[kHash];
  SQLCHAR filler[kFiller];
  SQLLEN lengths[10];
};

struct Binding {
  SQLSMALLINT type;
  SQLPOINTER target;
  SQLLEN length;
  SQLLEN* indicator;
};

// A statement with an open cursor over the block.
class BenchStatement {
 public:
  BenchStatement() : statement_(new driver::StatementHandle(nullptr)) {
    auto result = driver::ProcessResultSetRows(BenchFields(), BenchTexts());
    if (!result.ok()) std::abort();
    statement_->result_set = *std::move(result);
    Rewind();
  }
  SQLHSTMT handle() const { return statement_.get(); }
  void Bind(const Binding (&bindings)[10], SQLULEN bind_type,
            SQLULEN array_size = kArray) {
    const struct {
      SQLINTEGER attribute;
      SQLPOINTER value;
    } attributes[] = {
        {SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(bind_type)},
        {SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(array_size)},
        {SQL_ATTR_ROWS_FETCHED_PTR, &fetched_},
    };
    for (const auto& a : attributes) {
      if (driver::SQLSetStmtAttrInternal(handle(), a.attribute, a.value, 0) !=
          SQL_SUCCESS) {
        std::abort();
      }
    }
    for (SQLUSMALLINT i = 0; i < 10; ++i) {
      if (driver::SQLBindColInternal(handle(), i + 1, bindings[i].type,
                                     bindings[i].target, bindings[i].length,
                                     bindings[i].indicator) != SQL_SUCCESS) {
        std::abort();
      }
    }
  }
  // Fetches every row of the block; the rows fetched.
  SQLULEN FetchAll() {
    SQLULEN rows = 0;
    SQLRETURN rc;
    while ((rc = driver::SQLFetchInternal(handle())) == SQL_SUCCESS) {
      rows += fetched_;
    }
    if (rc != SQL_NO_DATA) std::abort();
    Rewind();
    return rows;
  }

 private:
  void Rewind() {
    statement_->result_set.cursor = -1;
    statement_->state = driver::STMT_CURSOR_OPEN;
  }
  std::unique_ptr<driver::StatementHandle> statement_;
  SQLULEN fetched_ = 0;
};

void Run(benchmark::State& state, BenchStatement& statement) {
  SQLULEN rows = 0;
  for (auto _ : state) {
    rows += statement.FetchAll();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

// Column-wise arrays of `state.range(0)` rows.
void BM_FetchColumnWise(benchmark::State& state) {
  static Columns c;
  BenchStatement statement;
  const Binding bindings[10] = {
      {SQL_C_SBIGINT, c.id, 0, c.lengths[0]},
      {SQL_C_SBIGINT, c.group_id, 0, c.lengths[1]},
      {SQL_C_DOUBLE, c.value, 0, c.lengths[2]},
      {SQL_C_CHAR, c.label, kLabel, c.lengths[3]},
      {SQL_C_TYPE_DATE, c.day, 0, c.lengths[4]},
      {SQL_C_TYPE_TIMESTAMP, c.at, 0, c.lengths[5]},
      {SQL_C_BIT, c.flag, 0, c.lengths[6]},
      {SQL_C_CHAR, c.amount, kAmount, c.lengths[7]},
      {SQL_C_CHAR, c.hash, kHash, c.lengths[8]},
      {SQL_C_CHAR, c.filler, kFiller, c.lengths[9]},
  };
  statement.Bind(bindings, SQL_BIND_BY_COLUMN,
                 static_cast<SQLULEN>(state.range(0)));
  Run(state, statement);
}
BENCHMARK(BM_FetchColumnWise)->Arg(kArray)->Arg(1);

void BM_FetchRowWise(benchmark::State& state) {
  static RowStructure r[kArray];
  BenchStatement statement;
  RowStructure& f = r[0];
  const Binding bindings[10] = {
      {SQL_C_SBIGINT, &f.id, 0, &f.lengths[0]},
      {SQL_C_SBIGINT, &f.group_id, 0, &f.lengths[1]},
      {SQL_C_DOUBLE, &f.value, 0, &f.lengths[2]},
      {SQL_C_CHAR, f.label, kLabel, &f.lengths[3]},
      {SQL_C_TYPE_DATE, &f.day, 0, &f.lengths[4]},
      {SQL_C_TYPE_TIMESTAMP, &f.at, 0, &f.lengths[5]},
      {SQL_C_BIT, &f.flag, 0, &f.lengths[6]},
      {SQL_C_CHAR, f.amount, kAmount, &f.lengths[7]},
      {SQL_C_CHAR, f.hash, kHash, &f.lengths[8]},
      {SQL_C_CHAR, f.filler, kFiller, &f.lengths[9]},
  };
  statement.Bind(bindings, sizeof(RowStructure));
  Run(state, statement);
}
BENCHMARK(BM_FetchRowWise);

}  // namespace

BENCHMARK_MAIN();
