// A process that returns from main with its handles still open, while the
// driver reads the rest of a large result ahead on its own threads, must
// exit cleanly: nothing process-wide that those threads use may be torn
// down under them by the exit handlers. The application is a small C
// program run many times (the fault showed in most runs, not all), after
// one row and after many pages' worth.
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::RunCommand;
using ::korvel::cloud::odbc_e2e::WriteFile;

// With logging off, as most applications run: writing the log slows the
// driver's threads enough to hide the fault in most runs.
class QuietFakeEnvironment : public FakeEnvironment {
 public:
  QuietFakeEnvironment()
      : FakeEnvironment("/tmp/tw_exit_open_handles_e2e_XXXXXX",
                        "demo-project", "bench,demo") {}
  void SetUp() override {
    FakeEnvironment::SetUp();
    const std::string path = setup_.dir + "/odbcinst.ini";
    std::string ini = ReadFile(path);
    const auto at = ini.find("LogLevel=3");
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, 10, "LogLevel=0");
    WriteFile(path, ini);
  }
};

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QuietFakeEnvironment);

constexpr int kRuns = 25;

class ExitWithOpenHandlesE2eTest : public ::testing::TestWithParam<long> {};

TEST_P(ExitWithOpenHandlesE2eTest, EveryRunExitsWithStatusZero) {
  // The handles are left open on purpose, so a leak report at exit would
  // only restate that; crashes and memory errors still end the run.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 " +
      std::string(TW_EXIT_PROGRAM) + " " + std::to_string(GetParam());
  for (int run = 1; run <= kRuns; ++run) {
    const auto result = RunCommand(command);
    ASSERT_EQ(result.status, 0) << "run " << run << " of " << kRuns << ":\n"
                                << result.output;
  }
}

INSTANTIATE_TEST_SUITE_P(RowsFetched, ExitWithOpenHandlesE2eTest,
                         ::testing::Values(1L, 100000L),
                         [](const auto& info) {
                           return "After" + std::to_string(info.param) +
                                  "Rows";
                         });

}  // namespace
