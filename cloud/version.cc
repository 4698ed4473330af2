#include "cloud/version.h"

namespace korvel {
namespace cloud {

std::string VersionString() {
  static auto const* const kVersion = [] {
    // std::to_string does not depend on the stream locale the host may set.
    auto v = "v" + std::to_string(kVersionMajor) + "." +
             std::to_string(kVersionMinor) + "." +
             std::to_string(kVersionPatch);
    if (kVersionBuildMetadata[0] != '\0') {
      v += "+";
      v += kVersionBuildMetadata;
    }
    return new std::string(std::move(v));
  }();
  return *kVersion;
}

}  // namespace cloud
}  // namespace korvel
