/*
 * Checks the line format, escaping and file naming through direct function calls, then drives a
 * real sink against files in a temporary directory. Entries go straight to `Send`; no test calls
 * `Register`, so the log facility's level filter and dispatch play no part. The fixture's options
 * object is shared with the sinks, which read the level at construction but the size limit and
 * count during `Send`, so tests set these up before the step that uses them. Because `Send`
 * flushes after writing, a test can read a file back while its sink is still open.
 */
#include "cloud/odbc/tw_driver/internal/logging/file_log_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "absl/time/civil_time.h"
#include "absl/time/time.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::HasSubstr;

// Severity is a plain int so that a test can pass a number outside the enum. The fixed default
// time keeps the output independent of the clock.
twlog::LogEntry Entry(const char* file, int line, int severity,
                      absl::string_view text,
                      absl::Time when = absl::UnixEpoch()) {
  return twlog::LogEntry(file, line, static_cast<twlog::LogSeverity>(severity),
                         when, text);
}

TEST(FileLogSinkFormatTest, FormatsOneLine) {
  absl::Time when = absl::FromCivil(absl::CivilSecond(2026, 3, 1, 14, 5, 9),
                                    twlog::LocalTimeZone());
  EXPECT_EQ(FileLogSink::FormatLine(
                Entry("/src/cloud/odbc/S.cc", 375, 2, "boom", when)),
            "[2026-03-01 14:05:09] [ERROR] [S.cc:375] boom\n");
  EXPECT_THAT(FileLogSink::FormatLine(Entry("f.cc", 1, 3, "x")),
              HasSubstr("] [FATAL] [f.cc:1] x\n"));
  // 7 matches no case in `LogSeverityName`, so control falls past its switch to "UNKNOWN".
  EXPECT_THAT(FileLogSink::FormatLine(Entry("f.cc", 1, 7, "x")),
              HasSubstr("] [UNKNOWN] [f.cc:1] x\n"));
}

// A logged value holding a line break must not forge a line of its own.
TEST(FileLogSinkFormatTest, EscapesControlCharactersOfTheMessage) {
  struct Case {
    std::string message;
    std::string shown;
  };
  // The case with a NUL passes its length, 12, because a constructor given only the pointer would
  // stop at the NUL. Its literal is split after \x07, since the "de" of "del" would otherwise be
  // read as more hex digits. The last case shows that bytes from 0x80 up pass unchanged, which
  // keeps UTF-8 text readable.
  const Case cases[] = {
      {"DSN=x\n[2026-03-01 14:05:09] [ERROR] [a.cc:1] forged",
       "DSN=x\\n[2026-03-01 14:05:09] [ERROR] [a.cc:1] forged"},
      {"a\rb\tc", "a\\rb\\tc"},
      {std::string("nul\0bel\x07" "del\x7f", 12), "nul\\x00bel\\x07del\\x7f"},
      {"plain \xc3\xa4 text", "plain \xc3\xa4 text"},
  };
  for (const auto& c : cases) {
    std::string line = FileLogSink::FormatLine(Entry("a.cc", 1, 0, c.message));
    // The first newline found must also be the last byte, so the entry takes up exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << c.shown;
    EXPECT_THAT(line, ::testing::EndsWith("] " + c.shown + "\n"));
  }
}

TEST(FileLogSinkFormatTest, BaseNamePrefersSlash) {
  // A backslash counts only when the name has no slash at all: "a/b\c" gives "b\c", not "c". A
  // trailing slash leaves an empty base name.
  const std::pair<std::string, std::string> kCases[] = {
      {"a/b\\c", "b\\c"}, {"x\\y\\z", "z"}, {"z", "z"},
      {"/abs/dir/file.cc", "file.cc"}, {"dir/", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SourceBaseName(c.first), c.second) << c.first;
  }
}

TEST(FileLogSinkFormatTest, FileNameSeparatorRule) {
  EXPECT_EQ(FileLogSink::MakeLogFileName("/tmp/logs", 3),
            "/tmp/logs/odbcdriverfortarnwell_3.log");
  EXPECT_EQ(FileLogSink::MakeLogFileName("/tmp/logs/", 3),
            "/tmp/logs/odbcdriverfortarnwell_3.log");
  // With an empty path a separator would turn the relative name into one in the root directory.
  EXPECT_EQ(FileLogSink::MakeLogFileName("", 0), "odbcdriverfortarnwell_0.log");
}

class FileLogSinkTest : public ::testing::Test {
 protected:
  // The constructor opens a file only for a positive level and an existing directory, so both are
  // set here. Tests that want no file override them.
  void SetUp() override {
    options_ = std::make_shared<TraceOptions>();
    options_->set_log_level(3);
    options_->set_log_path(dir_);
  }
  std::string FileName(int index) const {
    return FileLogSink::MakeLogFileName(dir_, index);
  }
  // Uses lstat, so a directory or a dangling symbolic link under that name counts as existing too.
  bool Exists(int index) const {
    struct stat info;
    return ::lstat(FileName(index).c_str(), &info) == 0;
  }
  // A missing file also reads as "", so an empty result alone does not prove that the file exists.
  std::string Contents(int index) const {
    std::ifstream in(FileName(index));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One line of exactly `bytes` bytes, newline included.
  static std::string MessageForLineOf(std::size_t bytes) {
    std::size_t overhead = FileLogSink::FormatLine(Entry("t.cc", 1, 0, "")).size();
    return std::string(bytes - overhead, 'm');
  }

  // Must stay declared before `dir_`, which is initialized from it; members are initialized in
  // declaration order.
  testing::ScopedTempDir temp_dir_{"file_log_sink_test_"};
  const std::string dir_ = temp_dir_.path();
  std::shared_ptr<TraceOptions> options_;
};

TEST_F(FileLogSinkTest, AppendsLinesToFileZeroWithOwnerOnlyMode) {
  FileLogSink sink(options_);
  ASSERT_TRUE(sink.has_file());
  sink.Send(Entry("a/one.cc", 10, 0, "first"));
  sink.Send(Entry("two.cc", 20, 1, "second"));
  std::string text = Contents(0);
  EXPECT_THAT(text, HasSubstr("] [INFO] [one.cc:10] first\n"));
  EXPECT_THAT(text, HasSubstr("] [WARNING] [two.cc:20] second\n"));
  struct stat info;
  ASSERT_EQ(::stat(FileName(0).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileLogSinkTest, NoFileWithoutUsableDirectoryOrLevel) {
  struct Case {
    int level;
    std::string path;
  };
  std::ofstream(dir_ + "/plain") << "x";
  const Case kCases[] = {
      {0, dir_}, {-1, dir_}, {3, ""}, {3, dir_ + "/missing"},
      {3, dir_ + "/plain"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " path " + c.path);
    options_->set_log_level(c.level);
    options_->set_log_path(c.path);
    FileLogSink sink(options_);
    EXPECT_FALSE(sink.has_file());
    sink.Send(Entry("a.cc", 1, 2, "dropped"));
  }
  EXPECT_FALSE(Exists(0));
}

TEST_F(FileLogSinkTest, RefusesASymbolicLinkInPlaceOfTheFile) {
  std::string target = dir_ + "/target";
  // The link dangles on purpose: an open that followed it with O_CREAT would create the target,
  // which the last check would notice.
  ASSERT_EQ(::symlink(target.c_str(), FileName(0).c_str()), 0);
  FileLogSink sink(options_);
  EXPECT_FALSE(sink.has_file());
  sink.Send(Entry("a.cc", 1, 2, "never written"));
  struct stat info;
  EXPECT_NE(::stat(target.c_str(), &info), 0);
}

TEST_F(FileLogSinkTest, RefusesAFileOwnedByAnotherUser) {
  // Only a privileged user can give a file away. Root could still open the file afterwards, so the
  // refusal comes from the owner check and not from the file mode.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  std::ofstream(FileName(0)) << "planted\n";
  ASSERT_EQ(::chown(FileName(0).c_str(), 65534, 65534), 0);
  FileLogSink sink(options_);
  EXPECT_FALSE(sink.has_file());
  sink.Send(Entry("a.cc", 1, 2, "never written"));
  EXPECT_EQ(Contents(0), "planted\n");
}

TEST_F(FileLogSinkTest, NarrowsAWiderFileAndRefusesASecondHardLink) {
  std::ofstream(FileName(0)) << "old\n";
  // Sets the mode explicitly because the mode of a newly created file depends on the umask.
  ASSERT_EQ(::chmod(FileName(0).c_str(), 0644), 0);
  {
    FileLogSink sink(options_);
    ASSERT_TRUE(sink.has_file());
    sink.Send(Entry("a.cc", 1, 0, "new"));
  }
  struct stat info;
  ASSERT_EQ(::stat(FileName(0).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_THAT(Contents(0), HasSubstr("new\n"));

  const std::string elsewhere = dir_ + "/elsewhere";
  std::ofstream(elsewhere) << "kept\n";
  // The old name has to go first, since link() fails when the new name already exists. Afterwards
  // the file has two names and a link count of 2.
  ASSERT_EQ(::unlink(FileName(0).c_str()), 0);
  ASSERT_EQ(::link(elsewhere.c_str(), FileName(0).c_str()), 0);
  FileLogSink linked(options_);
  EXPECT_FALSE(linked.has_file());
  linked.Send(Entry("a.cc", 1, 0, "never written"));
  std::ifstream in(elsewhere);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "kept\n");
}

// Many short processes, each with its own options starting at file 0: the
// files on disk stay within LogFileCount files of LogFileSize.
TEST_F(FileLogSinkTest, ShortProcessesStayWithinTheKeptFiles) {
  // Ten 100-byte lines fit in a file, as an eleventh would make 1100 >= 1024. The 800 lines
  // therefore fill files 0 to 79, and the rotation from 78 deletes 78 - 3 + 1 = 76, leaving 77 to
  // 79.
  constexpr int kProcesses = 200;
  constexpr std::int32_t kCount = 3;
  const std::string message = MessageForLineOf(100);
  for (int p = 0; p < kProcesses; ++p) {
    auto options = std::make_shared<TraceOptions>();
    options->set_log_level(3);
    options->set_log_path(dir_);
    options->set_log_file_size(1);
    options->set_log_file_count(kCount);
    FileLogSink sink(options);
    ASSERT_TRUE(sink.has_file()) << p;
    for (int i = 0; i < 4; ++i) sink.Send(Entry("t.cc", 1, 0, message));
  }
  std::uint64_t total = 0;
  int files = 0;
  for (int i = 0; i < kProcesses; ++i) {
    struct stat info;
    if (::stat(FileName(i).c_str(), &info) != 0) continue;
    ++files;
    EXPECT_LT(static_cast<std::uint64_t>(info.st_size), 1024u) << i;
    total += static_cast<std::uint64_t>(info.st_size);
  }
  EXPECT_LE(files, kCount);
  EXPECT_LE(total, kCount * 1024u + 100u);
}

TEST_F(FileLogSinkTest, SizeZeroPutsEachLineInANewFileAndKeepsCount) {
  options_->set_log_file_size(0);
  options_->set_log_file_count(2);
  FileLogSink sink(options_);
  for (int i = 1; i <= 5; ++i) {
    sink.Send(Entry("r.cc", i, 0, "line " + std::to_string(i)));
  }
  EXPECT_EQ(options_->current_file_index(), 5);
  for (int i = 0; i <= 3; ++i) EXPECT_FALSE(Exists(i)) << i;
  EXPECT_THAT(Contents(4), HasSubstr("line 4\n"));
  EXPECT_THAT(Contents(5), HasSubstr("line 5\n"));
}

TEST_F(FileLogSinkTest, RotatesBeforeALineWouldReachTheLimit) {
  options_->set_log_file_size(1);  // 1024 bytes
  options_->set_log_file_count(0);  // keep every file
  FileLogSink sink(options_);
  const std::string message = MessageForLineOf(300);
  for (int i = 0; i < 7; ++i) sink.Send(Entry("t.cc", 1, 0, message));
  // 3 lines (900 bytes) fit; a 4th would make 1200 >= 1024.
  EXPECT_EQ(Contents(0).size(), 900u);
  EXPECT_EQ(Contents(1).size(), 900u);
  EXPECT_EQ(Contents(2).size(), 300u);
  EXPECT_EQ(options_->current_file_index(), 2);

  // A line longer than the limit goes alone into a fresh file.
  sink.Send(Entry("t.cc", 1, 0, MessageForLineOf(2000)));
  // File 2 holds 300 bytes, so the line rotates once. File 3 is empty, which ends the loop
  // although 2000 is still over the limit.
  EXPECT_EQ(Contents(3).size(), 2000u);
}

TEST_F(FileLogSinkTest, NegativeSizeNeverRotates) {
  // -1 KB becomes -1024, which as an unsigned 64-bit value is 2^64 - 1024.
  options_->set_log_file_size(-1);
  FileLogSink sink(options_);
  for (int i = 0; i < 50; ++i) sink.Send(Entry("t.cc", 1, 0, MessageForLineOf(100)));
  EXPECT_EQ(Contents(0).size(), 5000u);
  EXPECT_FALSE(Exists(1));
}

TEST_F(FileLogSinkTest, CountsTheBytesOfAnExistingFile) {
  std::ofstream(FileName(0)) << std::string(1000, 'o');
  options_->set_log_file_size(1);
  FileLogSink sink(options_);
  // 1000 + 100 reaches 1024, so the line moves on to file 1. A sink that counted only its own
  // bytes would append it to file 0.
  sink.Send(Entry("t.cc", 1, 0, MessageForLineOf(100)));
  EXPECT_EQ(Contents(0).size(), 1000u);
  EXPECT_EQ(Contents(1).size(), 100u);
}

TEST_F(FileLogSinkTest, LargeSizesDoNotOverflow) {
  // 3000000 KB is 3072000000 bytes, past the 32-bit signed range.
  options_->set_log_file_size(3000000);
  {
    int fd = ::open(FileName(0).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing the data. The first 100-byte line ends at 3071999999, one
    // byte below the limit, and the second would pass it.
    ASSERT_EQ(::ftruncate(fd, 3072000000LL - 101), 0);
    ::close(fd);
  }
  FileLogSink sink(options_);
  sink.Send(Entry("t.cc", 1, 0, MessageForLineOf(100)));  // just fits
  EXPECT_FALSE(Exists(1));
  sink.Send(Entry("t.cc", 1, 0, MessageForLineOf(100)));  // reaches the limit
  EXPECT_TRUE(Exists(1));
}

TEST_F(FileLogSinkTest, FailedReopenStopsWriting) {
  options_->set_log_file_size(0);
  // A directory holds the name of the next file, so opening it for writing fails. The scan for the
  // newest index skips it as not a regular file, and the sink still starts at file 0.
  ASSERT_EQ(::mkdir(FileName(1).c_str(), 0700), 0);
  FileLogSink sink(options_);
  sink.Send(Entry("t.cc", 1, 0, "lost"));
  EXPECT_FALSE(sink.has_file());
  sink.Send(Entry("t.cc", 1, 0, "also lost"));
  // The second `Send` returns at once because there is no open file, so the index does not advance
  // to 2.
  EXPECT_FALSE(Exists(2));
  EXPECT_EQ(Contents(0), "");
}

TEST_F(FileLogSinkTest, ClearedLogPathStopsWritingAtRotation) {
  // The rotation must not fall back to the working directory.
  const std::string work = dir_ + "/work";
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(work.c_str()), 0);
  options_->set_log_file_size(0);
  FileLogSink sink(options_);
  ASSERT_TRUE(sink.has_file());
  // Cleared only after file 0 is open, so the empty path is first seen during the rotation.
  options_->set_log_path("");
  sink.Send(Entry("t.cc", 1, 0, "dropped"));
  sink.Send(Entry("t.cc", 2, 0, "dropped too"));
  // The name is relative, so it must be checked before the working directory is restored.
  const bool stray_file = ::access("odbcdriverfortarnwell_1.log", F_OK) == 0;
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_FALSE(stray_file);
  EXPECT_FALSE(sink.has_file());
  EXPECT_EQ(Contents(0), "");
}

TEST_F(FileLogSinkTest, ReplacementSinkContinuesTheFileNumber) {
  options_->set_log_file_size(0);
  {
    FileLogSink first(options_);
    first.Send(Entry("t.cc", 1, 0, "one"));
  }
  // Large enough that the second sink's line does not rotate, so both lines end up in file 1.
  options_->set_log_file_size(2000);
  FileLogSink second(options_);
  second.Send(Entry("t.cc", 2, 0, "two"));
  EXPECT_THAT(Contents(1), HasSubstr("one\n"));
  EXPECT_THAT(Contents(1), HasSubstr("two\n"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
