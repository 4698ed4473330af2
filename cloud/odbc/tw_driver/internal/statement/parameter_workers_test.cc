/*
 * Tests parameter binding and data at execution by calling the driver's internal ODBC functions on
 * a fixture statement, with a fake client answering for the service. Binding fills the application
 * and implementation parameter descriptors, and later calls are checked against those records. In
 * an exchange SQLParamData names a parameter by its token, SQLPutData collects its bytes, and the
 * next SQLParamData moves on to the following parameter or executes. The statement's state decides
 * which calls are accepted, so the tests set it by hand before the calls that depend on it.
 */
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::StatementFixture;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

class ParameterTest : public StatementFixture {
 protected:
  // Stands in for a preparation: the statement gets `count` parameters with no reported type and
  // no descriptor records, and no job is sent. It also puts a statement left in the middle of an
  // exchange back to STMT_PREPARED.
  void Parameters(std::size_t count) {
    statement().parameters.resize(count);
    statement().is_prepared = true;
    SetState(STMT_PREPARED);
  }
  const DescriptorRecord& Ipd(SQLSMALLINT number) {
    return statement()
        .GetDescriptorHandle(kImplementationParamDescriptor)
        ->RecordOrDefault(number);
  }
  const DescriptorRecord& Apd(SQLSMALLINT number) {
    return statement()
        .GetDescriptorHandle(kApplicationParamDescriptor)
        ->RecordOrDefault(number);
  }
  // Binds parameter `number` for data at execution with `indicator`.
  void BindAtExecution(SQLUSMALLINT number, SQLSMALLINT c_type,
                       SQLSMALLINT sql_type, SQLLEN* indicator,
                       SQLPOINTER token) {
    // The token travels in the value pointer argument, because there is no buffer to read at bind
    // time. `indicator` is bound by address, so the caller's variable has to live until the
    // exchange is over. A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(SQLBindParameterInternal(statement_handle(), number,
                                       SQL_PARAM_INPUT, c_type, sql_type, 100,
                                       0, token, 0, indicator),
              SQL_SUCCESS);
  }
  // SQLExecute's start of an exchange.
  void StartExchange() {
    statement().ResetDataAtExecution();
    SetState(STMT_NEED_DATA);
  }
  // SQLPutData takes a non-const pointer although the data is only input, hence the cast that lets
  // tests pass string literals.
  SQLRETURN Put(const void* data, SQLLEN length) {
    return SQLPutDataInternal(statement_handle(), const_cast<void*>(data),
                              length);
  }
};

TEST_F(ParameterTest, BindingSetsUpTheIpdAndDescribesSizes) {
  struct Case {
    SQLSMALLINT sql_type;
    SQLULEN column_size;
    SQLSMALLINT digits;
    SQLULEN length;  // 0: whatever the type sets
    SQLSMALLINT precision;
    SQLSMALLINT scale;
    // What SQLDescribeParam must answer, kept apart from the record's own fields because the two
    // differ for some types: SQL_INTEGER has precision 111 in the record but is described with
    // size 10 and 0 digits.
    SQLULEN described_size;
    SQLSMALLINT described_digits;
  };
  // The lengths follow from the digits: a timestamp takes 19 characters without a fraction and 19
  // + 1 + 3 = 23 with three fraction digits. The last row uses a size of 2^33, which would become
  // 0 if it passed through a 32-bit integer on the way.
  const Case cases[] = {
      {SQL_INTEGER, 0, 0, 0, 111, 0, 10, 0},
      {SQL_BIGINT, 0, 0, 0, 111, 0, 19, 0},
      {SQL_SMALLINT, 0, 0, 0, 111, 0, 5, 0},
      {SQL_TINYINT, 0, 0, 0, 111, 0, 3, 0},
      {SQL_TYPE_TIMESTAMP, 0, 0, 19, 0, 0, 19, 0},
      {SQL_TYPE_TIMESTAMP, 0, 3, 23, 3, 0, 23, 3},
      {SQL_NUMERIC, 38, 9, 38, 38, 9, 38, 9},
      {SQL_INTERVAL_SECOND, 0, 6, 9, 6, 112, 9, 6},
      {SQL_WVARCHAR, SQLULEN{1} << 33, 0, SQLULEN{1} << 33, 111, 0,
       SQLULEN{1} << 33, 0},
  };
  SetState(STMT_PREPARED);
  SQLINTEGER value = 0;
  for (const Case& c : cases) {
    // Clears the record of the case before, so that a precision or length left over from it can't
    // satisfy this one.
    ASSERT_TRUE(statement()
                    .GetDescriptorHandle(kImplementationParamDescriptor)
                    ->UnbindAllDescriptorRecordsFrom(0)
                    .IsEmpty());
    ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                       SQL_C_DEFAULT, c.sql_type, c.column_size,
                                       c.digits, &value, 0, nullptr),
              SQL_SUCCESS)
        << c.sql_type;
    if (c.length != 0) {
      EXPECT_EQ(Ipd(1).length, c.length) << c.sql_type;
    }
    EXPECT_EQ(Ipd(1).precision, c.precision) << c.sql_type;
    EXPECT_EQ(Ipd(1).scale, c.scale) << c.sql_type;
    // `digits` starts at -1, a value no case expects, so an output that was never written fails
    // the comparison below.
    SQLSMALLINT type = 0, digits = -1, nullable = -1;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeParamInternal(statement_handle(), 1, &type, &size,
                                       &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(type, c.sql_type);
    EXPECT_EQ(size, c.described_size) << c.sql_type;
    EXPECT_EQ(digits, c.described_digits) << c.sql_type;
    // The marker stays in the descriptor.
    EXPECT_EQ(Ipd(1).precision, c.precision);
  }
  // Neither binding nor describing moves the statement, even after all the cases.
  EXPECT_EQ(statement().state, STMT_PREPARED);
}

TEST_F(ParameterTest, BindingRefusalsAndTheMarkerPointer) {
  // Binding needs no prepared statement, so the refusals below come from the arguments: parameter
  // number 0, a buffer length of -1 and an unknown SQL type.
  SetState(STMT_ALLOCATED);
  EXPECT_EQ(SQLBindParameterInternal(statement_handle(), 0, SQL_PARAM_INPUT,
                                     SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                     nullptr),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "07009");
  EXPECT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, -1,
                                     nullptr),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY090");
  EXPECT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_CHAR, 12345, 1, 0, nullptr, 0,
                                     nullptr),
            SQL_ERROR);
  // A refused binding must leave nothing behind: after the two failed calls for parameter 1 there
  // is still no application record for it.
  EXPECT_FALSE(statement()
                   .GetDescriptorHandle(kApplicationParamDescriptor)
                   ->HasRecord(1));
  // A value pointer of -2 is the application's value, not a state change.
  EXPECT_EQ(SQLBindParameterInternal(
                statement_handle(), 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                SQL_VARCHAR, 1, 0,
                reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(-2)),
                0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  // The count is unknown before preparation, so the same call that fails here with HY010 succeeds
  // once Parameters has run.
  SQLSMALLINT count = -1;
  EXPECT_EQ(SQLNumParamsInternal(statement_handle(), &count), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY010");
  Parameters(2);
  EXPECT_EQ(SQLNumParamsInternal(statement_handle(), &count), SQL_SUCCESS);
  EXPECT_EQ(count, 2);
  // Parameter 2 is counted but was never bound or described, so it has no implementation record to
  // answer from. Being within the count is not enough.
  EXPECT_EQ(SQLDescribeParamInternal(statement_handle(), 2, nullptr, nullptr,
                                     nullptr, nullptr),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(),
            "Invalid descriptor index - no parameter for such value");
}

TEST_F(ParameterTest, PutDataPieces) {
  // One SQLPutData call with the return code and SQLSTATE it must give; an empty `sql_state` means
  // that no diagnostic is expected.
  struct Piece {
    std::vector<std::uint8_t> bytes;  // empty with `null_pointer`
    SQLLEN length;
    bool null_pointer;
    SQLRETURN code;
    const char* sql_state;
  };
  struct Case {
    const char* name;
    SQLSMALLINT c_type;
    SQLLEN indicator;
    std::vector<Piece> pieces;
    // The bytes the application record must hold after all the pieces, including those that were
    // refused.
    std::vector<std::uint8_t> collected;
    bool is_null;
  };
  // Two-byte little-endian units: "hi", a terminator, then an "x" that a null-terminated read must
  // not reach.
  const std::vector<std::uint8_t> wide = {'h', 0, 'i', 0, 0, 0, 'x', 0};
  // For SQL_C_LONG the length argument is ignored: 2 is passed, all 4 bytes are taken, and a
  // second piece is refused with HY019. For character and binary data pieces add up whatever the
  // indicator announced, so 2 + 4 + 1 = 7 bytes are kept although it said 5. Null and data exclude
  // each other in either order, and a refused piece leaves the earlier result as it was.
  const Case cases[] = {
      {"null", SQL_C_CHAR, SQL_DATA_AT_EXEC,
       {{{}, SQL_NULL_DATA, true, SQL_SUCCESS, ""}}, {}, true},
      {"empty", SQL_C_CHAR, SQL_DATA_AT_EXEC,
       {{{}, 0, false, SQL_SUCCESS, ""}}, {}, false},
      {"null then data", SQL_C_CHAR, SQL_DATA_AT_EXEC,
       {{{}, SQL_NULL_DATA, true, SQL_SUCCESS, ""},
        {{'a'}, 1, false, SQL_ERROR, "HY020"}},
       {}, true},
      {"data then null", SQL_C_CHAR, SQL_DATA_AT_EXEC,
       {{{'a'}, 1, false, SQL_SUCCESS, ""},
        {{}, SQL_NULL_DATA, true, SQL_ERROR, "HY020"}},
       {'a'}, false},
      {"wide NTS", SQL_C_WCHAR, SQL_DATA_AT_EXEC,
       {{wide, SQL_NTS, false, SQL_SUCCESS, ""}}, {'h', 0, 'i', 0}, false},
      {"narrow NTS", SQL_C_CHAR, SQL_DATA_AT_EXEC,
       {{{'a', 'b', 0, 'c'}, SQL_NTS, false, SQL_SUCCESS, ""}}, {'a', 'b'},
       false},
      {"fixed size takes its octet length", SQL_C_LONG, SQL_DATA_AT_EXEC,
       {{{1, 2, 3, 4}, 2, false, SQL_SUCCESS, ""},
        {{5, 6, 7, 8}, 4, false, SQL_ERROR, "HY019"}},
       {1, 2, 3, 4}, false},
      {"the length in the indicator is no total", SQL_C_BINARY,
       SQL_LEN_DATA_AT_EXEC(5),
       {{{1, 2}, 2, false, SQL_SUCCESS, ""},
        {{3, 4, 5, 6}, 4, false, SQL_SUCCESS, ""},
        {{7}, 1, false, SQL_SUCCESS, ""}},
       {1, 2, 3, 4, 5, 6, 7}, false},
      {"a length of 0 in the indicator", SQL_C_CHAR, SQL_LEN_DATA_AT_EXEC(0),
       {{{'a', 'b'}, 2, false, SQL_SUCCESS, ""},
        {{'c'}, 1, false, SQL_SUCCESS, ""}},
       {'a', 'b', 'c'}, false},
      {"null pointer", SQL_C_LONG, SQL_DATA_AT_EXEC,
       {{{}, 0, true, SQL_ERROR, "HY009"},
        {{}, 4, true, SQL_ERROR, "HY009"}},
       {}, false},
      {"negative length", SQL_C_CHAR, SQL_DATA_AT_EXEC,
       {{{'a'}, -7, false, SQL_ERROR, "HY090"}}, {}, false},
  };
  for (const Case& c : cases) {
    Parameters(1);
    // A local copy, because binding takes a non-const pointer and the cases are const.
    SQLLEN indicator = c.indicator;
    int token = 0;
    BindAtExecution(1, c.c_type, SQL_VARCHAR, &indicator, &token);
    StartExchange();
    SQLPOINTER named = nullptr;
    // This first call picks the parameter that the pieces belong to, so it has to come before any
    // Put.
    ASSERT_EQ(SQLParamDataInternal(statement_handle(), &named), SQL_NEED_DATA)
        << c.name;
    EXPECT_EQ(named, &token);
    for (const Piece& piece : c.pieces) {
      // An exact block, so that a read past the piece is seen.
      std::unique_ptr<std::uint8_t[]> block(
          new std::uint8_t[piece.bytes.size() + 1]);
      // The data pointer of an empty vector may be null, which memcpy must not be given even for 0
      // bytes.
      if (!piece.bytes.empty()) {
        std::memcpy(block.get(), piece.bytes.data(), piece.bytes.size());
      }
      // A piece without bytes still gets a real pointer unless the case asks for null. That
      // separates the empty value, which is accepted with length 0, from the null pointer that
      // gives HY009.
      EXPECT_EQ(Put(piece.null_pointer ? nullptr : block.get(), piece.length),
                piece.code)
          << c.name;
      EXPECT_EQ(StateOf(), piece.sql_state) << c.name;
    }
    EXPECT_EQ(Apd(1).put_data_buffer, c.collected) << c.name;
    EXPECT_EQ(Apd(1).put_data_is_null, c.is_null) << c.name;
  }
}

TEST_F(ParameterTest, ParamDataNamesEachParameterThenExecutes) {
  Parameters(3);
  // Parameters 1 and 3 are sent at execution, while parameter 2 has an ordinary length and its
  // value in a buffer. The exchange therefore has to step from 1 straight to 3.
  SQLLEN at_execution[2] = {SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC(4)};
  SQLLEN plain = 4;
  SQLINTEGER value = 7;
  // A token above 4 GiB comes back whole.
  const auto token = reinterpret_cast<SQLPOINTER>(
      static_cast<std::uintptr_t>(0x123456789AULL));
  BindAtExecution(1, SQL_C_CHAR, SQL_VARCHAR, &at_execution[0], token);
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 2, SQL_PARAM_INPUT,
                                     SQL_C_LONG, SQL_INTEGER, 0, 0, &value, 0,
                                     &plain),
            SQL_SUCCESS);
  BindAtExecution(3, SQL_C_BINARY, SQL_VARBINARY, &at_execution[1], &value);

  // No exchange has been started yet, so both calls are refused although the bindings are
  // complete.
  EXPECT_EQ(SQLParamDataInternal(statement_handle(), nullptr), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Function sequence error: Incorrect statement state");
  EXPECT_EQ(Put("x", 1), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY010");

  // The second round reuses the same bindings on a statement that has already executed. Bytes left
  // from the first round would show up as "abab" in the second request.
  for (int round = 0; round < 2; ++round) {
    StartExchange();
    SQLPOINTER named = nullptr;
    ASSERT_EQ(SQLParamDataInternal(statement_handle(), &named), SQL_NEED_DATA);
    EXPECT_EQ(named, token);
    EXPECT_EQ(statement().data_at_exec_param, 1);
    EXPECT_EQ(Put("ab", 2), SQL_SUCCESS);
    // Ends parameter 1 and opens parameter 3 in one call.
    ASSERT_EQ(SQLParamDataInternal(statement_handle(), &named), SQL_NEED_DATA);
    EXPECT_EQ(statement().data_at_exec_param, 3);
    EXPECT_EQ(Put("wxyz", 4), SQL_SUCCESS);
    // More pieces may follow until SQLParamData ends the parameter.
    EXPECT_EQ(statement().state, STMT_PUT_DATA);
    // The last step executes with the collected bytes.
    tw::PostQueryResults done;
    done.job_complete = true;
    done.statement_type = "INSERT";
    done.num_dml_affected_rows = 1;
    // The answer must be queued before the next SQLParamData, since that call finds no parameter
    // left and posts the query itself.
    fake().post_query().Queue(done);
    EXPECT_EQ(SQLParamDataInternal(statement_handle(), &named), SQL_SUCCESS);
    EXPECT_EQ(statement().state, STMT_EXECUTED);
    // 0 means that no parameter is waiting for data, as real parameters are numbered from 1.
    EXPECT_EQ(statement().data_at_exec_param, 0);
  }
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 2U);
  for (const auto& request : posted) {
    const auto& sent = request.query_request.query_parameters;
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(sent[0].parameter_value.value, "ab");
    EXPECT_EQ(sent[1].parameter_value.value, "7");
    // Binary values are sent in base64: the four bytes "wxyz" become eight characters, two of them
    // padding.
    EXPECT_EQ(sent[2].parameter_value.value, "d3h5eg==");
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
