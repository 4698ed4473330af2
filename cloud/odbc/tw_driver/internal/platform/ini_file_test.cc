/*
 * Checks the parser on literal text and the reader on real paths in a temporary directory. The
 * parser tests pin down merging, trimming and the rule that the first key wins; the reader test
 * goes through the three outcomes, with a directory and a FIFO as unreadable cases.
 */
#include "cloud/odbc/tw_driver/internal/platform/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(ParseIniTextTest, FollowsOdbcIniRules) {
  const std::string text =
      "Key=before any section\n"
      "; comment\n"
      "# another comment\n"
      "[Sales]\r\n"
      "  Driver = Tarnwell  \r\n"
      "Catalog=proj=with=equals\n"
      "line without equals\n"
      "Empty=\n"
      "catalog=second spelling ignored\n"
      "\n"
      "[ Spaced Name ]\n"
      "A=1\n"
      "[sales]\n"
      "Extra=continues the first section\n";
  IniFile file = ParseIniText(text);
  ASSERT_EQ(file.sections.size(), 2u);
  EXPECT_EQ(file.sections[0].name, "Sales");
  // "catalog" repeats "Catalog" in another case and is dropped, while "Extra", written under the
  // later "[sales]", lands at the end of the first section.
  EXPECT_THAT(file.sections[0].entries,
              ElementsAre(Pair("Driver", "Tarnwell"),
                          Pair("Catalog", "proj=with=equals"),
                          Pair("Empty", ""),
                          Pair("Extra", "continues the first section")));
  EXPECT_EQ(file.sections[1].name, "Spaced Name");

  const IniSection* sales = file.FindSection("SALES");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->Find("CATALOG").value_or("?"), "proj=with=equals");
  EXPECT_FALSE(sales->Find("Missing").has_value());
  EXPECT_EQ(file.FindSection("nope"), nullptr);
}

TEST(ParseIniTextTest, KeepsLinesLongerThanAThousandCharacters) {
  const std::string long_value(5000, 'v');
  IniFile file = ParseIniText("[D]\nKey=" + long_value + "\n");
  ASSERT_EQ(file.sections.size(), 1u);
  EXPECT_EQ(file.sections[0].Find("key").value_or(""), long_value);
}

class ReadIniFileTest : public ::testing::Test {
 protected:
  testing::ScopedTempDir temp_dir_{"ini_file_test_"};
  // Initialized from temp_dir_, so it must stay declared after it.
  const std::string dir_ = temp_dir_.path();
};

TEST_F(ReadIniFileTest, ReportsMissingUnreadableAndLoaded) {
  using State = IniFileReadResult::State;
  EXPECT_EQ(ReadIniFile("").state, State::kMissing);
  EXPECT_EQ(ReadIniFile(dir_ + "/absent.ini").state, State::kMissing);
  EXPECT_EQ(ReadIniFile(dir_ + "/absent/below.ini").state, State::kMissing);

  // A directory can be opened read-only, so it is the file type check after open that rejects it
  // with EISDIR.
  ASSERT_EQ(::mkdir((dir_ + "/dir.ini").c_str(), 0700), 0);
  auto directory = ReadIniFile(dir_ + "/dir.ini");
  EXPECT_EQ(directory.state, State::kUnreadable);
  EXPECT_NE(directory.error_code, 0);

  // Nobody writes to this FIFO, so the test would hang if the reader opened it in blocking mode.
  ASSERT_EQ(::mkfifo((dir_ + "/fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadIniFile(dir_ + "/fifo.ini").state, State::kUnreadable);

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir_ + "/ok.ini") << "[S]\nk=v\n";
  auto loaded = ReadIniFile(dir_ + "/ok.ini");
  ASSERT_EQ(loaded.state, State::kLoaded);
  EXPECT_EQ(loaded.file.FindSection("s")->Find("K").value_or(""), "v");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
