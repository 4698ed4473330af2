#include "cloud/odbc/tw_driver/export_frames.h"

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/recording_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_tw_driver_testing::RecordedCall;
using odbc_tw_driver_testing::RecordingWorkers;
using odbc_tw_driver_testing::WorkerRecorder;
using odbc_tw_driver_testing::WriteNarrowText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Frames = ExportFrames<RecordingWorkers>;

SQLWCHAR* W(std::u16string& text) {
  return reinterpret_cast<SQLWCHAR*>(&text[0]);
}
std::u16string Read(const SQLWCHAR* text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

std::vector<std::string> States(const HandleHeader& handle) {
  std::vector<std::string> states;
  for (const auto& record : handle.diagnostics.records) {
    states.push_back(record.sql_state);
  }
  return states;
}

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : connection_(&environment_), statement_(&connection_) {
    WorkerRecorder::Instance().Reset();
  }
  ~FrameTest() override { WorkerRecorder::Instance().Reset(); }

  RecordedCall OnlyCall() { return WorkerRecorder::Instance().OnlyCall(); }

  EnvironmentHandle environment_;
  ConnectionHandle connection_;
  StatementHandle statement_;
};

struct InTextCase {
  const char* name;
  std::u16string text;
  SQLINTEGER length;
  std::string expected_text;
  std::int64_t expected_length;
};

TEST_F(FrameTest, WideTextArgumentsReachTheWorkerAsUtf8) {
  const InTextCase cases[] = {
      {"ascii nts", u"SELECT 1", SQL_NTS, "SELECT 1", SQL_NTS},
      {"ascii explicit", u"SELECT 1", 8, "SELECT 1", 8},
      {"explicit prefix", u"SELECT 1", 6, "SELECT", 6},
      {"non-ascii explicit", u"\u00e4\u00f6\u00fc", 3,
       "\xc3\xa4\xc3\xb6\xc3\xbc", 6},
      {"zero length is the empty text", u"abc", 0, "", 0},
      {"surrogate pair", u"\U0001F600", 2, "\xf0\x9f\x98\x80", 4},
  };
  for (const auto& c : cases) {
    WorkerRecorder::Instance().Reset();
    std::u16string text = c.text;
    EXPECT_EQ(Frames::SQLExecDirectW(&statement_, W(text), c.length),
              SQL_SUCCESS)
        << c.name;
    RecordedCall call = OnlyCall();
    ASSERT_EQ(call.worker, "SQLExecDirectInternal") << c.name;
    EXPECT_EQ(call.args[0].pointer, &statement_) << c.name;
    EXPECT_EQ(call.args[1].text, c.expected_text) << c.name;
    EXPECT_EQ(call.args[2].number, c.expected_length) << c.name;
  }
}

TEST_F(FrameTest, EachNameKeepsItsOwnLengthRule) {
  std::u16string catalog = u"cat", schema = u"\u4e2d\u6587";
  EXPECT_EQ(Frames::SQLColumnsW(&statement_, W(catalog), SQL_NTS, W(schema), 2,
                                nullptr, 7, nullptr, SQL_NTS),
            SQL_SUCCESS);
  RecordedCall call = OnlyCall();
  EXPECT_EQ(call.args[1].text, "cat");
  EXPECT_EQ(call.args[2].number, SQL_NTS);
  EXPECT_EQ(call.args[4].number, 6);  // two 3-byte characters
  EXPECT_EQ(call.args[5].pointer, nullptr);
  EXPECT_EQ(call.args[6].number, 7);  // a null name keeps its length
}

// Each argument-only form hands every text, with its own length, to its
// worker in parameter order, between the form's other arguments.
TEST_F(FrameTest, ArgumentOnlyFormsKeepTheParameterOrder) {
  std::u16string a = u"a", b = u"bb", c = u"ccc", d = u"dddd", e = u"eeeee",
                 f = u"ffffff";
  struct Case {
    const char* worker;
    std::function<SQLRETURN()> call;
    std::vector<std::string> expected;
  };
  StatementHandle* s = &statement_;
  const Case cases[] = {
      {"SQLPrepareInternal", [&] { return Frames::SQLPrepareW(s, W(a), 1); },
       {"a", "1"}},
      {"SQLTablesInternal",
       [&] {
         return Frames::SQLTablesW(s, W(a), 1, W(b), 2, W(c), 3, W(d), 4);
       },
       {"a", "1", "bb", "2", "ccc", "3", "dddd", "4"}},
      {"SQLProcedureColumnsInternal",
       [&] {
         return Frames::SQLProcedureColumnsW(s, W(a), 1, W(b), 2, W(c), 3,
                                             W(d), 4);
       },
       {"a", "1", "bb", "2", "ccc", "3", "dddd", "4"}},
      {"SQLForeignKeysInternal",
       [&] {
         return Frames::SQLForeignKeysW(s, W(a), 1, W(b), 2, W(c), 3, W(d), 4,
                                        W(e), 5, W(f), 6);
       },
       {"a", "1", "bb", "2", "ccc", "3", "dddd", "4", "eeeee", "5", "ffffff",
        "6"}},
      {"SQLPrimaryKeysInternal",
       [&] { return Frames::SQLPrimaryKeysW(s, W(a), 1, W(b), 2, W(c), 3); },
       {"a", "1", "bb", "2", "ccc", "3"}},
      {"SQLProcedureInternal",
       [&] { return Frames::SQLProceduresW(s, W(a), 1, W(b), 2, W(c), 3); },
       {"a", "1", "bb", "2", "ccc", "3"}},
      {"SQLSpecialColumnsInternal",
       [&] {
         return Frames::SQLSpecialColumnsW(s, SQL_BEST_ROWID, W(a), 1, W(b), 2,
                                           W(c), 3, SQL_SCOPE_SESSION,
                                           SQL_NO_NULLS);
       },
       {"1", "a", "1", "bb", "2", "ccc", "3", "2", "0"}},
      {"SQLStatisticsInternal",
       [&] {
         return Frames::SQLStatisticsW(s, W(a), 1, W(b), 2, W(c), 3,
                                       SQL_INDEX_ALL, SQL_ENSURE);
       },
       {"a", "1", "bb", "2", "ccc", "3", "1", "1"}},
      {"SQLSetCursorNameInternal",
       [&] { return Frames::SQLSetCursorNameW(s, W(c), 3); }, {"ccc", "3"}},
      {"SQLColumnPrivilegesInternal",
       [&] {
         return Frames::SQLColumnPrivilegesW(s, W(a), 1, W(b), 2, W(c), 3,
                                             W(d), 4);
       },
       {"a", "1", "bb", "2", "ccc", "3", "dddd", "4"}},
      {"SQLTablePrivilegesInternal",
       [&] {
         return Frames::SQLTablePrivilegesW(s, W(a), 1, W(b), 2, W(c), 3);
       },
       {"a", "1", "bb", "2", "ccc", "3"}},
  };
  for (const auto& k : cases) {
    WorkerRecorder::Instance().Reset();
    EXPECT_EQ(k.call(), SQL_SUCCESS) << k.worker;
    RecordedCall call = OnlyCall();
    ASSERT_EQ(call.worker, k.worker);
    ASSERT_FALSE(call.args.empty()) << k.worker;
    EXPECT_EQ(call.args[0].pointer, s) << k.worker;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < call.args.size(); ++i) {
      const auto& arg = call.args[i];
      rest.push_back(arg.text ? *arg.text : std::to_string(arg.number));
    }
    EXPECT_EQ(rest, k.expected) << k.worker;
  }
}

TEST_F(FrameTest, FailedConversionIsReportedAndSkipsTheWorker) {
  std::u16string text = u"x";
  statement_.diagnostics.AddStatusRecord(odbc_internal::StatusRecord("01004", "old"));
  EXPECT_EQ(Frames::SQLExecDirectW(&statement_, W(text), -7), SQL_ERROR);
  EXPECT_THAT(WorkerRecorder::Instance().Calls(), IsEmpty());
  EXPECT_THAT(States(statement_), ElementsAre("HY090"));
}

TEST_F(FrameTest, WrongHandleKindFailsTheLockAndIsReported) {
  EXPECT_EQ(Frames::SQLExecute(&connection_), SQL_ERROR);
  EXPECT_THAT(WorkerRecorder::Instance().Calls(), IsEmpty());
  ASSERT_THAT(States(connection_), ElementsAre("HY000"));
  EXPECT_EQ(connection_.diagnostics.records[0].message,
            "Failed to create handle lock. Possible resource exhaustion or "
            "initialization failure.");

  // Environment attributes refuse without a report.
  EXPECT_EQ(Frames::SQLGetEnvAttr(&statement_, SQL_ATTR_ODBC_VERSION, nullptr,
                                  0, nullptr),
            SQL_ERROR);
  EXPECT_THAT(States(statement_), IsEmpty());
}

// A failed lock is a new call on the handle: its report replaces the
// records before it, so repeated failures keep one record. Reading
// diagnostics with a wrong handle type posts nothing and keeps them.
TEST_F(FrameTest, LockFailureReplacesTheHandlesRecords) {
  connection_.diagnostics.AddStatusRecord(
      odbc_internal::StatusRecord("01004", "old"));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(Frames::SQLExecute(&connection_), SQL_ERROR);
  }
  ASSERT_THAT(States(connection_), ElementsAre("HY000"));

  SQLCHAR state[6] = {0};
  SQLWCHAR wide_state[6] = {0};
  SQLSMALLINT length = 0;
  EXPECT_EQ(Frames::SQLGetDiagRec(SQL_HANDLE_STMT, &connection_, 1, state,
                                  nullptr, nullptr, 0, &length),
            SQL_ERROR);
  EXPECT_EQ(Frames::SQLGetDiagRecW(SQL_HANDLE_DESC, &connection_, 1,
                                   wide_state, nullptr, nullptr, 0, &length),
            SQL_ERROR);
  EXPECT_EQ(Frames::SQLGetDiagField(SQL_HANDLE_STMT, &connection_, 1,
                                    SQL_DIAG_SQLSTATE, state, 6, &length),
            SQL_ERROR);
  EXPECT_THAT(WorkerRecorder::Instance().Calls(), IsEmpty());
  EXPECT_THAT(States(connection_), ElementsAre("HY000"));
}

TEST_F(FrameTest, NullHandleReachesTheWorkerWithoutLock) {
  EXPECT_EQ(Frames::SQLFetch(nullptr), SQL_SUCCESS);
  EXPECT_EQ(OnlyCall().worker, "SQLFetchInternal");
}

TEST_F(FrameTest, AllocationDispatchesByType) {
  SQLHANDLE out = nullptr;
  struct Case {
    SQLSMALLINT type;
    SQLHANDLE input;
    const char* worker;
  };
  const Case cases[] = {
      {SQL_HANDLE_ENV, nullptr, "SQLAllocEnvHandle"},
      {SQL_HANDLE_DBC, &environment_, "SQLAllocConnHandle"},
      {SQL_HANDLE_STMT, &connection_, "SQLAllocStmtHandle"},
      {SQL_HANDLE_DESC, &connection_, "SQLAllocDescHandle"},
  };
  for (const auto& c : cases) {
    WorkerRecorder::Instance().Reset();
    EXPECT_EQ(Frames::SQLAllocHandle(c.type, c.input, &out), SQL_SUCCESS);
    EXPECT_EQ(OnlyCall().worker, c.worker);
  }
  WorkerRecorder::Instance().Reset();
  EXPECT_EQ(Frames::SQLAllocHandle(5, &environment_, &out), SQL_INVALID_HANDLE);
  EXPECT_THAT(WorkerRecorder::Instance().Calls(), IsEmpty());
  // A statement requested on an environment: the lock refuses.
  EXPECT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, &environment_, &out),
            SQL_ERROR);
}

TEST_F(FrameTest, ExceptionsBecomeDiagnostics) {
  struct Case {
    const char* name;
    std::function<SQLRETURN(RecordedCall&)> behaviour;
    const char* state;
  };
  const Case cases[] = {
      {"bad_alloc", [](RecordedCall&) -> SQLRETURN { throw std::bad_alloc(); },
       "HY001"},
      {"runtime_error",
       [](RecordedCall&) -> SQLRETURN { throw std::runtime_error("boom"); },
       "HY000"},
      {"not an exception", [](RecordedCall&) -> SQLRETURN { throw 42; },
       "HY000"},
  };
  for (const auto& c : cases) {
    statement_.diagnostics.Clear();
    WorkerRecorder::Instance().SetBehaviour(c.behaviour);
    EXPECT_EQ(Frames::SQLFetch(&statement_), SQL_ERROR) << c.name;
    EXPECT_THAT(States(statement_), ElementsAre(c.state)) << c.name;
  }
  // The lock was released: the next call on the handle gets through.
  WorkerRecorder::Instance().Reset();
  EXPECT_EQ(Frames::SQLFetch(&statement_), SQL_SUCCESS);
}

TEST_F(FrameTest, ExceptionAfterAFreeLeavesTheFreedHandleAlone) {
  // The free holds only the parent's lock, and the handle may be gone by the
  // time the exception reaches the frame (ASan sees any read of it).
  struct Case {
    const char* name;
    bool bad_alloc;
  };
  const Case cases[] = {{"bad_alloc", true}, {"runtime_error", false}};
  for (const auto& c : cases) {
    auto* doomed = new StatementHandle(&connection_);
    WorkerRecorder::Instance().SetBehaviour(
        [&](RecordedCall&) -> SQLRETURN {
          delete doomed;
          if (c.bad_alloc) throw std::bad_alloc();
          throw std::runtime_error("after free");
        });
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, doomed), SQL_ERROR)
        << c.name;
    EXPECT_THAT(States(connection_), IsEmpty()) << c.name;
  }
}

struct OutTextCase {
  const char* name;
  std::string worker_text;  // UTF-8
  SQLSMALLINT capacity;     // characters
  std::u16string expected;
  SQLSMALLINT expected_length;
  SQLRETURN expected_rc;
};

TEST_F(FrameTest, WideTextResultsAreCutTerminatedAndCountedInCharacters) {
  const OutTextCase cases[] = {
      {"fits", "abc", 10, u"abc", 3, SQL_SUCCESS},
      {"exactly the capacity", "abcd", 4, u"abc", 4, SQL_SUCCESS_WITH_INFO},
      {"non-ascii", "\xc3\xa4\xc3\xb6", 3, u"\u00e4\u00f6", 2, SQL_SUCCESS},
      {"pair not split", "a\xf0\x9f\x98\x80", 3, u"a", 3,
       SQL_SUCCESS_WITH_INFO},
      {"one character buffer", "abc", 1, u"", 3, SQL_SUCCESS_WITH_INFO},
  };
  for (const auto& c : cases) {
    statement_.diagnostics.Clear();
    WorkerRecorder::Instance().Reset();
    std::size_t given = 0;
    bool zeroed = true;
    WorkerRecorder::Instance().SetBehaviour([&](RecordedCall& call) {
      given = static_cast<std::size_t>(call.args[3].number);
      auto* scratch = static_cast<const char*>(call.args[2].pointer);
      for (std::size_t i = 0; i < given; ++i) zeroed = zeroed && scratch[i] == 0;
      return WriteNarrowText(call, c.worker_text, 2, 3, 4, false);
    });
    std::vector<SQLWCHAR> buffer(c.capacity + 4, 0x7777);
    SQLSMALLINT length = -1;
    EXPECT_EQ(Frames::SQLDescribeColW(&statement_, 1, buffer.data(),
                                      c.capacity, &length, nullptr, nullptr,
                                      nullptr, nullptr),
              c.expected_rc)
        << c.name;
    EXPECT_EQ(Read(buffer.data()), c.expected) << c.name;
    EXPECT_EQ(buffer[c.capacity], 0x7777) << c.name << ": wrote past the buffer";
    EXPECT_EQ(length, c.expected_length) << c.name;
    EXPECT_TRUE(zeroed) << c.name;
    EXPECT_GE(given, 4096u) << c.name;
    if (c.expected_rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_THAT(States(statement_), ElementsAre("01004")) << c.name;
    }
  }
}

TEST_F(FrameTest, ScratchGrowsWithTheWorkersText) {
  constexpr SQLSMALLINT kCapacity = 5000;
  std::string text;
  for (int i = 0; i < 4500; ++i) text += "\xe4\xb8\xad";  // 4500 characters
  std::size_t given = 0;
  WorkerRecorder::Instance().SetBehaviour([&](RecordedCall& call) {
    given = static_cast<std::size_t>(call.args[3].number);
    return WriteNarrowText(call, text, 2, 3, 4, false);
  });
  std::vector<SQLWCHAR> buffer(kCapacity, 0);
  SQLSMALLINT length = 0;
  EXPECT_EQ(Frames::SQLDescribeColW(&statement_, 1, buffer.data(), kCapacity,
                                    &length, nullptr, nullptr, nullptr,
                                    nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(given, text.size() + 1);  // the second run
  EXPECT_EQ(length, 4500);
  EXPECT_EQ(buffer[4499], 0x4e2d);
  EXPECT_EQ(buffer[4500], 0);
}

TEST_F(FrameTest, ReadOnlyWorkerRunsAgainWhenItsTextDidNotFit) {
  const std::string text(6000, 'n');
  WorkerRecorder::Instance().SetBehaviour([&](RecordedCall& call) {
    return WriteNarrowText(call, text, 1, 2, 3, false);
  });
  std::vector<SQLWCHAR> buffer(10, 0);
  SQLSMALLINT length = 0;
  EXPECT_EQ(Frames::SQLGetCursorNameW(&statement_, buffer.data(), 10, &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(WorkerRecorder::Instance().Calls().size(), 2u);
  EXPECT_EQ(length, 6000);
  EXPECT_EQ(Read(buffer.data()), std::u16string(9, u'n'));
}

TEST_F(FrameTest, ByteCountedBuffersReportBytes) {
  WorkerRecorder::Instance().SetBehaviour([](RecordedCall& call) {
    return WriteNarrowText(call, "HY000 message", 4, 5, 6, false);
  });
  SQLWCHAR buffer[8];
  std::memset(buffer, 0x55, sizeof(buffer));
  SQLSMALLINT length = 0;
  EXPECT_EQ(Frames::SQLGetDiagFieldW(SQL_HANDLE_STMT, &statement_, 1,
                                     SQL_DIAG_MESSAGE_TEXT, buffer, 10,
                                     &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Read(buffer), u"HY00");  // 10 bytes hold 4 characters and a zero
  EXPECT_EQ(length, 2 * 13);
  // Reading diagnostics posts none.
  EXPECT_THAT(States(statement_), IsEmpty());
}

TEST_F(FrameTest, DiagRecWideConvertsStateAndMessage) {
  WorkerRecorder::Instance().SetBehaviour([](RecordedCall& call) {
    std::memcpy(call.args[3].pointer, "42S02", 6);
    return WriteNarrowText(call, "table not found", 5, 6, 7, false);
  });
  SQLWCHAR state[6] = {0};
  SQLWCHAR message[64] = {0};
  SQLSMALLINT length = 0;
  EXPECT_EQ(Frames::SQLGetDiagRecW(SQL_HANDLE_STMT, &statement_, 1, state,
                                   nullptr, message, 64, &length),
            SQL_SUCCESS);
  EXPECT_EQ(Read(state), u"42S02");
  EXPECT_EQ(Read(message), u"table not found");
  EXPECT_EQ(length, 15);

  WorkerRecorder::Instance().SetBehaviour(
      [](RecordedCall&) -> SQLRETURN { return SQL_NO_DATA; });
  state[0] = u'X';
  EXPECT_EQ(Frames::SQLGetDiagRecW(SQL_HANDLE_STMT, &statement_, 2, state,
                                   nullptr, message, 64, &length),
            SQL_NO_DATA);
  EXPECT_EQ(state[0], 0);
}

TEST_F(FrameTest, ConnectWideChecksItsArguments) {
  struct Case {
    const char* name;
    std::u16string server;
    bool null_user;
    std::u16string user;
    std::u16string auth;
    SQLRETURN expected;
    const char* state;  // nullptr: the worker runs
  };
  const Case cases[] = {
      {"empty server", u"", true, u"", u"", SQL_ERROR, "HY090"},
      {"user without authentication", u"dsn", false, u"me", u"", SQL_ERROR,
       "28000"},
      {"no user", u"dsn", true, u"", u"", SQL_SUCCESS, nullptr},
      {"user and authentication", u"dsn", false, u"me", u"pw", SQL_SUCCESS,
       nullptr},
  };
  for (const auto& c : cases) {
    connection_.diagnostics.Clear();
    WorkerRecorder::Instance().Reset();
    std::u16string server = c.server, user = c.user, auth = c.auth;
    EXPECT_EQ(Frames::SQLConnectW(&connection_, W(server), SQL_NTS,
                                  c.null_user ? nullptr : W(user), SQL_NTS,
                                  W(auth), SQL_NTS),
              c.expected)
        << c.name;
    if (c.state != nullptr) {
      EXPECT_THAT(States(connection_), ElementsAre(c.state)) << c.name;
      EXPECT_THAT(WorkerRecorder::Instance().Calls(), IsEmpty()) << c.name;
    } else {
      RecordedCall call = OnlyCall();
      EXPECT_EQ(call.args[1].text, "dsn") << c.name;
      EXPECT_EQ(call.args[3].text, std::string(c.user.begin(), c.user.end()))
          << c.name;
      if (c.null_user) {
        EXPECT_EQ(call.args[4].number, 0) << c.name;
      }
    }
  }
}

TEST_F(FrameTest, SetConnectAttrWideConvertsOnlyTextAttributes) {
  std::u16string catalog = u"proj\u00e9";
  EXPECT_EQ(Frames::SQLSetConnectAttrW(&connection_, SQL_ATTR_CURRENT_CATALOG,
                                       W(catalog),
                                       static_cast<SQLINTEGER>(2 * catalog.size())),
            SQL_SUCCESS);
  RecordedCall call = OnlyCall();
  EXPECT_EQ(call.args[2].text, "proj\xc3\xa9");
  EXPECT_EQ(call.args[3].number, 6);

  WorkerRecorder::Instance().Reset();
  EXPECT_EQ(Frames::SQLSetConnectAttrW(&connection_, SQL_ATTR_LOGIN_TIMEOUT,
                                       reinterpret_cast<SQLPOINTER>(30), 0),
            SQL_SUCCESS);
  EXPECT_EQ(OnlyCall().args[2].pointer, reinterpret_cast<SQLPOINTER>(30));
}

TEST_F(FrameTest, SetConnectAttrWideOneByteLengthIsEmptyText) {
  // No terminator anywhere: the frame must not read past the one byte given.
  SQLWCHAR unterminated[1] = {u'x'};
  EXPECT_EQ(Frames::SQLSetConnectAttrW(&connection_, SQL_ATTR_CURRENT_CATALOG,
                                       unterminated, 1),
            SQL_SUCCESS);
  RecordedCall call = OnlyCall();
  EXPECT_EQ(call.args[2].text, "");
  EXPECT_EQ(call.args[3].number, 0);
}

// SQLColAttributes reaches its worker with the ODBC 2 identifier; a numeric
// one passes the wide form untouched.
TEST_F(FrameTest, OdbcTwoColumnAttributesReachTheirWorker) {
  SQLLEN number = 0;
  EXPECT_EQ(Frames::SQLColAttributesW(&statement_, 2, SQL_COLUMN_PRECISION,
                                      nullptr, 0, nullptr, &number),
            SQL_SUCCESS);
  RecordedCall call = OnlyCall();
  EXPECT_EQ(call.worker, "SQLColAttributesInternal");
  EXPECT_EQ(call.args[1].number, 2);
  EXPECT_EQ(call.args[2].number, SQL_COLUMN_PRECISION);
}

// With the driver's own workers: the exports kept for their names only
// answer "HYC00".
TEST_F(FrameTest, LockOnlyExportsReportNotImplemented) {
  using Driver = ExportFrames<DriverWorkers>;
  const SQLRETURN results[] = {
      Driver::SQLBulkOperations(&statement_, SQL_ADD),
      Driver::SQLExtendedFetch(&statement_, SQL_FETCH_NEXT, 0, nullptr,
                               nullptr),
  };
  for (SQLRETURN rc : results) EXPECT_EQ(rc, SQL_ERROR);
  ASSERT_THAT(States(statement_), ElementsAre("HYC00"));
  EXPECT_EQ(statement_.diagnostics.records[0].message,
            "Optional feature not implemented");
}

// A null output buffer asks for the length: success, the full length and no
// record. A real buffer too small for the text, a zero-length one included,
// is cut with "01004".
TEST_F(FrameTest, NullOutputBufferIsALengthQuery) {
  struct Case {
    const char* name;
    // The worker's buffer, buffer length and length output argument
    // indices, and whether its length output is an SQLINTEGER.
    std::size_t buffer, length, output;
    bool integer_output;
    bool counts_bytes;
    HandleHeader* handle;
    std::function<SQLRETURN(SQLWCHAR*, SQLSMALLINT, std::int64_t*)> call;
  };
  ConnectionHandle* c = &connection_;
  StatementHandle* s = &statement_;
  std::u16string in = u"DSN=x";
  const Case cases[] = {
      {"SQLDriverConnectW", 4, 5, 6, false, false, c,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = Frames::SQLDriverConnectW(c, nullptr, W(in), SQL_NTS,
                                                  out, bl, &l,
                                                  SQL_DRIVER_NOPROMPT);
         *len = l;
         return rc;
       }},
      {"SQLBrowseConnectW", 3, 4, 5, false, false, c,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc =
             Frames::SQLBrowseConnectW(c, W(in), SQL_NTS, out, bl, &l);
         *len = l;
         return rc;
       }},
      {"SQLGetInfoW", 2, 3, 4, false, true, c,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = Frames::SQLGetInfoW(c, SQL_DBMS_NAME, out, bl, &l);
         *len = l;
         return rc;
       }},
      {"SQLGetConnectAttrW", 2, 3, 4, true, true, c,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLINTEGER l = -1;
         SQLRETURN rc = Frames::SQLGetConnectAttrW(c, SQL_ATTR_CURRENT_CATALOG,
                                                   out, bl, &l);
         *len = l;
         return rc;
       }},
      {"SQLNativeSqlW", 3, 4, 5, true, false, c,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLINTEGER l = -1;
         SQLRETURN rc = Frames::SQLNativeSqlW(c, W(in), SQL_NTS, out, bl, &l);
         *len = l;
         return rc;
       }},
      {"SQLDescribeColW", 2, 3, 4, false, false, s,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = Frames::SQLDescribeColW(s, 1, out, bl, &l, nullptr,
                                                nullptr, nullptr, nullptr);
         *len = l;
         return rc;
       }},
      {"SQLGetCursorNameW", 1, 2, 3, false, false, s,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = Frames::SQLGetCursorNameW(s, out, bl, &l);
         *len = l;
         return rc;
       }},
      {"SQLColAttributeW", 3, 4, 5, false, true, s,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = Frames::SQLColAttributeW(s, 1, SQL_DESC_NAME, out, bl,
                                                 &l, nullptr);
         *len = l;
         return rc;
       }},
      {"SQLColAttributesW", 3, 4, 5, false, true, s,
       [&](SQLWCHAR* out, SQLSMALLINT bl, std::int64_t* len) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = Frames::SQLColAttributesW(s, 1, SQL_COLUMN_LABEL, out,
                                                  bl, &l, nullptr);
         *len = l;
         return rc;
       }},
  };
  const std::string text = "abcdef";
  for (const auto& k : cases) {
    const std::int64_t full = k.counts_bytes ? 12 : 6;
    WorkerRecorder::Instance().Reset();
    WorkerRecorder::Instance().SetBehaviour([&](RecordedCall& call) {
      return WriteNarrowText(call, text, k.buffer, k.length, k.output,
                             k.integer_output);
    });
    k.handle->diagnostics.Clear();
    for (SQLSMALLINT claimed : {0, 100}) {
      std::int64_t length = 0;
      EXPECT_EQ(k.call(nullptr, claimed, &length), SQL_SUCCESS) << k.name;
      EXPECT_EQ(length, full) << k.name;
      EXPECT_THAT(States(*k.handle), IsEmpty()) << k.name;
    }

    k.handle->diagnostics.Clear();
    SQLWCHAR buffer[2] = {0x7777, 0x7777};
    std::int64_t length = 0;
    EXPECT_EQ(k.call(buffer, 0, &length), SQL_SUCCESS_WITH_INFO) << k.name;
    EXPECT_EQ(length, full) << k.name;
    EXPECT_EQ(buffer[0], 0x7777) << k.name;
    EXPECT_THAT(States(*k.handle), ElementsAre("01004")) << k.name;
  }
}

// A worker that may run again is handed a small scratch first, whatever
// capacity the application claims, and a larger one only for a text that
// did not fit.
TEST_F(FrameTest, ScratchIsSizedFromTheTextNotTheClaimedCapacity) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t expected_last_given;
    std::size_t expected_runs;
  };
  const Case cases[] = {
      {"short text", "catalog", NarrowScratch::kStackBytes, 1},
      {"long text", std::string(5000, 'c'), 5001, 2},
  };
  constexpr SQLINTEGER kClaimedBytes = 2000000;
  std::vector<SQLWCHAR> buffer(kClaimedBytes / 2, 0);
  for (const auto& c : cases) {
    WorkerRecorder::Instance().Reset();
    std::size_t given = 0;
    WorkerRecorder::Instance().SetBehaviour([&](RecordedCall& call) {
      given = static_cast<std::size_t>(call.args[3].number);
      return WriteNarrowText(call, c.text, 2, 3, 4, true);
    });
    SQLINTEGER length = 0;
    EXPECT_EQ(Frames::SQLGetConnectAttrW(&connection_,
                                         SQL_ATTR_CURRENT_CATALOG,
                                         buffer.data(), kClaimedBytes, &length),
              SQL_SUCCESS)
        << c.name;
    EXPECT_EQ(given, c.expected_last_given) << c.name;
    EXPECT_EQ(WorkerRecorder::Instance().Calls().size(), c.expected_runs)
        << c.name;
    EXPECT_EQ(length, static_cast<SQLINTEGER>(2 * c.text.size())) << c.name;
    EXPECT_EQ(Read(buffer.data()), std::u16string(c.text.begin(), c.text.end()))
        << c.name;
  }
}

// With a negative buffer length the wide form fails as the narrow one does,
// and like it still hands back the SQLSTATE and the message length.
TEST_F(FrameTest, DiagRecWideWithNegativeLengthStillGivesStateAndLength) {
  WorkerRecorder::Instance().SetBehaviour([](RecordedCall& call) {
    std::memcpy(call.args[3].pointer, "42S02", 6);
    return WriteNarrowText(call, "table not found", 5, 6, 7, false);
  });
  SQLWCHAR state[6] = {0};
  SQLWCHAR message[4] = {0x7777, 0x7777, 0x7777, 0x7777};
  SQLSMALLINT length = -1;
  EXPECT_EQ(Frames::SQLGetDiagRecW(SQL_HANDLE_STMT, &statement_, 1, state,
                                   nullptr, message, -1, &length),
            SQL_ERROR);
  EXPECT_EQ(Read(state), u"42S02");
  EXPECT_EQ(length, 15);
  EXPECT_EQ(message[0], 0x7777);
}

// Each text with a length is read for exactly that many characters, from
// buffers that hold nothing more (ASan sees any read past them); only
// SQL_NTS reads to the terminator.
TEST_F(FrameTest, ConnectWideReadsExactlyTheGivenLengths) {
  struct Case {
    const char* name;
    std::u16string user;  // stored without a terminator unless it has one
    SQLSMALLINT user_length;
    std::u16string auth;
    SQLSMALLINT auth_length;
    std::string expected_user;
    std::string expected_auth;
  };
  const Case cases[] = {
      {"unterminated", u"user", 4, u"pw", 2, "user", "pw"},
      {"shorter than the text", std::u16string(u"userXYZ\0", 8), 4,
       std::u16string(u"pwXY\0", 5), 2, "user", "pw"},
      {"terminated with SQL_NTS", std::u16string(u"me\0", 3), SQL_NTS,
       std::u16string(u"secret\0", 7), SQL_NTS, "me", "secret"},
      {"zero user length is no user", u"user", 0, u"pw", 2, "", ""},
  };
  for (const auto& c : cases) {
    connection_.diagnostics.Clear();
    WorkerRecorder::Instance().Reset();
    std::vector<SQLWCHAR> server = {u'd', u's', u'n'};
    std::vector<SQLWCHAR> user(c.user.begin(), c.user.end());
    std::vector<SQLWCHAR> auth(c.auth.begin(), c.auth.end());
    EXPECT_EQ(Frames::SQLConnectW(&connection_, server.data(), 3, user.data(),
                                  c.user_length, auth.data(), c.auth_length),
              SQL_SUCCESS)
        << c.name;
    RecordedCall call = OnlyCall();
    ASSERT_EQ(call.worker, "SQLConnectInternal") << c.name;
    EXPECT_EQ(call.args[1].text, "dsn") << c.name;
    EXPECT_EQ(call.args[3].text, c.expected_user) << c.name;
    EXPECT_EQ(call.args[5].text, c.expected_auth) << c.name;
  }
}

// A text descriptor field's length counts bytes; only SQL_NTS reads to the
// terminator.
TEST_F(FrameTest, SetDescFieldWideReadsExactlyTheGivenBytes) {
  struct Case {
    const char* name;
    std::u16string value;
    SQLINTEGER length;
    std::string expected;
  };
  const Case cases[] = {
      {"unterminated", u"col", 6, "col"},
      {"shorter than the text", std::u16string(u"column\0", 7), 6, "col"},
      {"one byte is empty", u"c", 1, ""},
      {"SQL_NTS", std::u16string(u"column\0", 7), SQL_NTS, "column"},
  };
  DescriptorHandle descriptor(kExplicitDescriptor, &connection_);
  for (const auto& c : cases) {
    WorkerRecorder::Instance().Reset();
    std::vector<SQLWCHAR> value(c.value.begin(), c.value.end());
    EXPECT_EQ(Frames::SQLSetDescFieldW(&descriptor, 1, SQL_DESC_NAME,
                                       value.data(), c.length),
              SQL_SUCCESS)
        << c.name;
    RecordedCall call = OnlyCall();
    ASSERT_EQ(call.worker, "SQLSetDescFieldInternal") << c.name;
    EXPECT_EQ(call.args[3].text, c.expected) << c.name;
    EXPECT_EQ(call.args[4].number, static_cast<std::int64_t>(c.expected.size()))
        << c.name;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
