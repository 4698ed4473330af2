/*
 * Derives, from the path of the loaded module, its directory and the location of the certificate
 * bundle beside it. Each getter looks the module up afresh and passes an empty directory on as an
 * empty result, so the fixed suffix is not returned alone as a path under the root.
 */
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/platform/module_path.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

constexpr char kRootsPemRelativePath[] = "/assets/roots.pem";

}  // namespace

namespace module_files_internal {
// In "/usr/lib/x.so" the last separator is at index 8, so the first 8 bytes, "/usr/lib", remain.
// "/x.so" gives an empty string, the same result as a name without a separator.
std::string DirectoryOf(const std::string& module_file) {
  const std::size_t separator = module_file.rfind('/');
  if (separator == std::string::npos) return std::string();
  return module_file.substr(0, separator);
}
}  // namespace module_files_internal

std::u16string GetModuleDirectory() {
  return TranscodeUtf8ToUtf16(
      module_files_internal::DirectoryOf(GetModuleFilePath()));
}

std::string GetDefaultTrustedCertsPath() {
  // File-system paths are bytes here; no code-page conversion applies.
  const std::string directory =
      module_files_internal::DirectoryOf(GetModuleFilePath());
  if (directory.empty()) return std::string();
  return absl::StrCat(directory, kRootsPemRelativePath);
}

std::string GetDefaultRootsPemPath() {
  const std::u16string directory = GetModuleDirectory();
  if (directory.empty()) return std::string();
  return absl::StrCat(TranscodeUtf16ToUtf8(directory), kRootsPemRelativePath);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
