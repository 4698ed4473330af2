// The driver's view of configuration stored as registry keys.
//
// Data sources and the driver's own settings are addressed by registry key
// paths (the ODBC.INI key with one subkey per data source, and the driver's
// key with its "Driver" subkey). A `RegistryReader` answers two questions
// about such a path: which values the key holds, and which subkeys it has.
// On this platform the keys live in unixODBC's ini files (`IniRegistry`);
// tests use an in-memory reader.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_REGISTRY_READER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_REGISTRY_READER_H_

#include <string>
#include <utility>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The values of one key, in the order stored.
struct RegistryKeyValues {
  bool opened = false;  // false: the key does not exist or cannot be read
  // With `opened` false: true when the key exists but cannot be read (a
  // file that cannot be opened), false when there is no such key.
  bool unreadable = false;
  std::string error;    // why it could not be opened
  std::vector<std::pair<std::string, std::string>> values;
};

// The subkeys of one key.
struct RegistrySubkeys {
  bool opened = false;  // false: the key does not exist
  int error_code = 0;   // non-zero: the key exists but cannot be listed
  std::string error;
  std::vector<std::string> names;
};

class RegistryReader {
 public:
  virtual ~RegistryReader() = default;
  virtual RegistryKeyValues ReadValues(const std::string& path) const = 0;
  virtual RegistrySubkeys ListSubkeys(const std::string& path) const = 0;
};

// The reader over the ini files that unixODBC uses, located afresh from the
// environment at every call.
const RegistryReader& DefaultRegistryReader();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_REGISTRY_READER_H_
