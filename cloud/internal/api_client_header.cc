#include "cloud/internal/api_client_header.h"

#include "cloud/version.h"

namespace korvel {
namespace cloud {
namespace internal {

std::string CompilerId() {
#if defined(__clang__)
  return "Clang";
#elif defined(__GNUC__)
  return "GNU";
#else
  return "Unknown";
#endif
}

std::string CompilerVersion() {
#if defined(__clang__)
  return std::to_string(__clang_major__) + "." +
         std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) +
         "." + std::to_string(__GNUC_PATCHLEVEL__);
#else
  return "0.0.0";
#endif
}

std::string CompilerFeatures() { return "ex"; }

std::string LanguageVersion() {
  // __cplusplus is yyyymmL; the standard is named after its year.
  return std::to_string(__cplusplus / 100);
}

std::string ApiClientHeader() {
  return "kv-cpp/" + CompilerId() + "-" + CompilerVersion() + "-" +
         CompilerFeatures() + "-" + LanguageVersion();
}

std::string HandCraftedLibClientHeader() {
  return ApiClientHeader() + " kvlb/" + VersionString();
}

std::string GeneratedLibClientHeader() {
  auto const version = VersionString();
  auto const sep = version.find('+') == std::string::npos ? "+" : ".";
  return ApiClientHeader() + " kvgen/" + version + sep + "generated";
}

std::string UserAgentPrefix() {
  static auto const* const kPrefix =
      new std::string("kv-cpp/" + VersionString() + " (" + CompilerId() + "-" +
                      CompilerVersion() + "; " + CompilerFeatures() + ")");
  return *kPrefix;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
