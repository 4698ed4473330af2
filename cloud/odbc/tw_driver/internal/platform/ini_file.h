// A reader for unixODBC-style ini files (odbc.ini, odbcinst.ini).
//
// "[Name]" opens a section; "Key = Value" lines add entries to the current
// section, split at the first "=", key and value trimmed of white space.
// Lines starting with ";" or "#" are comments; lines before the first
// section and lines without "=" are ignored. Lines have no length limit.
// Section and key lookups ignore ASCII case, as unixODBC's do; a repeated
// section header continues the earlier section, and of repeated keys the
// first one counts.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_INI_FILE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_INI_FILE_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct IniSection {
  std::string name;
  // As written, in file order, without repeated keys.
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of `key` (ASCII case ignored), if present.
  std::optional<std::string> Find(absl::string_view key) const;
};

struct IniFile {
  std::vector<IniSection> sections;

  // The section called `name` (ASCII case ignored), or null.
  const IniSection* FindSection(absl::string_view name) const;
};

IniFile ParseIniText(absl::string_view text);

// The outcome of reading one file.
struct IniFileReadResult {
  enum class State { kLoaded, kMissing, kUnreadable };
  State state = State::kMissing;
  int error_code = 0;  // errno when unreadable
  IniFile file;
};

// Reads and parses `path`. A path that does not exist (or is empty) is
// kMissing; any other failure to open or read it is kUnreadable.
IniFileReadResult ReadIniFile(const std::string& path);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_INI_FILE_H_
