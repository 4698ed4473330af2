// A process that exits with its handles still open, while the driver reads
// the rest of a large result ahead on its own threads, must exit cleanly and
// soon: the driver stops its threads before any library tears its state
// down. The application is a small C program (programs/) whose own exit
// handler runs after every library's and holds the process a moment, so a
// driver thread still inside a torn-down library crashes it run after run.
// Every case runs several instances at once, many times over.
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "absl/strings/str_cat.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::RunCommand;
using ::korvel::cloud::odbc_e2e::WriteFile;

// With logging off, as most applications run (logging slows the driver's
// threads); the cases that log turn it on in their connection string.
class QuietFakeEnvironment : public FakeEnvironment {
 public:
  QuietFakeEnvironment()
      : FakeEnvironment("/tmp/tw_exit_open_handles_e2e_XXXXXX",
                        "demo-project", "bench:250000,demo") {}
  void SetUp() override {
    FakeEnvironment::SetUp();
    const std::string path = setup_.dir + "/odbcinst.ini";
    std::string ini = ReadFile(path);
    const auto at = ini.find("LogLevel=3");
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, 10, "LogLevel=0");
    WriteFile(path, ini);
  }
  static std::string Dir() { return setup_.dir; }
};

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QuietFakeEnvironment);

constexpr int kRuns = 8;
constexpr int kInstancesAtOnce = 3;
// The longest the exit handlers that run before the program's own may take.
constexpr long kExitBoundMs = 1500;

struct ExitCase {
  const char* name;
  long rows;
  // "return" from main, exit() from a "thread" during a fetch, or return
  // and "free-at-exit" from the application's own exit handler.
  const char* mode;
  const char* settings;  // appended to the connection string
  bool logging;
};

const char kStorage[] =
    "AllowHtapiForLargeResults=1;LargeResultsMinRows=1;MaxThreads=4";

const ExitCase kCases[] = {
    {"PagedAfterOneRow", 1, "return", "", false},
    {"PagedMidResult", 100000, "return", "", false},
    {"PagedMidResultLogging", 100000, "return", "", true},
    {"PagedExitFromThreadDuringFetch", 20000, "thread", "", false},
    {"PagedFreedByExitHandler", 100000, "free-at-exit", "", false},
    {"StorageAfterOneRow", 1, "return", kStorage, false},
    {"StorageMidResult", 100000, "return", kStorage, false},
    {"StorageMidResultLogging", 100000, "return", kStorage, true},
    {"StorageExitFromThreadDuringFetch", 20000, "thread", kStorage, false},
    {"StorageFreedByExitHandler", 100000, "free-at-exit", kStorage, false},
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitWithOpenHandlesE2eTest : public ::testing::TestWithParam<ExitCase> {
};

TEST_P(ExitWithOpenHandlesE2eTest, EveryRunExitsWithStatusZeroWithinBound) {
  const ExitCase& c = GetParam();
  std::string settings = c.settings;
  if (c.logging) {
    absl::StrAppend(&settings, settings.empty() ? "" : ";",
                    "LogLevel=3;LogPath=", QuietFakeEnvironment::Dir());
  }
  // The handles are left open on purpose, so a leak report at exit would
  // only restate that; crashes and memory errors still end the run.
  const std::string one = absl::StrCat(
      "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 ", TW_EXIT_PROGRAM, " ",
      c.rows, " ", c.mode, " '", settings, "'");
  // Several instances at once; each one's status and output in turn.
  std::string command = "dir=$(mktemp -d); ";
  for (int i = 0; i < kInstancesAtOnce; ++i) {
    absl::StrAppend(&command, "(", one, " >$dir/", i, " 2>&1; echo \"status $?\" >>$dir/", i, ") & ");
  }
  absl::StrAppend(&command, "wait; cat");
  for (int i = 0; i < kInstancesAtOnce; ++i) absl::StrAppend(&command, " $dir/", i);
  absl::StrAppend(&command, "; rm -rf $dir");
  for (int run = 1; run <= kRuns; ++run) {
    const auto result = RunCommand(command);
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> statuses;
    const std::regex status_line(R"(status (\d+))");
    for (std::sregex_iterator it(result.output.begin(), result.output.end(),
                                 status_line), end;
         it != end; ++it) {
      statuses.push_back((*it)[1]);
    }
    EXPECT_THAT(statuses, ::testing::Each("0"))
        << "run " << run << " of " << kRuns << ":\n" << result.output;
    ASSERT_EQ(statuses.size(), kInstancesAtOnce) << result.output;
    const std::regex took_line(R"(exit handlers took (\d+) ms)");
    int exits = 0;
    for (std::sregex_iterator it(result.output.begin(), result.output.end(),
                                 took_line), end;
         it != end; ++it) {
      ++exits;
      EXPECT_LE(std::stol((*it)[1]), kExitBoundMs) << result.output;
    }
    EXPECT_EQ(exits, kInstancesAtOnce) << result.output;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitWithOpenHandlesE2eTest,
                         ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
