// Building a client with the real factories starts nothing: no thread, no
// gRPC channel or completion queue, until one of its calls needs it. This
// runs as a process of its own so that no earlier test left threads behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::ScopedTempDir;

// The number of threads of this process.
int ThreadCount() {
  int count = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

TEST(CreateTWClientLazyTest, BuildingAndDroppingAClientStartsNoThread) {
  ScopedTempDir dir("create_tw_client_lazy_");
  const std::string key = dir.path() + "/key.json";
  std::ofstream(key) << R"({"type": "service_account",
      "client_email": "sa@example.com", "private_key_id": "k1",
      "private_key": "not a key", "token_uri": "http://127.0.0.1:1/token"})";
  AuthenticationSettings settings;
  settings.OAuthMechanism = 0;
  settings.KeyFilePath = key;
  settings.PrivateEndpointLinkUris =
      "TARNWELL=https://127.0.0.1:1,READ_API=127.0.0.1:1";

  const int before = ThreadCount();
  ASSERT_GT(before, 0);
  for (int i = 0; i != 3; ++i) {
    auto client = CreateTWClient(settings);
    ASSERT_TRUE(client.ok()) << client.record()->message;
    ASSERT_NE(*client, nullptr);
    EXPECT_EQ(ThreadCount(), before);
  }
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
