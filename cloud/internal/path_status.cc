/*
 * Queries a path with the non-throwing `fs::status`, which follows symbolic links, and reduces the
 * answer to a few types and the owner's bits.
 */
#include "cloud/internal/path_status.h"

#include <cerrno>

namespace korvel {
namespace cloud {
namespace oauth2_internal {

std::filesystem::file_status PathStatus(std::string const& path,
                                        std::error_code& error) {
  namespace fs = std::filesystem;
  // The caller's code may hold an earlier failure, which must not survive a success or a missing
  // entry.
  error.clear();
  std::error_code ec;
  auto const status = fs::status(path, ec);
  if (ec) {
    // Only ENOENT counts as missing; ENOTDIR, for one, is reported as an error.
    if (ec.value() == ENOENT) {
      return fs::file_status(fs::file_type::not_found, fs::perms::unknown);
    }
    error = std::error_code(ec.value(), std::generic_category());
    return fs::file_status(fs::file_type::none, fs::perms::unknown);
  }
  auto type = status.type();
  switch (type) {
    case fs::file_type::regular:
    case fs::file_type::directory:
    case fs::file_type::character:
      break;
    default:
      type = fs::file_type::unknown;
      break;
  }
  // Mode 0640 becomes 0600 here.
  return fs::file_status(type, status.permissions() & fs::perms::owner_all);
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
