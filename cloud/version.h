// Version of the client library. The version text is stamped into the error
// details of every error the library makes itself and into the client
// headers sent with each request.
#ifndef KORVEL_CLOUD_VERSION_H
#define KORVEL_CLOUD_VERSION_H

#include <string>

namespace korvel {
namespace cloud {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 10;
constexpr int kVersionPatch = 0;
// Build metadata appended as "+<metadata>" when not empty.
constexpr char kVersionBuildMetadata[] = "";

constexpr int version_major() { return kVersionMajor; }
constexpr int version_minor() { return kVersionMinor; }
constexpr int version_patch() { return kVersionPatch; }

// The version as "v<major>.<minor>.<patch>[+<metadata>]", e.g. "v3.10.0".
std::string VersionString();

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_VERSION_H
