/*
 * Runs SystemCertsPemPath over a table of paths, one usable and five not, and pins the default
 * bundle path.
 */
#include "cloud/odbc/tw_driver/internal/platform/system_certs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(SystemCertsPemPathTest, UsableBundles) {
  testing::ScopedTempDir dir("system_certs_");
  const auto bundle = dir.path() + "/bundle.pem";
  // One header line is enough, because the function looks at the kind and size of the file and
  // does not parse the PEM text.
  std::ofstream(bundle) << "-----BEGIN CERTIFICATE-----\n";
  const auto empty = dir.path() + "/empty.pem";
  std::ofstream(empty).flush();
  const auto fifo = dir.path() + "/fifo";
  // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    bool ok;
  };
  // The directory and /dev/null can both be opened for reading; they are refused because neither
  // is a regular file.
  const Case kCases[] = {
      {bundle, true},         {empty, false},
      {fifo, false},          {dir.path(), false},
      {dir.path() + "/none", false}, {"/dev/null", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const auto result = SystemCertsPemPath(c.path);
    ASSERT_EQ(result.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*result, c.path);
    } else {
      EXPECT_EQ(result.record()->sql_state, "HY000");
      EXPECT_EQ(result.record()->message,
                "Failed to open system ROOT certificate store.");
    }
  }
}

TEST(SystemCertsPemPathTest, DefaultIsTheDistributionBundle) {
  EXPECT_STREQ(kSystemCertsPemPath, "/etc/ssl/certs/ca-certificates.crt");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
