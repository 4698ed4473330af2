// The identification the library sends with every request: the value of
// the "x-korv-api-client" header and the user-agent prefix. Both name the
// library version and the compiler and language level it was built with.
#ifndef KORVEL_CLOUD_INTERNAL_API_CLIENT_HEADER_H
#define KORVEL_CLOUD_INTERNAL_API_CLIENT_HEADER_H

#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// Build tags: the compiler identifier ("GNU", "Clang"), its version as
// major.minor.patch, the feature tag and the year of the language standard.
std::string CompilerId();
std::string CompilerVersion();
std::string CompilerFeatures();
std::string LanguageVersion();

// "kv-cpp/<compiler id>-<compiler version>-<features>-<standard year>".
std::string ApiClientHeader();
// The header value of the hand-written clients: ApiClientHeader() +
// " kvlb/" + the library version.
std::string HandCraftedLibClientHeader();
// The header value of the generated gRPC clients: ApiClientHeader() +
// " kvgen/" + the version + "+generated" (".generated" when the version
// already holds a "+").
std::string GeneratedLibClientHeader();

// "kv-cpp/<version> (<compiler id>-<compiler version>; <features>)", built
// once per process.
std::string UserAgentPrefix();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_API_CLIENT_HEADER_H
