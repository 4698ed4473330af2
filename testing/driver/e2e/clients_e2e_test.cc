// Ordinary ODBC clients through the unixODBC Driver Manager against the
// local service fake: isql and iusql (narrow and wide) print the demo rows
// and a bad query's message, and the pyodbc cases of pyodbc_cases.py pass
// under /usr/bin/python3.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_clients_e2e_XXXXXX", "demo-project"));

// `command` with `input` on its standard input, bounded in time and output.
CommandRun RunCommand(const std::string& command, const std::string& input) {
  return ::korvel::cloud::odbc_e2e::RunCommand(FakeEnvironment::setup_, command,
                                               input);
}

TEST(ClientsE2eTest, IsqlAndIusqlPrintRowsAndErrors) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  for (const char* program : {"isql", "iusql"}) {
    SCOPED_TRACE(program);
    const std::string command = std::string(program) + " -v -b TarnwellFake";
    CommandRun rows = RunCommand(
        command,
        "SELECT customer_id, name FROM `shop.customers` ORDER BY customer_id\n"
        "SELECT c.name, o.order_id FROM `shop.customers` c JOIN `shop.orders` "
        "o ON o.customer_id = c.customer_id ORDER BY o.order_id\n");
    EXPECT_EQ(rows.status, 0) << rows.output;
    EXPECT_THAT(rows.output, HasSubstr("Ada Lovelace"));
    if (std::string(program) == "isql") {
      // iusql narrows each UTF-16 unit to one byte when it prints.
      EXPECT_THAT(rows.output,
                  HasSubstr("\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99"));
    }
    EXPECT_THAT(rows.output, HasSubstr("3 rows fetched"));
    EXPECT_THAT(rows.output, HasSubstr("102"));
    CommandRun bad = RunCommand(command, "SELECT nope FROM `shop.customers`\n");
    EXPECT_THAT(bad.output, HasSubstr("Unrecognized name: nope"));
    EXPECT_THAT(bad.output, HasSubstr("[Korvel][ODBC Tarnwell Driver]"));
  }
}

TEST(ClientsE2eTest, PyodbcCases) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run =
      RunCommand("/usr/bin/python3 '" + std::string(source) +
                     "/testing/driver/e2e/pyodbc_cases.py' TarnwellFake '" +
                     FakeEnvironment::setup_.endpoints.http + "'",
                 "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ok closing rolls back"));
  EXPECT_THAT(run.output, HasSubstr("ok scalar functions in a filter"));
  EXPECT_THAT(run.output,
              HasSubstr("ok parameterised COUNT(*) as int, 2 polls"));
}

}  // namespace
