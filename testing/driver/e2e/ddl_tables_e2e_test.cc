// Tables made with DDL through the Driver Manager against the fake in its
// default mode: the pyodbc cases of pyodbc_ddl_cases.py (catalog functions,
// column descriptions, values of every type both ways, the refusals), and
// an unqualified name resolved through the data source's default dataset.
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace korvel {
namespace cloud {
namespace odbc_e2e {
namespace {

using ::testing::HasSubstr;

::testing::Environment* const kFake = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_e2e_ddl_XXXXXX", "demo-project"));

TEST(DdlTablesPyodbcTest, TablesMadeWithDdlAreListedDescribedAndChecked) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run = RunPyodbcCases(source, "pyodbc_ddl_cases.py");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ok all"));
}

}  // namespace
}  // namespace odbc_e2e
}  // namespace cloud
}  // namespace korvel
