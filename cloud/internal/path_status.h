// The type and owner permissions of a file system entry, for the search of
// credential files.
#ifndef KORVEL_CLOUD_INTERNAL_PATH_STATUS_H
#define KORVEL_CLOUD_INTERNAL_PATH_STATUS_H

#include <filesystem>
#include <string>
#include <system_error>

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// A missing entry gives `not_found` with `error` clear; any other failure
// gives `none` with `error` holding its errno (generic category). Otherwise
// the type is regular, directory or character, else unknown, and the
// permissions are the owner's read, write and execute bits. A path counts
// as present when the type is neither none nor not_found.
std::filesystem::file_status PathStatus(std::string const& path,
                                        std::error_code& error);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_PATH_STATUS_H
