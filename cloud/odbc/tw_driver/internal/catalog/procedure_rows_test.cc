/*
 * Checks that one routine's text cells become typed SQLProcedures values, and that lists of such
 * values become eight-column results. Row and Routine build the input rows, with kNull marking
 * NULL cells, and ProcedureFromRows turns them into values or a failure record. ProcessProcedures
 * is then fed hand-filled values, and Int reads its binary number cells back. The tests share no
 * state and send no query.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_rows.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// Marks a cell that Row must make NULL; an empty string would give a non-NULL cell with empty text
// instead.
constexpr char kNull[] = "<null>";

tw::RowData Row(const std::vector<std::string>& cells) {
  tw::RowData row;
  for (const auto& c : cells) {
    tw::ColumnData cell;
    if (c == kNull) {
      cell.is_null = true;
    } else {
      cell.value = c;
    }
    row.columns.push_back(cell);
  }
  return row;
}

// Nine cells, the least ProcedureFromRows accepts. It reads the type from the seventh and the
// remarks from the ninth, so the repeated names and "INT64" are there to keep those two in place.
tw::RowData Routine(const std::string& name, const std::string& type) {
  return Row({"cat-alpha", "sales", name, "cat-alpha", "sales", name, type,
              "INT64", "about " + name});
}

// Number cells hold a raw 8-byte integer. A cell of another size, such as a NULL one, leaves -999,
// which cannot be mistaken for the -1 of NUM_RESULT_SETS.
std::int64_t Int(const DSCell& cell) {
  std::int64_t value = -999;
  if (cell.size() == sizeof(value)) std::memcpy(&value, cell.data(), 8);
  return value;
}

struct CountCase {
  std::string type;
  std::string inputs;
  std::string outputs;
  std::int16_t expected_type;
  std::int16_t expected_inputs;
  std::int16_t expected_outputs;
};

class ProcedureFromRowsTest : public ::testing::TestWithParam<CountCase> {};

// The count row is built from two texts, inputs first, so a swap of the two cells shows up in the
// cases whose counts differ.
TEST_P(ProcedureFromRowsTest, TypeAndCounts) {
  const auto& c = GetParam();
  auto row = ProcedureFromRows(Routine("r", c.type), {Row({c.inputs, c.outputs})});
  ASSERT_TRUE(row.ok()) << row.record()->message;
  EXPECT_EQ(row->procedure_cat, "cat-alpha");
  EXPECT_EQ(row->procedure_schem, "sales");
  EXPECT_EQ(row->procedure_name, "r");
  EXPECT_EQ(row->remarks, "about r");
  EXPECT_EQ(row->procedure_type, c.expected_type);
  EXPECT_EQ(row->num_input_params, c.expected_inputs);
  EXPECT_EQ(row->num_output_params, c.expected_outputs);
}

// Types match by exact, case-sensitive text, so "procedure" gives type 0. Only "FUNCTION" loses an
// input: 2 becomes 1, while "TABLE FUNCTION" keeps its 1. Counts beyond 16 bits stop at the limits
// instead of wrapping: 99999999 reads 32767 and -99999999 reads -32768.
INSTANTIATE_TEST_SUITE_P(
    Routines, ProcedureFromRowsTest,
    ::testing::Values(
        CountCase{"PROCEDURE", "2", "2", 1, 2, 2},
        // A function's return row is one of its parameter rows.
        CountCase{"FUNCTION", "2", "0", 2, 1, 0},
        CountCase{"TABLE FUNCTION", "1", "0", 0, 1, 0},
        CountCase{"procedure", "1", "0", 0, 1, 0},
        // Sums over no rows are NULL; they read 0, and a function without
        // rows never reports -1 inputs.
        CountCase{"FUNCTION", kNull, kNull, 2, 0, 0},
        CountCase{"PROCEDURE", "x", "1.5", 1, 0, 0},
        CountCase{"PROCEDURE", " 3", "+1", 1, 0, 0},
        CountCase{"PROCEDURE", "99999999", "-99999999", 1, 32767, -32768}));

TEST(ProcedureFromRowsFailuresTest, Messages) {
  auto no_counts = ProcedureFromRows(Routine("r", "PROCEDURE"), {});
  ASSERT_FALSE(no_counts.ok());
  EXPECT_EQ(no_counts.record()->sql_state, "HY000");
  EXPECT_EQ(no_counts.record()->message, "No parameter data found");

  // Eight cells, one short of the nine needed; the valid count row leaves the routine row as the
  // only cause.
  auto short_routine =
      ProcedureFromRows(Row({"a", "b", "c", "d", "e", "f", "g", "h"}),
                        {Row({"1", "1"})});
  ASSERT_FALSE(short_routine.ok());
  EXPECT_EQ(short_routine.record()->message,
            "Unexpected column count in procedure response");

  auto short_counts = ProcedureFromRows(Routine("r", "PROCEDURE"), {Row({"1"})});
  ASSERT_FALSE(short_counts.ok());
  EXPECT_EQ(short_counts.record()->message,
            "Unexpected column count in parameter response");
}

TEST(ParseDecimalInt64Test, StrictDecimal) {
  EXPECT_EQ(ParseDecimalInt64("0"), 0);
  EXPECT_EQ(ParseDecimalInt64("-12"), -12);
  EXPECT_EQ(ParseDecimalInt64("9223372036854775807"), INT64_MAX);
  // One above the largest 64-bit value: overflow gives nullopt, not a limited number.
  EXPECT_EQ(ParseDecimalInt64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseDecimalInt64(""), std::nullopt);
  EXPECT_EQ(ParseDecimalInt64("1 "), std::nullopt);
  EXPECT_EQ(ParseDecimalInt64("1.0"), std::nullopt);
  EXPECT_EQ(ParseDecimalInt64("0x1"), std::nullopt);
}

TEST(ProcessProceduresTest, EightColumnsInNameOrderAndCells) {
  SQLProcedures p;
  p.procedure_cat = "cat-alpha";
  p.procedure_schem = "sales";
  p.procedure_name = "f";
  p.num_input_params = 1;
  p.num_output_params = 0;
  p.procedure_type = 2;
  SQLProcedures vanished;  // names NULL, counts and type 0
  auto result = ProcessProcedures({p, vanished});
  ASSERT_EQ(result.schema.size(), 8u);
  std::vector<std::int32_t> positions;
  // The schema is sorted by column name while the cells stay in ODBC order, and col_index links
  // the two. NUM_INPUT_PARAMS comes first in the schema but has index 3, so its value is row[3].
  for (const auto& column : result.schema) positions.push_back(column.col_index);
  // NUM_INPUT_PARAMS, NUM_OUTPUT_PARAMS, NUM_RESULT_SETS, PROCEDURE_CAT,
  // PROCEDURE_NAME, PROCEDURE_SCHEM, PROCEDURE_TYPE, REMARKS.
  EXPECT_THAT(positions, ::testing::ElementsAre(3, 4, 5, 0, 2, 1, 7, 6));
  ASSERT_EQ(result.rows.size(), 2u);
  const auto& row = result.rows[0];
  ASSERT_EQ(row.size(), 8u);
  EXPECT_EQ(row[0].text(), "cat-alpha");
  EXPECT_EQ(row[2].text(), "f");
  EXPECT_EQ(Int(row[3]), 1);
  EXPECT_EQ(Int(row[4]), 0);
  EXPECT_EQ(Int(row[5]), -1);
  // The remarks were never set, and an empty text becomes a NULL cell.
  EXPECT_TRUE(row[6].is_null);
  EXPECT_EQ(Int(row[7]), 2);
  const auto& empty = result.rows[1];
  EXPECT_TRUE(empty[0].is_null && empty[1].is_null && empty[2].is_null);
  EXPECT_EQ(Int(empty[3]), 0);
  EXPECT_EQ(Int(empty[7]), 0);
  // No routines still gives the full schema, so an empty result can be described.
  EXPECT_TRUE(ProcessProcedures({}).rows.empty());
  EXPECT_EQ(ProcessProcedures({}).schema.size(), 8u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
