// SQLGetInfo (plain, A and W) and SQLGetFunctions through the exported
// frames with the driver's own workers, on a connection whose settings the
// fixture fills.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "prøject-" and U+1F600 (a surrogate pair in UTF-16).
constexpr char kCatalogUtf8[] = "pr\xc3\xb8ject-\xf0\x9f\x98\x80";
const std::u16string kCatalogUtf16 = u"pr\u00f8ject-\U0001F600";

using NarrowGetInfo = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER,
                                    SQLSMALLINT, SQLSMALLINT*);

class InfoExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_),
        SQL_SUCCESS);
    connection()->connected = true;
    connection()->dsn_configuration.DsnName = "Lager-DSN";
    connection()->dsn_configuration.Catalog = kCatalogUtf8;
  }
  void TearDown() override {
    connection()->connected = false;
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_),
              SQL_SUCCESS);
  }

  ConnectionHandle* connection() {
    return static_cast<ConnectionHandle*>(connection_);
  }
  std::vector<std::string> States() {
    std::vector<std::string> states;
    for (const auto& record : connection()->diagnostics.records) {
      states.push_back(record.sql_state);
    }
    return states;
  }

  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
};

struct NarrowCase {
  const char* name;
  SQLUSMALLINT type;
  bool null_buffer;
  SQLSMALLINT buffer_length;
  SQLRETURN rc;
  std::string text;     // text types: what the buffer holds
  std::size_t width;    // numeric types: 2 or 4
  SQLUINTEGER number;
  SQLSMALLINT length;
};

TEST_F(InfoExportsTest, NarrowForms) {
  const NarrowCase cases[] = {
      {"text", SQL_DRIVER_NAME, false, 64, SQL_SUCCESS,
       "ODBC Driver For Tarnwell", 0, 0, 24},
      {"non-ascii catalog", SQL_DATABASE_NAME, false, 64, SQL_SUCCESS,
       kCatalogUtf8, 0, 0, 13},
      {"data source", SQL_DATA_SOURCE_NAME, false, 64, SQL_SUCCESS,
       "Lager-DSN", 0, 0, 9},
      {"length query", SQL_DATABASE_NAME, true, 0, SQL_SUCCESS, "", 0, 0, 13},
      {"truncated", SQL_DRIVER_VER, false, 4, SQL_SUCCESS_WITH_INFO, "1.4", 0,
       0, 5},
      {"catalog cut before the pair", SQL_DATABASE_NAME, false, 12,
       SQL_SUCCESS_WITH_INFO, "pr\xc3\xb8ject-", 0, 0, 13},
      {"16-bit", SQL_MAX_IDENTIFIER_LEN, false, 64, SQL_SUCCESS, "", 2, 255,
       2},
      {"32-bit", SQL_ASYNC_MODE, false, 64, SQL_SUCCESS, "", 4,
       SQL_AM_STATEMENT, 4},
      {"32-bit mask", SQL_STRING_FUNCTIONS, false, 0, SQL_SUCCESS, "", 4,
       0xF16DB9, 4},
  };
  const std::pair<const char*, NarrowGetInfo> forms[] = {
      {"SQLGetInfo", &Frames::SQLGetInfo},
      {"SQLGetInfoA", &Frames::SQLGetInfoA}};
  for (const auto& [form, get_info] : forms) {
    for (const NarrowCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << form << ": " << c.name);
      unsigned char buffer[64];
      std::memset(buffer, 0xAB, sizeof(buffer));
      SQLSMALLINT length = -1;
      EXPECT_EQ(get_info(connection_, c.type, c.null_buffer ? nullptr : buffer,
                         c.buffer_length, &length),
                c.rc);
      EXPECT_EQ(length, c.length);
      if (c.rc == SQL_SUCCESS_WITH_INFO) {
        EXPECT_THAT(States(), ElementsAre("01004"));
      } else {
        EXPECT_THAT(States(), IsEmpty());
      }
      if (c.null_buffer) {
        EXPECT_EQ(buffer[0], 0xAB);
      } else if (c.width == 0) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), c.text);
      } else {
        SQLUINTEGER number = 0;
        if (c.width == 2) {
          SQLUSMALLINT small;
          std::memcpy(&small, buffer, 2);
          number = small;
        } else {
          std::memcpy(&number, buffer, 4);
        }
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(buffer[c.width], 0xAB);
      }
    }
  }
}

struct WideCase {
  const char* name;
  SQLUSMALLINT type;
  std::string catalog;  // the connection's catalog for this case
  bool null_buffer;
  SQLSMALLINT buffer_length;  // bytes
  SQLRETURN rc;
  std::u16string text;
  SQLSMALLINT length;  // bytes
};

TEST_F(InfoExportsTest, WideFormReportsUtf16Bytes) {
  const std::string long_utf8 = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "\xc3\xa9";  // 6000 bytes
    return text;
  }();
  const std::u16string long_utf16(3000, u'\u00e9');
  const WideCase cases[] = {
      {"text", SQL_DRIVER_NAME, kCatalogUtf8, false, 256, SQL_SUCCESS,
       u"ODBC Driver For Tarnwell", 48},
      {"non-ascii catalog", SQL_DATABASE_NAME, kCatalogUtf8, false, 256,
       SQL_SUCCESS, kCatalogUtf16, 20},
      {"length query", SQL_DATABASE_NAME, kCatalogUtf8, true, 0, SQL_SUCCESS,
       u"", 20},
      {"length query with a length", SQL_DATABASE_NAME, kCatalogUtf8, true,
       256, SQL_SUCCESS, u"", 20},
      {"never inside the pair", SQL_DATABASE_NAME, kCatalogUtf8, false, 20,
       SQL_SUCCESS_WITH_INFO, u"pr\u00f8ject-", 20},
      {"pair fits", SQL_DATABASE_NAME, kCatalogUtf8, false, 22, SQL_SUCCESS,
       kCatalogUtf16, 20},
      {"truncated constant", SQL_DRIVER_VER, kCatalogUtf8, false, 8,
       SQL_SUCCESS_WITH_INFO, u"1.4", 10},
      {"zero buffer", SQL_DRIVER_VER, kCatalogUtf8, false, 0,
       SQL_SUCCESS_WITH_INFO, u"", 10},
      {"over 4096 bytes, whole", SQL_DATABASE_NAME, long_utf8, false, 8192,
       SQL_SUCCESS, long_utf16, 6000},
      {"over 4096 bytes, cut", SQL_DATABASE_NAME, long_utf8, false, 100,
       SQL_SUCCESS_WITH_INFO, long_utf16.substr(0, 49), 6000},
      {"over 4096 bytes, length query", SQL_DATABASE_NAME, long_utf8, true, 0,
       SQL_SUCCESS, u"", 6000},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.name);
    connection()->dsn_configuration.Catalog = c.catalog;
    std::vector<SQLWCHAR> buffer(8192, 0xABAB);
    SQLSMALLINT length = -1;
    EXPECT_EQ(Frames::SQLGetInfoW(connection_, c.type,
                                  c.null_buffer ? nullptr : buffer.data(),
                                  c.buffer_length, &length),
              c.rc);
    EXPECT_EQ(length, c.length);
    if (c.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_THAT(States(), ElementsAre("01004"));
    } else {
      EXPECT_THAT(States(), IsEmpty());
    }
    if (c.null_buffer || c.buffer_length == 0) {
      EXPECT_EQ(buffer[0], 0xABAB);
    } else {
      EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer.data())),
                c.text);
      // Nothing is written past the buffer length.
      EXPECT_EQ(buffer[c.buffer_length / 2], 0xABAB);
    }
  }
}

TEST_F(InfoExportsTest, WideFormCopiesNumbersAndChecksTheConnection) {
  SQLUSMALLINT small = 0;
  SQLSMALLINT length = 0;
  EXPECT_EQ(Frames::SQLGetInfoW(connection_, SQL_MAX_IDENTIFIER_LEN, &small,
                                0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(small, 255);
  EXPECT_EQ(length, 2);
  SQLUINTEGER mask = 0;
  EXPECT_EQ(Frames::SQLGetInfoW(connection_, SQL_SQL92_PREDICATES, &mask,
                                sizeof(mask), &length),
            SQL_SUCCESS);
  EXPECT_EQ(mask, 0x3F07u);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(Frames::SQLGetInfoW(connection_, SQL_ASYNC_MODE, &mask, -1,
                                &length),
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("HY090"));
  EXPECT_EQ(Frames::SQLGetInfoW(connection_, SQL_XOPEN_CLI_YEAR, &mask, 64,
                                &length),
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("HY096"));

  connection()->connected = false;
  SQLWCHAR text[16] = {0};
  EXPECT_EQ(Frames::SQLGetInfoW(connection_, SQL_DRIVER_ODBC_VER, text,
                                sizeof(text), &length),
            SQL_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text)), u"03.80");
  EXPECT_EQ(length, 10);
  EXPECT_EQ(Frames::SQLGetInfoW(connection_, SQL_DRIVER_NAME, text,
                                sizeof(text), &length),
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("08003"));
}

TEST_F(InfoExportsTest, GetFunctions) {
  struct Case {
    SQLUSMALLINT id;
    SQLUSMALLINT expected;
  } const singles[] = {
      {SQL_API_SQLFETCHSCROLL, SQL_TRUE},
      {SQL_API_SQLSETPOS, SQL_FALSE},
      {SQL_API_SQLBULKOPERATIONS, SQL_FALSE},
      {SQL_API_SQLGETTYPEINFO, SQL_TRUE},
      {SQL_API_SQLCOLUMNPRIVILEGES, SQL_TRUE},
      {SQL_API_SQLTABLEPRIVILEGES, SQL_TRUE},
  };
  for (const Case& c : singles) {
    SQLUSMALLINT answer = 0xFFFF;
    EXPECT_EQ(Frames::SQLGetFunctions(connection_, c.id, &answer),
              SQL_SUCCESS);
    EXPECT_EQ(answer, c.expected) << c.id;
  }

  std::array<SQLUSMALLINT, 100> array;
  array.fill(0xFFFF);
  ASSERT_EQ(Frames::SQLGetFunctions(connection_, SQL_API_ALL_FUNCTIONS,
                                    array.data()),
            SQL_SUCCESS);
  EXPECT_EQ(array[SQL_API_SQLSETPOS], SQL_FALSE);
  EXPECT_EQ(array[SQL_API_SQLBULKOPERATIONS], SQL_FALSE);
  EXPECT_EQ(array[SQL_API_SQLGETTYPEINFO], SQL_TRUE);
  EXPECT_EQ(array[0], 0xFFFF);

  std::array<SQLUSMALLINT, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE> bitmap;
  bitmap.fill(0xFFFF);
  ASSERT_EQ(Frames::SQLGetFunctions(connection_, SQL_API_ODBC3_ALL_FUNCTIONS,
                                    bitmap.data()),
            SQL_SUCCESS);
  for (const Case& c : singles) {
    EXPECT_EQ(SQL_FUNC_EXISTS(bitmap.data(), c.id), c.expected) << c.id;
  }
  EXPECT_EQ(bitmap[100], 0);

  EXPECT_EQ(Frames::SQLGetFunctions(connection_, SQL_API_SQLFETCH, nullptr),
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("HY024"));
  connection()->connected = false;
  SQLUSMALLINT answer = 0;
  EXPECT_EQ(Frames::SQLGetFunctions(connection_, SQL_API_SQLFETCH, &answer),
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("08003"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
