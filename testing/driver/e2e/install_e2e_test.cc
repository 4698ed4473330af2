// Installing as a Linux ODBC driver: `cmake --install` of this build tree
// into a fresh prefix, the driver registered from the installed odbcinst
// template with `odbcinst -i -d -f` into a private ODBCSYSINI, then a
// connection, a query and a data source added through that registration.
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;

// Runs `command` through the shell; its status and output (with standard
// error).
int RunShell(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  return pclose(pipe);
}

class FakeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(setup_.Start("/tmp/tw_install_e2e_XXXXXX", "demo-project"), "");
    const char* build = std::getenv("TW_BINARY_DIR");
    ASSERT_NE(build, nullptr) << "run through ctest, which sets TW_BINARY_DIR";
    prefix_ = setup_.dir + "/prefix";
    ASSERT_EQ(RunShell(std::string(TW_CMAKE_COMMAND) + " --install '" + build +
                      "' --prefix '" + prefix_ + "'",
                  &install_output_),
              0)
        << install_output_;
    // The private configuration starts with no driver registered.
    WriteFile(setup_.dir + "/odbcinst.ini", "");
  }
  void TearDown() override { EXPECT_TRUE(setup_.Stop()); }

  static FakeSetup setup_;
  static std::string prefix_;
  static std::string install_output_;
};

FakeSetup FakeEnvironment::setup_;
std::string FakeEnvironment::prefix_;
std::string FakeEnvironment::install_output_;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeEnvironment);

TEST(InstallE2eTest, RegisterFromTheInstalledTemplateAndConnect) {
  const std::string& prefix = FakeEnvironment::prefix_;
  const std::string templ = prefix + "/share/tarnwell-odbc/odbcinst.ini";
  // The library under the prefix's library directory ("lib", or the
  // multiarch one for a /usr prefix), named by Driver= and Setup=.
  const std::string text = ReadFile(templ);
  const std::size_t driver = text.find("\nDriver=");
  ASSERT_NE(driver, std::string::npos) << text;
  const std::size_t begin = driver + 8;
  const std::string library = text.substr(begin, text.find('\n', begin) - begin);
  EXPECT_EQ(library.rfind(prefix + "/lib", 0), 0u) << library;
  EXPECT_THAT(library, ::testing::EndsWith("/libtarnwellodbc.so"));
  // The section's entries, then only comments (the logging keys' help).
  const std::string entries = "[Tarnwell]\nDescription=ODBC driver for "
                              "Tarnwell\nDriver=" + library + "\nSetup=" +
                              library + "\n";
  ASSERT_EQ(text.substr(0, entries.size()), entries);
  std::istringstream comments(text.substr(entries.size()));
  for (std::string line; std::getline(comments, line);) {
    EXPECT_EQ(line.rfind("; ", 0), 0u) << line;
  }
  EXPECT_THAT(text, HasSubstr("Nothing is logged,\n; anywhere, unless LogPath "
                              "names an existing directory"));
  ASSERT_EQ(access(library.c_str(), R_OK), 0) << library;

  std::string output;
  ASSERT_EQ(RunShell("odbcinst -i -d -f '" + templ + "'", &output), 0) << output;
  output.clear();
  ASSERT_EQ(RunShell("odbcinst -q -d", &output), 0) << output;
  EXPECT_THAT(output, HasSubstr("[Tarnwell]"));
  const std::string registered =
      ReadFile(FakeEnvironment::setup_.dir + "/odbcinst.ini");
  EXPECT_THAT(registered, HasSubstr("Driver=" + library + "\n"));

  // The data source of the private odbc.ini names the driver "Tarnwell".
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  SQLCHAR in[] = "DSN=TarnwellFake";
  ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, in, SQL_NTS, nullptr,
                                             0, nullptr, SQL_DRIVER_NOPROMPT)));
  // The Driver Manager loaded the installed copy.
  EXPECT_THAT(ReadFile("/proc/self/maps"), HasSubstr(library));
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  SQLCHAR query[] = "SELECT COUNT(*) FROM `shop.customers`";
  ASSERT_EQ(SQLExecDirect(stmt, query, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  SQLBIGINT count = 0;
  ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_SBIGINT, &count, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(count, 3);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);

  // The template's Setup= line lets the installer reach ConfigDSN.
  const std::string attributes = std::string("DSN=FromTemplate") + '\0' +
                                 "Catalog=demo-project" + '\0' + '\0';
  EXPECT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, "Tarnwell",
                                  attributes.c_str()));
  EXPECT_THAT(ReadFile(FakeEnvironment::setup_.dir + "/odbc.ini"),
              HasSubstr("[FromTemplate]"));
}

}  // namespace
