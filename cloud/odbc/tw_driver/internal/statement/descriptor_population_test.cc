// Describing result columns and dry-run parameters in the implementation
// descriptors.
#include <sqlext.h>

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_tw_driver_testing::MakeSchema;

// The descriptor under test belongs to statement_, and statement_ holds a pointer to connection_.
// The connection is declared first so that it is built before the statement and destroyed after
// it.
class PopulateIrdTest : public ::testing::Test {
 protected:
  PopulateIrdTest() : connection_(nullptr), statement_(&connection_) {
    // A length of 100 differs from the built-in fallback of 16384, so an expected 100 proves that
    // the connection's setting was read.
    connection_.dsn_configuration.DefaultStringColumnLength = 100;
    ird_ = statement_.GetDescriptorHandle(kImplementationRowDescriptor);
    // PopulateIrd looks for the setting through this pointer; if it were null, the fallback length
    // would be used.
    ird_->connection = &connection_;
  }

  // Describes a schema and returns the first column's record. The reference points into the shared
  // descriptor, so it must be used before the next call stores another column there.
  const DescriptorRecord& Populate(const std::string& schema_text) {
    const auto schema = MakeSchema(schema_text);
    auto record =
        StatementHandle::PopulateIrd(ird_, schema.fields, table_, false);
    EXPECT_TRUE(record.IsEmpty()) << record.message;
    return ird_->RecordOrDefault(1);
  }

  ConnectionHandle connection_;
  StatementHandle statement_;
  DescriptorHandle* ird_ = nullptr;
  tw::TableReference table_{"proj", "set", "tab"};
};

TEST_F(PopulateIrdTest, ColumnRecordsByType) {
  // The rows cover the places where the rules diverge. INTEGER and INT64 must give the same
  // result, FLOAT64 has precision 53 but length 15, and JSON, repeated and RECORD columns are
  // described like strings while keeping their own type names.
  struct Case {
    const char* schema;
    SQLSMALLINT concise_type;
    const char* type_name;
    SQLSMALLINT nullable;
    SQLINTEGER radix;
    SQLSMALLINT unsigned_attribute;
    SQLULEN length;
    SQLSMALLINT precision;
    SQLSMALLINT scale;
    // The marker works because a checked octet length is at least 0.
    SQLLEN octet_length;  // -1: not checked
    const char* prefix;
    SQLINTEGER case_sensitive;
  } const cases[] = {
      {"a:INT64:REQUIRED", SQL_BIGINT, "INT64", SQL_NO_NULLS, 10, SQL_FALSE,
       19, 19, 0, 20, "", SQL_FALSE},
      {"a:INTEGER", SQL_BIGINT, "INT64", SQL_NULLABLE, 10, SQL_FALSE, 19, 19,
       0, 20, "", SQL_FALSE},
      {"a:STRING", SQL_VARCHAR, "STRING", SQL_NULLABLE, 0, SQL_TRUE, 100, 100,
       0, 400, "'", SQL_TRUE},
      {"a:BYTES", SQL_VARBINARY, "BYTES", SQL_NULLABLE, 0, SQL_TRUE, 100, 100,
       0, -1, "0x", SQL_FALSE},
      {"a:FLOAT64", SQL_DOUBLE, "FLOAT64", SQL_NULLABLE, 2, SQL_FALSE, 15, 53,
       0, 8, "", SQL_FALSE},
      {"a:DATETIME", SQL_TYPE_TIMESTAMP, "DATETIME", SQL_NULLABLE, 0, SQL_TRUE,
       26, 6, 6, 16, "'", SQL_FALSE},
      {"a:TIME", SQL_TYPE_TIME, "TIME", SQL_NULLABLE, 0, SQL_TRUE, 15, 6, 6,
       -1, "'", SQL_FALSE},
      {"a:NUMERIC", SQL_NUMERIC, "NUMERIC", SQL_NULLABLE, 10, SQL_FALSE, 38,
       38, 9, 40, "", SQL_FALSE},
      {"a:JSON", SQL_VARCHAR, "JSON", SQL_NULLABLE, 0, SQL_TRUE, 100, 100, 0,
       400, "'", SQL_TRUE},
      {"a:INT64:REPEATED", SQL_VARCHAR, "ARRAY", SQL_NO_NULLS, 0, SQL_TRUE,
       100, 100, 0, 400, "'", SQL_TRUE},
      {"a:RECORD(x:INT64)", SQL_VARCHAR, "STRUCT", SQL_NULLABLE, 0, SQL_TRUE,
       100, 100, 0, 400, "'", SQL_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    const DescriptorRecord& r = Populate(c.schema);
    // The names and the table reference do not depend on the type, so they are checked with the
    // same values for every row.
    EXPECT_EQ(r.name, "a");
    EXPECT_EQ(r.label, "a");
    EXPECT_EQ(r.base_column_name, "a");
    EXPECT_EQ(r.unnamed, SQL_NAMED);
    EXPECT_EQ(r.catalog_name, "proj");
    EXPECT_EQ(r.schema_name, "set");
    EXPECT_EQ(r.table_name, "tab");
    EXPECT_EQ(r.base_table_name, "tab");
    EXPECT_EQ(r.concise_type, c.concise_type);
    EXPECT_EQ(r.type_name, c.type_name);
    EXPECT_EQ(r.local_type_name, c.type_name);
    EXPECT_EQ(r.nullable, c.nullable);
    EXPECT_EQ(r.num_prec_radix, c.radix);
    EXPECT_EQ(r.unsigned_, c.unsigned_attribute);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.precision, c.precision);
    EXPECT_EQ(r.scale, c.scale);
    // Rows marked -1 leave out only this comparison; their other fields are still checked.
    if (c.octet_length >= 0) {
      EXPECT_EQ(r.octet_length, c.octet_length);
    }
    EXPECT_EQ(r.literal_prefix, c.prefix);
    EXPECT_EQ(r.case_sensitive, c.case_sensitive);
    // Every pass describes one column in the same descriptor. The count stays 1 because record 1
    // is replaced rather than a new one added.
    EXPECT_EQ(ird_->header.count, 1);
  }
}

TEST_F(PopulateIrdTest, LongDefaultStringLengthsSaturateThePrecision) {
  // The length field is wide enough for 100000, but the 16-bit precision stops at 32767. The octet
  // length is checked to be positive, so a wrapped negative value would fail.
  connection_.dsn_configuration.DefaultStringColumnLength = 100000;
  const DescriptorRecord& r = Populate("a:STRING");
  EXPECT_EQ(r.length, 100000u);
  EXPECT_EQ(r.precision, 32767);
  EXPECT_GT(r.octet_length, 0);
}

TEST_F(PopulateIrdTest, FailuresKeepEarlierRecordsAndCheckTheKind) {
  // The unknown type sits in the middle. Column a is stored before the failure, b is never stored,
  // and c, though valid, is not reached.
  const auto schema = MakeSchema("a:INT64,b:WIDGET,c:STRING");
  auto record = StatementHandle::PopulateIrd(ird_, schema.fields, {}, false);
  EXPECT_EQ(record.message, "Invalid Data Type: WIDGET");
  EXPECT_TRUE(ird_->HasRecord(1));
  EXPECT_FALSE(ird_->HasRecord(2));
  EXPECT_FALSE(ird_->HasRecord(3));

  // The schema still contains the unknown type, so getting HY024 instead of the data type message
  // shows that the descriptor's kind is checked before any field is read.
  for (int role : {kImplementationParamDescriptor, kApplicationRowDescriptor}) {
    auto wrong = StatementHandle::PopulateIrd(
        statement_.GetDescriptorHandle(role), schema.fields, {}, false);
    EXPECT_EQ(wrong.sql_state, "HY024");
    EXPECT_EQ(wrong.message,
              "Invalid attribute value (invalid descriptor handle)");
  }
}

// The type-information result has a fixed set of columns, so their order, types and nullability
// are compared one by one.
TEST_F(PopulateIrdTest, TypeInfoColumnsByOdbcName) {
  ASSERT_TRUE(PopulateTypeInfoIrd(ird_).IsEmpty());
  // The expected columns stand in result order, because the loop below pairs them with descriptor
  // records by position. NUM_PREC_RADIX is SQL_INTEGER thanks to the second pass in
  // PopulateTypeInfoIrd.
  struct Column {
    const char* name;
    SQLSMALLINT concise_type;
    SQLSMALLINT nullable;
  } const columns[] = {
      {"TYPE_NAME", SQL_WVARCHAR, SQL_NO_NULLS},
      {"DATA_TYPE", SQL_SMALLINT, SQL_NO_NULLS},
      {"COLUMN_SIZE", SQL_INTEGER, SQL_NULLABLE},
      {"LITERAL_PREFIX", SQL_VARCHAR, SQL_NULLABLE},
      {"LITERAL_SUFFIX", SQL_VARCHAR, SQL_NULLABLE},
      {"CREATE_PARAMS", SQL_VARCHAR, SQL_NULLABLE},
      {"NULLABLE", SQL_SMALLINT, SQL_NULLABLE},
      {"CASE_SENSITIVE", SQL_SMALLINT, SQL_NULLABLE},
      {"SEARCHABLE", SQL_SMALLINT, SQL_NULLABLE},
      {"UNSIGNED_ATTRIBUTE", SQL_SMALLINT, SQL_NULLABLE},
      {"FIXED_PREC_SCALE", SQL_SMALLINT, SQL_NULLABLE},
      {"AUTO_UNIQUE_VALUE", SQL_SMALLINT, SQL_NULLABLE},
      {"LOCAL_TYPE_NAME", SQL_VARCHAR, SQL_NULLABLE},
      {"MINIMUM_SCALE", SQL_SMALLINT, SQL_NULLABLE},
      {"MAXIMUM_SCALE", SQL_SMALLINT, SQL_NULLABLE},
      {"SQL_DATA_TYPE", SQL_SMALLINT, SQL_NULLABLE},
      {"SQL_DATETIME_SUB", SQL_SMALLINT, SQL_NULLABLE},
      {"NUM_PREC_RADIX", SQL_INTEGER, SQL_NULLABLE},
      {"INTERVAL_PRECISION", SQL_SMALLINT, SQL_NULLABLE},
  };
  // This has to stop the test on a mismatch, since the loop below relies on 19 records.
  ASSERT_EQ(ird_->header.count, 19);
  for (SQLSMALLINT i = 0; i < 19; ++i) {
    // The table counts from 0 and descriptor records from 1.
    const DescriptorRecord& r = ird_->RecordOrDefault(i + 1);
    SCOPED_TRACE(columns[i].name);
    EXPECT_EQ(r.name, columns[i].name);
    EXPECT_EQ(r.concise_type, columns[i].concise_type);
    EXPECT_EQ(r.nullable, columns[i].nullable);
    // PopulateTypeInfoIrd passes an empty table reference, so these columns must name no catalog
    // or table.
    EXPECT_TRUE(r.catalog_name.empty());
    EXPECT_TRUE(r.table_name.empty());
  }
}

TEST(PopulateIpdTest, UndeclaredParameters) {
  // A statement without a connection is enough here, because PopulateIpd takes its sizes from the
  // type table and reads no connection setting.
  StatementHandle statement(nullptr);
  DescriptorHandle* ipd =
      statement.GetDescriptorHandle(kImplementationParamDescriptor);
  tw::JobQueryStatistics statistics;
  // STRING, RANGE and ARRAY parameters all become SQL_VARCHAR with 16384 as both precision and
  // length. DATETIME keeps 6 fractional digits apart from its length of 26, and FLOAT64 has
  // precision 53 with length 15.
  struct Case {
    const char* name;
    const char* type;
    SQLSMALLINT concise_type;
    SQLSMALLINT precision;
    SQLSMALLINT scale;
    SQLULEN length;
  } const cases[] = {
      {"p1", "INT64", SQL_BIGINT, 19, 0, 19},
      {"p2", "STRING", SQL_VARCHAR, 16384, 0, 16384},
      {"p3", "DATETIME", SQL_TYPE_TIMESTAMP, 6, 6, 26},
      {"p4", "FLOAT64", SQL_DOUBLE, 53, 0, 15},
      {"p5", "NUMERIC", SQL_NUMERIC, 38, 9, 38},
      {"p6", "RANGE", SQL_VARCHAR, 16384, 0, 16384},
      {"p7", "ARRAY", SQL_VARCHAR, 16384, 0, 16384},
  };
  // All parameters go into one set of statistics, so a single call has to store them as records 1
  // to 7 in the order they were added.
  for (const Case& c : cases) {
    tw::QueryParameter parameter;
    parameter.name = c.name;
    parameter.parameter_type.type = c.type;
    statistics.undeclared_query_parameters.push_back(parameter);
  }
  ASSERT_TRUE(StatementHandle::PopulateIpd(ipd, statistics).IsEmpty());
  ASSERT_EQ(ipd->header.count, 7);
  for (SQLSMALLINT i = 0; i < 7; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.type);
    const DescriptorRecord& r = ipd->RecordOrDefault(i + 1);
    EXPECT_EQ(r.name, c.name);
    // The record keeps the service's type name, which still tells RANGE and ARRAY from STRING
    // although they share one SQL type.
    EXPECT_EQ(r.type_name, c.type);
    EXPECT_EQ(r.concise_type, c.concise_type);
    EXPECT_EQ(r.precision, c.precision);
    EXPECT_EQ(r.scale, c.scale);
    EXPECT_EQ(r.length, c.length);
  }

  // The statistics are valid here, so the refusal can come only from the descriptor's kind.
  auto wrong = StatementHandle::PopulateIpd(
      statement.GetDescriptorHandle(kImplementationRowDescriptor), statistics);
  EXPECT_EQ(wrong.sql_state, "HY024");
  // A fresh set with a single unknown type makes the first parameter fail, and the message must
  // name that type.
  tw::JobQueryStatistics bad;
  bad.undeclared_query_parameters.resize(1);
  bad.undeclared_query_parameters[0].parameter_type.type = "WIDGET";
  EXPECT_EQ(StatementHandle::PopulateIpd(ipd, bad).message,
            "Invalid Data Type: WIDGET");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
