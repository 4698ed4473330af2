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

class FakeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(setup_.Start("/tmp/tw_clients_e2e_XXXXXX", "demo-project"), "");
  }
  void TearDown() override { EXPECT_TRUE(setup_.Stop()); }

  static FakeSetup setup_;
};

FakeSetup FakeEnvironment::setup_;

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeEnvironment);

struct CommandRun {
  int status = -1;
  std::string output;
};

// Runs `command` through the shell with `input` on its standard input;
// standard error joins the output. The status is the pipeline's (head's),
// so a failing command shows in its output, not in the status.
CommandRun RunCommand(const std::string& command, const std::string& input) {
  const std::string input_file = FakeEnvironment::setup_.dir + "/input.txt";
  WriteFile(input_file, input);
  CommandRun run;
  // A client that never stops (printing forever) fails the case instead of
  // filling the memory: its run is bounded in time and in output.
  FILE* pipe = popen(("timeout 120 " + command + " <'" + input_file +
                      "' 2>&1 | head -c 1000000")
                         .c_str(),
                     "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.output.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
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
    EXPECT_THAT(bad.output, HasSubstr("no such column: nope"));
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
  EXPECT_THAT(run.output,
              HasSubstr("ok parameterised COUNT(*) as int, 2 polls"));
}

}  // namespace
