/*
 * Runs ReadCappedFile over a table of paths, most of them made in a temporary directory, and
 * compares the error and the contents row by row. Limits of 10 and 9 against the same ten-byte
 * file show that the bound is inclusive.
 */
#include "cloud/internal/read_capped_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::TempKeyDir;

TEST(ReadCappedFileTest, Outcomes) {
  TempKeyDir dir;
  auto const small = dir.Write("small", "0123456789");
  auto const empty = dir.Write("empty", "");
  auto const fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string name;
    std::string path;
    std::size_t limit;
    FileReadError error;
    std::string contents;
  } const cases[] = {
      {"whole file", small, 100, FileReadError::kNone, "0123456789"},
      {"exactly at the limit", small, 10, FileReadError::kNone, "0123456789"},
      {"one byte over", small, 9, FileReadError::kTooLarge, ""},
      {"empty file", empty, 10, FileReadError::kNone, ""},
      {"missing", dir.path() + "/missing", 10, FileReadError::kOpen, ""},
      {"directory", dir.path(), 10, FileReadError::kNotRegularFile, ""},
      // A FIFO without a writer: refused, never waited on.
      {"fifo", fifo, 10, FileReadError::kNotRegularFile, ""},
      {"device", "/dev/zero", 10, FileReadError::kNotRegularFile, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const result = ReadCappedFile(c.path, c.limit);
    EXPECT_EQ(result.error, c.error);
    // Failed rows expect empty contents, so a caller cannot mistake part of a file for the whole.
    EXPECT_EQ(result.contents, c.contents);
  }
  // The table does not cover os_error. A failed open has to pass on errno, which tells a missing
  // file from, say, a permission problem.
  EXPECT_NE(ReadCappedFile(dir.path() + "/missing", 10).os_error, 0);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
