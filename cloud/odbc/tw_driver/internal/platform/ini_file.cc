/*
 * Turns the text of an ini file into sections of key/value pairs and answers lookups in them.
 * ReadIniFile opens the path, checks that it is a regular file, collects its bytes and hands them
 * to ParseIniText, which walks the lines once while tracking the section that entries go to.
 * Lookups scan linearly, and the parser uses the same case-blind comparison to merge sections and
 * drop repeated keys.
 */
#include "cloud/odbc/tw_driver/internal/platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

std::optional<std::string> IniSection::Find(absl::string_view key) const {
  for (const auto& entry : entries) {
    if (absl::EqualsIgnoreCase(entry.first, key)) return entry.second;
  }
  return std::nullopt;
}

const IniSection* IniFile::FindSection(absl::string_view name) const {
  for (const IniSection& section : sections) {
    if (absl::EqualsIgnoreCase(section.name, name)) return &section;
  }
  return nullptr;
}

IniFile ParseIniText(absl::string_view text) {
  IniFile file;
  IniSection* current = nullptr;
  for (absl::string_view raw_line : SplitString(text, "\n")) {
    absl::string_view line = TrimWhitespace(raw_line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == absl::string_view::npos) continue;
      // For "[ Spaced Name ]" the closing bracket is at 14, so the 13 characters after the opening
      // one are taken and trimmed to "Spaced Name".
      std::string name(TrimWhitespace(line.substr(1, close - 1)));
      current = nullptr;
      for (IniSection& section : file.sections) {
        if (absl::EqualsIgnoreCase(section.name, name)) current = &section;
      }
      if (current == nullptr) {
        // Growing the vector may move its sections, so current is taken again from the new last
        // element.
        file.sections.push_back(IniSection{std::move(name), {}});
        current = &file.sections.back();
      }
      continue;
    }
    if (current == nullptr) continue;
    std::size_t equals = line.find('=');
    if (equals == absl::string_view::npos) continue;
    std::string key(TrimWhitespace(line.substr(0, equals)));
    if (key.empty() || current->Find(key).has_value()) continue;
    current->entries.emplace_back(
        std::move(key), std::string(TrimWhitespace(line.substr(equals + 1))));
  }
  return file;
}

IniFileReadResult ReadIniFile(const std::string& path) {
  IniFileReadResult result;
  if (path.empty()) return result;
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
  // can be checked.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist; the
    // result keeps its default kMissing.
    if (errno != ENOENT && errno != ENOTDIR) {
      result.state = IniFileReadResult::State::kUnreadable;
      result.error_code = errno;
    }
    return result;
  }
  // Only regular files count; a directory or a FIFO in place of the file
  // is reported as unreadable rather than read (or waited on).
  struct stat info;
  // errno is saved now because close() may overwrite it.
  int stat_error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (stat_error != 0 || !S_ISREG(info.st_mode)) {
    result.state = IniFileReadResult::State::kUnreadable;
    result.error_code =
        stat_error != 0 ? stat_error : (S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    ::close(fd);
    return result;
  }
  std::string text;
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.state = IniFileReadResult::State::kUnreadable;
      result.error_code = errno;
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.state = IniFileReadResult::State::kLoaded;
  result.file = ParseIniText(text);
  return result;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
