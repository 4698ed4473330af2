/*
 * Runs a table of argument sets through the pointer overload of ValidateProcedureColumnParameters
 * and compares the outcome with the expected record or the expected texts. The string overload is
 * exercised through it, as the pointer overload ends by calling it. Many rows carry more than one
 * bad argument, so they pin the order of the checks as well as the messages. Reordering the checks
 * in the implementation therefore breaks rows here even if each check still works.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_arguments.h"

#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The cast drops const only to obtain the ODBC character type; the function under test takes const
// pointers, so the literals are not written to.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

struct ArgumentCase {
  const char* name;
  // A null name is distinct from "" in all three name fields: null tests the pointer rules, "" the
  // emptiness rules.
  const char* catalog;
  // Either SQL_NTS or a literal length, which may be shorter than the text or negative on purpose.
  SQLSMALLINT catalog_length;
  const char* schema;
  SQLSMALLINT schema_length;
  const char* procedure;
  SQLSMALLINT procedure_length;
  SQLULEN metadata_id;
  std::string state;    // empty: accepted
  std::string message;  // or the three accepted texts joined by "|"
};

class ValidateProcedureArgumentsTest
    : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ValidateProcedureArgumentsTest, FirstFailureWins) {
  const auto& c = GetParam();
  // Null is passed on as null rather than as an empty string, otherwise the HY009 and "%" cases
  // would not be reached.
  auto validated = ValidateProcedureColumnParameters(
      c.catalog ? Text(c.catalog) : nullptr, c.catalog_length,
      c.schema ? Text(c.schema) : nullptr, c.schema_length,
      c.procedure ? Text(c.procedure) : nullptr, c.procedure_length,
      c.metadata_id);
  if (c.state.empty()) {
    // A fatal assertion, because the lines below dereference the value, which exists only on
    // success.
    ASSERT_TRUE(validated.ok()) << validated.record()->message;
    EXPECT_EQ(validated->catalog + "|" + validated->schema + "|" +
                  validated->procedure_name,
              c.message);
    // Validation leaves the parameters unread, so the list must still be empty.
    EXPECT_TRUE(validated->parameters.empty());
  } else {
    // Fatal for the same reason in reverse: the record is read only once failure is certain.
    ASSERT_FALSE(validated.ok());
    EXPECT_EQ(validated.record()->sql_state, c.state);
    EXPECT_EQ(validated.record()->message, c.message);
  }
}

// Rows are grouped by check, in the order the checks run. "LengthsCut" reads "pqr" with length 1
// as "p" and "rzz" with length 2 as "rz". "SchemaLength" also has a null procedure with length -7,
// yet the schema error wins. "NullSchema" has the catalog "p_x", which shows that null pointers
// are tested before patterns.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ValidateProcedureArgumentsTest,
    ::testing::Values(
        ArgumentCase{"Plain", "p", SQL_NTS, "d", SQL_NTS, "r", SQL_NTS, 0, "",
                     "p|d|r"},
        ArgumentCase{"LengthsCut", "pqr", 1, "dxx", 1, "rzz", 2, 0, "",
                     "p|d|rz"},
        // Lengths first, in argument order, whatever else is wrong.
        ArgumentCase{"CatalogLength", nullptr, -5, nullptr, -5, nullptr, -5, 1,
                     "HY090", "Invalid catalog length"},
        ArgumentCase{"SchemaLength", "p", SQL_NTS, "d", -1, nullptr, -7, 1,
                     "HY090", "Invalid schema length"},
        ArgumentCase{"ProcedureLength", "p", SQL_NTS, "d", SQL_NTS, "r", -2,
                     1, "HY090", "Invalid procedure name length"},
        // Then null pointers under METADATA_ID 1.
        ArgumentCase{"NullCatalog", nullptr, 0, nullptr, 0, nullptr, 0, 1,
                     "HY009", "Catalog name cannot be NULL"},
        ArgumentCase{"NullSchema", "p_x", SQL_NTS, nullptr, 0, nullptr, 0, 1,
                     "HY009", "Schema name cannot be NULL"},
        ArgumentCase{"NullProcedure", "p", SQL_NTS, "d", SQL_NTS, nullptr, 0,
                     1, "HY009", "Procedure name cannot be NULL"},
        // Then a pattern in the catalog, under either METADATA_ID.
        ArgumentCase{"CatalogUnderscore", "p_x", SQL_NTS, "", SQL_NTS, "",
                     SQL_NTS, 0, "HY090",
                     "Catalog name cannot be a search pattern"},
        ArgumentCase{"CatalogPercentIds", "p%", SQL_NTS, "d", SQL_NTS, "r",
                     SQL_NTS, 1, "HY090",
                     "Catalog name cannot be a search pattern"},
        ArgumentCase{"CatalogBackslash", "p\\", SQL_NTS, "d", SQL_NTS, "r",
                     SQL_NTS, 0, "HY090",
                     "Catalog name cannot be a search pattern"},
        // Then empty texts; an empty text given explicitly stays refused.
        ArgumentCase{"EmptyCatalog", "", SQL_NTS, "", SQL_NTS, "", SQL_NTS, 0,
                     "HY000", "Catalog cannot be empty"},
        ArgumentCase{"NullCatalogIsEmpty", nullptr, 0, "d", SQL_NTS, "r",
                     SQL_NTS, 0, "HY000", "Catalog cannot be empty"},
        ArgumentCase{"EmptySchema", "p", SQL_NTS, "", SQL_NTS, "r", SQL_NTS,
                     0, "HY000", "Dataset cannot be empty"},
        ArgumentCase{"ZeroLengthSchema", "p", SQL_NTS, "d", 0, "r", SQL_NTS,
                     0, "HY000", "Dataset cannot be empty"},
        ArgumentCase{"EmptyProcedure", "p", SQL_NTS, "d", SQL_NTS, "", SQL_NTS,
                     1, "HY000", "Procedure name cannot be empty"},
        // A null pattern argument means "%" with METADATA_ID 0.
        ArgumentCase{"NullPatterns", "p", SQL_NTS, nullptr, 0, nullptr, 0, 0,
                     "", "p|%|%"},
        ArgumentCase{"NullProcedureOnly", "p", SQL_NTS, "d", SQL_NTS, nullptr,
                     SQL_NTS, 0, "", "p|d|%"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) {
      // GoogleTest needs these suffixes to be unique and made of letters, digits or underscores,
      // so new rows must be named accordingly.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
