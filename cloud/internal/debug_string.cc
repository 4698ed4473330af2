/*
 * Prepares names and values for log text. A name is reduced to one spelling and compared by its
 * ending with a fixed list, and a match replaces the whole value. The one state kept between calls
 * is an atomic counter.
 */
#include "cloud/internal/debug_string.h"

#include <atomic>
#include <utility>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

constexpr char kTruncatedMarker[] = "...<truncated>...";

std::string NormalizeName(absl::string_view name) {
  std::string normalized;
  normalized.reserve(name.size());
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    normalized.push_back(absl::ascii_tolower(static_cast<unsigned char>(c)));
  }
  return normalized;
}

}  // namespace

std::string TruncateDebugString(std::string value, std::int64_t limit) {
  // A negative limit such as -1 becomes a huge size, so nothing is cut. With limit 10, an 11-byte
  // value grows to 27 bytes: 10 kept plus the 17-byte marker.
  auto const max = static_cast<std::size_t>(limit);
  if (value.size() <= max) return value;
  value.erase(max);
  value += kTruncatedMarker;
  return value;
}

std::string TruncateDebugString(std::string value,
                                TracingOptions const& options) {
  return TruncateDebugString(std::move(value),
                             options.truncate_string_field_longer_than());
}

bool IsCredentialName(absl::string_view name) {
  // Entries must be in NormalizeName's form and lack a final "s", which is stripped before
  // comparing.
  static constexpr char const* kCredentialSuffixes[] = {
      "accesstoken",  "refreshtoken", "idtoken",      "subjecttoken",
      "actortoken",   "privatekey",   "clientsecret", "password",
      "assertion",    "authorization",
  };
  auto normalized = NormalizeName(name);
  if (absl::EndsWith(normalized, "s")) normalized.pop_back();  // plurals
  for (auto const* suffix : kCredentialSuffixes) {
    if (absl::EndsWith(normalized, suffix)) return true;
  }
  return false;
}

std::string MaskIfCredential(absl::string_view name, std::string value) {
  if (IsCredentialName(name)) return kCensoredValue;
  return value;
}

std::string RequestIdForLogging() {
  static std::atomic<std::uint64_t> counter{0};
  // fetch_add returns the old value, hence the + 1; concurrent callers get distinct numbers.
  return std::to_string(counter.fetch_add(1) + 1);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
