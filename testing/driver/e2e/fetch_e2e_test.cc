// Fetching through the unixODBC Driver Manager from the local service fake
// (`tarnwell_fake --seed demo` on 127.0.0.1): row-wise and column-wise
// arrays with a bind offset, row statuses and guard words around every
// buffer, values read in pieces with SQLGetData, over type information and
// over queries. Each case runs through the narrow and the wide entry points.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;

// Written into the words around each buffer before a fetch and compared after it, so a write just
// outside a bound buffer shows up as a changed guard.
constexpr SQLUINTEGER kGuard = 0xDEADBEEF;

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// Registered during static initialisation, so the environment is in place before the tests run;
// GoogleTest takes ownership of the object, which is why nothing deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_fetch_e2e_XXXXXX", "demo-project"));

// The narrow or the wide form of the calls whose form matters here.
struct Form {
  const char* name;
  // Selects both the entry points and the character C type, so a test written once against Form
  // covers both sets of calls.
  bool wide;

  SQLRETURN TypeInfo(SQLHSTMT statement, SQLSMALLINT type) const {
    return wide ? SQLGetTypeInfoW(statement, type)
                : SQLGetTypeInfo(statement, type);
  }
  SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text) const {
    return ::korvel::cloud::odbc_e2e::ExecDirect(statement, text, wide);
  }
  // The character C type of this form and its unit size.
  SQLSMALLINT CharType() const { return wide ? SQL_C_WCHAR : SQL_C_CHAR; }
  // ODBC gives character buffer sizes and lengths in bytes, so the tests multiply character counts
  // by this. Room for two characters and a terminator is 3 bytes in the narrow form and 6 in the
  // wide one.
  std::size_t Unit() const { return wide ? sizeof(SQLWCHAR) : 1; }
  // A character buffer of this form as UTF-8 (up to its terminator).
  std::string Text(const void* buffer, std::size_t bytes) const {
    // The bound is the whole buffer, so a narrow value left without a terminator ends at `bytes`
    // instead of running on into the neighbouring memory. The wide branch passes the bound on as a
    // count of two-byte units.
    if (!wide) {
      return std::string(static_cast<const char*>(buffer),
                         strnlen(static_cast<const char*>(buffer), bytes));
    }
    return ToUtf8(static_cast<const SQLWCHAR*>(buffer), bytes / 2);
  }
  // Reads only the first diagnostic record, and must be called before the next call on the same
  // statement, which would replace the diagnostics. The state is five characters and a terminator;
  // an empty string means that no record was read in full.
  std::string FirstState(SQLHSTMT statement) const {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLCHAR message[512];
    if (SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message,
                      sizeof message, &length) != SQL_SUCCESS) {
      return "";
    }
    return reinterpret_cast<char*>(state);
  }
};

const Form kForms[] = {{"narrow", false}, {"wide", true}};

// The helper gives the tests their reference: the same catalogue result read in the plainest way,
// one row per fetch into one buffer. The array and piecewise reads are then compared with it
// rather than with a fixed list of names.
class FetchE2eTest : public ConnectedTest<> {
 protected:
  // Rows of the type-information result, one SQLFetch each.
  std::vector<std::string> TypeNamesOneByOne(const Form& form) {
    // A statement of its own keeps these bindings apart from the array attributes and bindings
    // that the calling test sets on another statement.
    SQLHSTMT statement = NewStatement();
    std::vector<std::string> names;
    EXPECT_EQ(form.TypeInfo(statement, SQL_ALL_TYPES), SQL_SUCCESS);
    char name[256];
    SQLLEN length = 0;
    EXPECT_EQ(SQLBindCol(statement, 1, form.CharType(), name, sizeof name,
                         &length),
              SQL_SUCCESS);
    // Anything but SQL_SUCCESS ends the loop, a truncated name (SQL_SUCCESS_WITH_INFO) included.
    while (SQLFetch(statement) == SQL_SUCCESS) {
      names.push_back(form.Text(name, sizeof name));
      // The length word counts bytes without the terminator. A six-letter name gives 6 in the
      // narrow form and 12 in the wide one; taking the UTF-8 size as the character count holds
      // because the names are ASCII.
      EXPECT_EQ(length, static_cast<SQLLEN>(names.back().size() * form.Unit()));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return names;
  }
};

// Row-wise: a structure per row with guard words before and after its
// fields, the rowset placed one row into the array by the bind offset.
TEST_F(FetchE2eTest, RowWiseArraysWithOffsetStatusesAndGuards) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::string> expected = TypeNamesOneByOne(form);
    // More than five rows means that a rowset of four cannot hold them all, so the test sees at
    // least two fetches: six rows would come as 4 and then 2.
    ASSERT_GT(expected.size(), 5u);
    // Both forms share this layout. The name field is sized for wide characters, so the narrow
    // form simply has twice as many characters of room.
    struct Row {
      SQLUINTEGER before;
      SQLWCHAR name[64];
      SQLLEN name_length;
      SQLSMALLINT data_type;
      SQLLEN data_type_length;
      SQLUINTEGER after;
    };
    constexpr SQLULEN kRowset = 4;
    // The bind offset skips rows[0], a rowset fills rows[1] to rows[4], and rows[5] stays behind
    // it as a fence.
    Row rows[kRowset + 2];
    for (Row& row : rows) {
      // Zeroing comes before the guards are set, or it would wipe them. It also gives
      // rows[0].name_length the known value that is checked at the end.
      std::memset(&row, 0, sizeof row);
      row.before = row.after = kGuard;
    }
    SQLUSMALLINT statuses[kRowset + 1];
    // One element more than the rowset needs, holding a marker that shows whether the driver
    // writes a fifth status.
    statuses[kRowset] = 0x5A5A;
    SQLULEN fetched = 0;
    // A byte count, added by the driver to the bound data and length addresses at fetch time.
    // Result row i therefore lands in rows[i + 1] although the columns are bound to rows[0]. The
    // driver keeps the pointer, so the variable must outlive the fetches.
    SQLLEN offset = sizeof(Row);
    SQLHSTMT statement = NewStatement();
    ASSERT_EQ(form.TypeInfo(statement, SQL_ALL_TYPES), SQL_SUCCESS);
    // A structure size here switches from column-wise to row-wise binding and is the distance from
    // one row's fields to the next row's. It must be sizeof(Row), padding included.
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                             reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                             reinterpret_cast<SQLPOINTER>(kRowset), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset,
                             0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, statuses, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched,
                             0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(statement, 1, form.CharType(), rows[0].name,
                         sizeof rows[0].name, &rows[0].name_length),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(statement, 2, SQL_C_SSHORT, &rows[0].data_type, 0,
                         &rows[0].data_type_length),
              SQL_SUCCESS);
    std::vector<std::string> names;
    SQLRETURN rc;
    while ((rc = SQLFetch(statement)) == SQL_SUCCESS) {
      ASSERT_GE(fetched, 1u);
      ASSERT_LE(fetched, kRowset);
      // All four statuses are checked, not just those of the fetched rows: after a last rowset of
      // two, entries 0 and 1 must say success and entries 2 and 3 must say no row, rather than
      // keep the values of the fetch before.
      for (SQLULEN i = 0; i < kRowset; ++i) {
        EXPECT_EQ(statuses[i], i < fetched ? SQL_ROW_SUCCESS : SQL_ROW_NOROW);
      }
      for (SQLULEN i = 0; i < fetched; ++i) {
        names.push_back(form.Text(rows[i + 1].name, sizeof rows[i + 1].name));
        EXPECT_EQ(rows[i + 1].data_type_length,
                  static_cast<SQLLEN>(sizeof(SQLSMALLINT)));
      }
    }
    // Tells a normal end of the result from a loop stopped by an error or a warning.
    EXPECT_EQ(rc, SQL_NO_DATA);
    EXPECT_EQ(names, expected);
    // Covers all six rows, so it also catches writes into the skipped first row and the row after
    // the rowset.
    for (const Row& row : rows) {
      EXPECT_EQ(row.before, kGuard);
      EXPECT_EQ(row.after, kGuard);
    }
    EXPECT_EQ(rows[0].name_length, 0);  // before the offset: untouched
    EXPECT_EQ(statuses[kRowset], 0x5A5A);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// Column-wise: one array per column, 8-byte length words, each array
// fenced by guard words.
TEST_F(FetchE2eTest, ColumnWiseArraysWithGuards) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::string> expected = TypeNamesOneByOne(form);
    constexpr SQLULEN kRowset = 3;
    // With column-wise binding the buffer length given to SQLBindCol is also the step between
    // character elements, so row i starts at names[i] only if this equals the inner array size.
    // Both forms step by the same number of bytes.
    constexpr std::size_t kName = 64 * sizeof(SQLWCHAR);
    struct {
      SQLUINTEGER before;
      unsigned char names[kRowset][kName];
      SQLUINTEGER after;
    } names_block;
    struct {
      SQLUINTEGER before;
      SQLLEN lengths[kRowset];
      SQLUINTEGER after;
    } lengths_block;
    // For a fixed-length C type the driver steps by the type's own size, whatever buffer length is
    // given. Three SQLINTEGER elements fill the array exactly, so stepping by a wider type would
    // run into `after`.
    struct {
      SQLUINTEGER before;
      SQLINTEGER sizes[kRowset];
      SQLUINTEGER after;
    } sizes_block;
    names_block.before = names_block.after = kGuard;
    lengths_block.before = lengths_block.after = kGuard;
    sizes_block.before = sizes_block.after = kGuard;
    SQLULEN fetched = 0;
    SQLHSTMT statement = NewStatement();
    ASSERT_EQ(form.TypeInfo(statement, SQL_ALL_TYPES), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                             reinterpret_cast<SQLPOINTER>(kRowset), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched,
                             0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(statement, 1, form.CharType(), names_block.names,
                         kName, lengths_block.lengths),
              SQL_SUCCESS);
    // COLUMN_SIZE, without a length word.
    ASSERT_EQ(SQLBindCol(statement, 3, SQL_C_SLONG, sizes_block.sizes, 0,
                         nullptr),
              SQL_SUCCESS);
    std::vector<std::string> names;
    // Only the first `fetched` elements are read, since a short last rowset leaves the others with
    // old contents. An early stop for another reason shows up in the comparison of the names
    // below.
    while (SQLFetch(statement) == SQL_SUCCESS) {
      for (SQLULEN i = 0; i < fetched; ++i) {
        names.push_back(form.Text(names_block.names[i], kName));
        EXPECT_EQ(lengths_block.lengths[i],
                  static_cast<SQLLEN>(names.back().size() * form.Unit()));
      }
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names_block.before, kGuard);
    EXPECT_EQ(names_block.after, kGuard);
    EXPECT_EQ(lengths_block.before, kGuard);
    EXPECT_EQ(lengths_block.after, kGuard);
    EXPECT_EQ(sizes_block.before, kGuard);
    EXPECT_EQ(sizes_block.after, kGuard);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// A value read in pieces of two characters, then SQL_NO_DATA; before the
// first fetch the read is refused.
TEST_F(FetchE2eTest, GetDataInPieces) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::string> expected = TypeNamesOneByOne(form);
    SQLHSTMT statement = NewStatement();
    ASSERT_EQ(form.TypeInfo(statement, SQL_ALL_TYPES), SQL_SUCCESS);
    unsigned char piece[3 * sizeof(SQLWCHAR)];
    // The driver is told this size, not the size of `piece`, which is larger than the narrow form
    // needs. The terminator takes one unit, leaving two characters per call.
    const SQLLEN room = static_cast<SQLLEN>(3 * form.Unit());
    SQLLEN length = 0;
    // The result is open but no row is current yet, so there is nothing to read from; the state
    // checked next is the one for an invalid cursor state.
    EXPECT_EQ(SQLGetData(statement, 1, form.CharType(), piece, room, &length),
              SQL_ERROR);
    EXPECT_EQ(form.FirstState(statement), "24000");
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    std::string read;
    SQLRETURN rc;
    // Each truncated call continues where the last one stopped. A seven-letter narrow name reports
    // lengths 7, 5 and 3 with a truncation warning, then 1 with SQL_SUCCESS; the wide form reports
    // twice those numbers.
    while ((rc = SQLGetData(statement, 1, form.CharType(), piece, room,
                            &length)) == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(form.FirstState(statement), "01004");
      // The bytes still to come, this piece included (ASCII names).
      EXPECT_EQ(length, static_cast<SQLLEN>(
                            (expected.front().size() - read.size()) *
                            form.Unit()));
      const std::string text = form.Text(piece, sizeof piece);
      EXPECT_EQ(text.size(), 2u);
      read += text;
    }
    ASSERT_EQ(rc, SQL_SUCCESS);
    const std::string last = form.Text(piece, sizeof piece);
    EXPECT_EQ(length, static_cast<SQLLEN>(last.size() * form.Unit()));
    read += last;
    EXPECT_EQ(read, expected.front());
    // The value has been returned in full, so another call on the same column and row must report
    // the end instead of starting over.
    EXPECT_EQ(SQLGetData(statement, 1, form.CharType(), piece, room, &length),
              SQL_NO_DATA);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// POSTs `body` to one of the fake's loopback control routes.
void PostToFake(const std::string& route, const std::string& body) {
  // The body and the address are put between single quotes for the shell, so neither may contain
  // one; JSON's double quotes pass through unchanged.
  const std::string command = "curl -s -o /dev/null -X POST -d '" + body +
                              "' '" + FakeEnvironment::setup_.endpoints.http +
                              route + "'";
  // A failed assertion returns from this function only, and the calling test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A query whose result comes in pages of two rows: column-wise rowsets of
// two cross the page ends (the later pages read ahead), and a value is
// read back in pieces.
TEST_F(FetchE2eTest, QueryRowsetsAcrossPages) {
  // Three rows are expected, so this page size puts two on the first page and one on the next.
  PostToFake("/_fake/knobs", R"({"page_size": 2})");
  const std::vector<std::string> expected = {"Ada Lovelace", "Grace Hopper",
                                             "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99"};
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    SQLHSTMT statement = NewStatement();
    constexpr SQLULEN kRowset = 2;
    SQLBIGINT ids[kRowset];
    SQLWCHAR names[kRowset][32];
    SQLLEN name_lengths[kRowset];
    SQLUSMALLINT statuses[kRowset];
    SQLULEN fetched = 0;
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                             reinterpret_cast<SQLPOINTER>(kRowset), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, statuses, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched,
                             0),
              SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(form.ExecDirect(
        statement,
        "SELECT customer_id, name FROM `shop.customers` ORDER BY "
        "customer_id")))
        << form.FirstState(statement);
    ASSERT_EQ(SQLBindCol(statement, 1, SQL_C_SBIGINT, ids, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(statement, 2, form.CharType(), names, sizeof names[0],
                         name_lengths),
              SQL_SUCCESS);
    std::vector<std::string> read;
    std::vector<SQLULEN> counts;
    while (SQLFetch(statement) == SQL_SUCCESS) {
      counts.push_back(fetched);
      for (SQLULEN i = 0; i < fetched; ++i) {
        EXPECT_EQ(statuses[i], SQL_ROW_SUCCESS);
        // The ids run from 1 without gaps, so the number of rows read so far, plus one, is the id
        // due next. The check must stay ahead of the push_back that changes that count.
        EXPECT_EQ(ids[i], static_cast<SQLBIGINT>(read.size() + 1));
        read.push_back(form.Text(names[i], sizeof names[i]));
      }
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(counts, (std::vector<SQLULEN>{2, 1}));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    int page_reads = 0;
    const nlohmann::json record =
        RequestRecord(FakeEnvironment::setup_.endpoints.http);
    for (const auto& request : record["requests"]) {
      const std::string target = request["target"];
      page_reads += target.find("pageToken=") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(page_reads, 1) << record.dump();  // row 3 is on a later page
    PostToFake("/_fake/reset", "{}");
    // The page size is posted again after the reset because the next form's pass needs pages of
    // two as well.
    PostToFake("/_fake/knobs", R"({"page_size": 2})");

    // The third name in pieces of two characters.
    statement = NewStatement();
    ASSERT_TRUE(SQL_SUCCEEDED(form.ExecDirect(
        statement, "SELECT name FROM `shop.customers` WHERE customer_id = 3")));
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    unsigned char piece[3 * sizeof(SQLWCHAR)];
    const SQLLEN room = static_cast<SQLLEN>(3 * form.Unit());
    SQLLEN length = 0;
    std::string whole;
    SQLRETURN rc;
    while ((rc = SQLGetData(statement, 1, form.CharType(), piece, room,
                            &length)) != SQL_NO_DATA) {
      // Needed to end the loop on an error, which is not SQL_NO_DATA and could otherwise repeat
      // without end.
      ASSERT_TRUE(SQL_SUCCEEDED(rc));
      // The third name is nine bytes of UTF-8, three to a character, so a narrow piece with room
      // for two bytes cannot hold a whole character; its bytes are joined raw and compared only
      // when complete. In UTF-16 each of these characters is one unit, so every wide piece can be
      // converted on its own.
      if (form.wide) {
        whole += form.Text(piece, sizeof piece);
      } else {
        whole.append(reinterpret_cast<char*>(piece),
                     strnlen(reinterpret_cast<char*>(piece), sizeof piece));
      }
    }
    EXPECT_EQ(whole, expected[2]);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  // The fake is shared by the tests of this process, so the small page size is not left behind for
  // others.
  PostToFake("/_fake/reset", "{}");
}

}  // namespace
