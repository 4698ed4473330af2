// Key handling of the per-user data protection. The concurrent key
// creation test also runs under ThreadSanitizer in CI.
#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "absl/strings/str_cat.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::ScopedTempDir;

// Lists names without "." and "..", hidden files included, so a leftover temporary key, whose name
// starts with a dot, would show up. A directory that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Uses lstat so that a link would be examined itself, not its target. The mask drops the file type
// and keeps the permission bits.
mode_t ModeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Replaces whatever file or link has that name. A failed ASSERT here leaves only this function,
// not the calling test.
void WriteFile(const std::string& path, const std::string& bytes,
               mode_t mode) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  // The umask may have removed bits at creation: under 077 a requested 0644 would become 0600, and
  // the test would plant an acceptable key.
  ASSERT_EQ(::fchmod(fd, mode), 0);
  ::close(fd);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DataProtectionTest : public ::testing::Test {
 protected:
  DataProtectionTest()
      : temp_("tw-protect-"),
        directory_(temp_.path() + "/config/tarnwell-odbc"),
        key_path_(directory_ + "/" + kProtectionKeyFileName),
        protector_(directory_) {}

  // Declared first because the paths below are built from it, and members are initialised in
  // declaration order.
  ScopedTempDir temp_;
  std::string directory_;
  std::string key_path_;
  UserDataProtector protector_;
};

TEST_F(DataProtectionTest, SealingMakesAPrivateKeyAndDirectory) {
  ProtectionResult sealed = protector_.Protect("secret");
  ASSERT_TRUE(sealed.ok()) << sealed.error().reason;
  EXPECT_EQ(ModeOf(directory_), 0700u);
  // The missing parent is made by the same call and has to be as private as the key directory.
  EXPECT_EQ(ModeOf(temp_.path() + "/config"), 0700u);
  EXPECT_EQ(ModeOf(key_path_), 0600u);
  EXPECT_EQ(ReadFile(key_path_).size(), 32u);
  // No temporary file is left behind.
  EXPECT_THAT(Entries(directory_), ::testing::ElementsAre(kProtectionKeyFileName));
  // 1 + 8 + 12 + text + 16 bytes, and a fresh nonce every time.
  EXPECT_EQ(sealed.bytes().size(), 37u + 6u);
  ProtectionResult again = protector_.Protect("secret");
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.bytes(), sealed.bytes());
  ProtectionResult opened = protector_.Unprotect(sealed.bytes());
  ASSERT_TRUE(opened.ok()) << opened.error().reason;
  EXPECT_EQ(opened.bytes(), "secret");
}

TEST_F(DataProtectionTest, OpeningNeverMakesAKey) {
  // Sealing in a different directory yields a well-formed value without creating anything under
  // `directory_`, so opening gets past the form checks and fails at the missing key.
  ProtectionResult sealed = UserDataProtector(temp_.path() + "/other")
                                .Protect("secret");
  ASSERT_TRUE(sealed.ok());
  ProtectionResult opened = protector_.Unprotect(sealed.bytes());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, ProtectionErrorCode::kNoKeyFile);
  // Neither the key nor its parent "config" may appear as a side effect of opening.
  EXPECT_THAT(Entries(temp_.path()), ::testing::ElementsAre("other"));
}

TEST_F(DataProtectionTest, UnsafeKeyFilesAreRefused) {
  ProtectionResult sealed = protector_.Protect("secret");
  ASSERT_TRUE(sealed.ok());
  const std::string key = ReadFile(key_path_);
  const std::string elsewhere = temp_.path() + "/real.key";
  // The cases run in order on one path, and each `plant` clears what the previous one left. A new
  // case has to do the same, and a case after the pipe must be able to remove it.
  struct Case {
    const char* name;
    std::function<void()> plant;
  } const cases[] = {
      {"readable by others",
       [&] { WriteFile(key_path_, key, 0644); }},
      {"readable by the group",
       [&] { WriteFile(key_path_, key, 0640); }},
      {"31 bytes", [&] { WriteFile(key_path_, key.substr(0, 31), 0600); }},
      {"33 bytes", [&] { WriteFile(key_path_, key + "x", 0600); }},
      {"symbolic link to a good key",
       [&] {
         // The target has the right content, owner and mode, so the link itself is the only ground
         // for refusal.
         WriteFile(elsewhere, key, 0600);
         ::unlink(key_path_.c_str());
         ASSERT_EQ(::symlink(elsewhere.c_str(), key_path_.c_str()), 0);
       }},
      {"a directory",
       [&] {
         ::unlink(key_path_.c_str());
         // Opening a directory for reading succeeds, so this case reaches the check for a regular
         // file.
         ASSERT_EQ(::mkdir(key_path_.c_str(), 0700), 0);
       }},
      {"a named pipe",
       [&] {
         ::rmdir(key_path_.c_str());
         ::unlink(key_path_.c_str());
         // Without O_NONBLOCK, opening a pipe that has no writer would hang the test here instead
         // of failing it.
         ASSERT_EQ(::mkfifo(key_path_.c_str(), 0600), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    ProtectionResult opened = protector_.Unprotect(sealed.bytes());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, ProtectionErrorCode::kKeyFileRefused)
        << opened.error().reason;
    // Sealing neither uses nor replaces a refused key.
    ProtectionResult resealed = protector_.Protect("secret");
    ASSERT_FALSE(resealed.ok());
    EXPECT_EQ(resealed.error().code, ProtectionErrorCode::kKeyFileRefused);
  }
}

TEST_F(DataProtectionTest, ValuesNotSealedHereAreNamedSo) {
  ProtectionResult sealed = protector_.Protect("secret");
  ASSERT_TRUE(sealed.ok());
  std::string other_version = sealed.bytes();
  // The size stays valid, so this value can only be turned away by the version check. The 36-byte
  // value below is one short of the 37-byte minimum.
  other_version[0] = 1;
  for (const std::string& value :
       {std::string(), std::string(36, '\x01'), other_version}) {
    ProtectionResult opened = protector_.Unprotect(value);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, ProtectionErrorCode::kNotStoredValue);
  }
}

TEST_F(DataProtectionTest, ConcurrentFirstUsesSettleOnOneKey) {
  constexpr int kThreads = 8;
  std::mutex mutex;
  std::condition_variable all_ready;
  int ready = 0;
  // Sized up front so that each thread writes only its own element and nothing is reallocated; the
  // elements are read after the joins.
  std::vector<std::optional<std::string>> sealed(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      {
        // Every thread starts sealing only when all are waiting.
        std::unique_lock<std::mutex> lock(mutex);
        if (++ready == kThreads) all_ready.notify_all();
        // The last thread to arrive finds the condition already true and does not wait. The
        // predicate also covers a wake-up without cause.
        all_ready.wait(lock, [&] { return ready == kThreads; });
      }
      ProtectionResult result =
          protector_.Protect(absl::StrCat("password ", t));
      // A failure leaves the slot empty and is reported by the main thread below.
      if (result.ok()) sealed[t] = result.bytes();
    });
  }
  for (auto& thread : threads) thread.join();
  // One entry means that every losing thread removed its temporary file.
  EXPECT_THAT(Entries(directory_), ::testing::ElementsAre(kProtectionKeyFileName));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_TRUE(sealed[t].has_value()) << t;
    // Opening all eight values with the one key left on disk shows that no thread sealed under a
    // key that lost the race.
    ProtectionResult opened = protector_.Unprotect(*sealed[t]);
    ASSERT_TRUE(opened.ok()) << t << ": " << opened.error().reason;
    EXPECT_EQ(opened.bytes(), absl::StrCat("password ", t));
  }
}

// Sets or unsets environment variables for one test and puts them back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // Copied into a string because a later setenv or unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // An unset variable and an empty one are kept apart, so a variable that was unset is removed
    // again, not set to an empty string.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultKeyDirectoryTest, FollowsTheEnvironmentAtCallTime) {
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    std::string expected;  // "<passwd>" for the password database's home
  } const cases[] = {
      {"absolute XDG_CONFIG_HOME", "/x/conf", "/h", "/x/conf/tarnwell-odbc"},
      {"relative XDG_CONFIG_HOME is ignored", "rel/conf", "/h",
       "/h/.config/tarnwell-odbc"},
      {"empty XDG_CONFIG_HOME is ignored", "", "/h",
       "/h/.config/tarnwell-odbc"},
      {"no XDG_CONFIG_HOME", nullptr, "/home/u", "/home/u/.config/tarnwell-odbc"},
      {"no HOME either", nullptr, nullptr, "<passwd>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both guards end with each iteration, so every case starts from the original environment.
    ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnvironment home("HOME", c.home);
    std::optional<std::string> directory = DefaultProtectionKeyDirectory();
    if (c.expected == "<passwd>") {
      // The account's home from the password database (root in CI).
      ASSERT_TRUE(directory.has_value());
      // The home directory depends on the account running the test, so only the fixed ending and
      // the absolute form are checked.
      EXPECT_THAT(*directory, ::testing::EndsWith("/.config/tarnwell-odbc"));
      EXPECT_EQ((*directory)[0], '/');
    } else {
      // Compares the optional itself, so a missing directory fails the check instead of being
      // dereferenced.
      EXPECT_EQ(directory, c.expected);
    }
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
