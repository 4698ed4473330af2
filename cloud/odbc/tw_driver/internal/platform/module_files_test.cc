/*
 * Checks the module lookup against the kernel's own record of the running executable, then checks
 * the directory cut on fixed strings. The first two tests rely on the code being linked into the
 * test binary; the parameterized one needs no file on disk.
 */
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"

#include <limits.h>
#include <unistd.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/module_path.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// A failed readlink leaves the path empty; rfind then finds nothing and substr returns the empty
// string, which the caller's assertion catches.
std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/'));
}

TEST(ModuleFilesTest, ModuleIsThisExecutableWhenLinkedIn) {
  // The code is linked statically into the test binary, so the module the
  // loader reports is the binary itself.
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  ASSERT_GT(length, 0);
  EXPECT_EQ(GetModuleFilePath(), std::string(buffer, length));
}

TEST(ModuleFilesTest, DefaultPathsLieInAssetsBesideTheModule) {
  const std::string directory = ExecutableDirectory();
  // An empty directory would make the expected text "/assets/roots.pem" while the getters return
  // an empty string, so the comparisons need this to hold first.
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(TranscodeUtf16ToUtf8(GetModuleDirectory()), directory);
  EXPECT_EQ(GetDefaultTrustedCertsPath(), directory + "/assets/roots.pem");
  EXPECT_EQ(GetDefaultRootsPemPath(), GetDefaultTrustedCertsPath());
}

struct DirectoryCase {
  std::string file;
  std::string directory;
};

class DirectoryOfTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryOfTest, CutsAtLastSeparator) {
  EXPECT_EQ(module_files_internal::DirectoryOf(GetParam().file),
            GetParam().directory);
}

// The cases cover a module directly under the root and a bare name, both giving an empty
// directory, and a trailing separator, where only that last "/" is cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryOfTest,
    ::testing::Values(DirectoryCase{"/usr/lib/libtarnwellodbc.so", "/usr/lib"},
                      DirectoryCase{"/libx.so", ""},
                      DirectoryCase{"libx.so", ""}, DirectoryCase{"", ""},
                      DirectoryCase{"/a/b/", "/a/b"}));

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
