// An in-memory registry for tests of the configuration readers.
//
// Keys are created by path; a key's subkeys are the keys whose path is the
// key's path, a backslash and one more name. Keys can be made to fail
// opening or listing, as an unreadable key would.
#ifndef TW_TESTING_DRIVER_IN_MEMORY_REGISTRY_H_
#define TW_TESTING_DRIVER_IN_MEMORY_REGISTRY_H_

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

class InMemoryRegistry : public RegistryReader {
 public:
  // Creates the key (and its parents) if needed, then sets the value.
  void SetValue(const std::string& path, const std::string& name,
                const std::string& value);
  // Creates the key (and its parents) without values.
  void AddKey(const std::string& path);
  void FailOpen(const std::string& path);
  void FailListing(const std::string& path, int error_code);

  RegistryKeyValues ReadValues(const std::string& path) const override;
  RegistrySubkeys ListSubkeys(const std::string& path) const override;

 private:
  struct Key {
    std::vector<std::pair<std::string, std::string>> values;
    bool fail_open = false;
    int listing_error = 0;
  };
  void AddKeyLocked(const std::string& path);

  mutable std::mutex mu_;
  std::map<std::string, Key> keys_;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_IN_MEMORY_REGISTRY_H_
