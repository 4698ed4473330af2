/*
 * Creates real entries in a temporary directory and compares the type, permissions and error that
 * `PathStatus` gives for each, along with a device, a missing path and a path that runs through a
 * regular file.
 */
#include "cloud/internal/path_status.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

namespace fs = std::filesystem;
using ::korvel::cloud::testing_util::TempKeyDir;

TEST(PathStatusTest, Outcomes) {
  TempKeyDir dir;
  auto const file = dir.Write("file", "x");
  ::chmod(file.c_str(), 0640);
  // A FIFO exists but is not among the types passed through, so it must come back as unknown with
  // its owner bits kept.
  auto const fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    fs::file_type type;
    fs::perms perms;
    int error;
  } const cases[] = {
      {file, fs::file_type::regular, fs::perms::owner_read | fs::perms::owner_write,
       0},
      {dir.path(), fs::file_type::directory, fs::perms::owner_all, 0},
      {"/dev/null", fs::file_type::character, fs::perms::owner_read |
                                                  fs::perms::owner_write,
       0},
      {fifo, fs::file_type::unknown, fs::perms::owner_read | fs::perms::owner_write,
       0},
      {dir.path() + "/missing", fs::file_type::not_found, fs::perms::unknown, 0},
      // A path through a regular file is an error other than "missing".
      {file + "/below", fs::file_type::none, fs::perms::unknown, ENOTDIR},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts from a stale error, so that the cases expecting 0 prove that `PathStatus` clears it.
    std::error_code ec = std::make_error_code(std::errc::io_error);
    auto const status = PathStatus(c.path, ec);
    EXPECT_EQ(status.type(), c.type);
    EXPECT_EQ(status.permissions(), c.perms);
    EXPECT_EQ(ec.value(), c.error);
    // A cleared `error_code` has the system category, so the generic one is expected only for
    // failures.
    if (c.error != 0) {
      EXPECT_EQ(ec.category(), std::generic_category());
    }
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
