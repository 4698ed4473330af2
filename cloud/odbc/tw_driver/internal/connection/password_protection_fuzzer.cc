// Opens arbitrary sealed values, given as their stored text, under a real
// key. No input may open (a value can only be made with the key), and every
// failure must be one of the three codes of a foreign or altered value.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"

namespace {

namespace driver = ::korvel::cloud::odbc_tw_driver_internal;

std::string& KeyDirectory() {
  static std::string* directory = new std::string;
  return *directory;
}

void RemoveKey() {
  ::unlink((KeyDirectory() + "/" + driver::kProtectionKeyFileName).c_str());
  ::rmdir(KeyDirectory().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tw-password-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  KeyDirectory() = pattern;
  std::atexit(RemoveKey);
  // Makes the key.
  if (!driver::EncryptPassword("seed", driver::UserDataProtector(pattern)).ok()) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string blob(reinterpret_cast<const char*>(data), size);
  const std::string stored = driver::BytesToHexString(blob).substr(2);
  auto opened = driver::DecryptPassword(
      stored, driver::UserDataProtector(KeyDirectory()));
  if (stored.empty()) {
    if (!opened.ok()) std::abort();
    return 0;
  }
  if (opened.ok() || !opened.record()) std::abort();
  const std::string& message = opened.record()->message;
  if (!absl::StartsWith(message, "Failed to decrypt password. Error code: 3") &&
      !absl::StartsWith(message, "Failed to decrypt password. Error code: 4") &&
      !absl::StartsWith(message, "Failed to decrypt password. Error code: 5")) {
    std::abort();
  }
  return 0;
}
