/*
 * Starts libcurl, translates HTTP versions and header lines, and chooses the TLS groups to offer.
 * DefaultSslEcCurves passes the probed groups and the result of the libcurl version check to
 * SelectSslEcCurves, which orders them or returns an error. The probe and the version check are
 * kept in function statics, while the environment variable is read again at each selection.
 */
#include "cloud/internal/curl_wrappers.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <mutex>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_join.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/getenv.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

constexpr char kHybridGroup[] = "X25519MLKEM768";
// libcurl 7.73.0 as a packed version number is 0x074900; later ones exceed
// this value.
constexpr unsigned int kLastVersionWithoutCurves = 477439;

}  // namespace

void CurlInitializeOnce(Options const& options) {
  static std::once_flag init;
  // Concurrent callers wait here until the first one has finished, so none goes on before the
  // initialization has run.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_ALL); });
  static std::once_flag read_options;
  std::call_once(read_options, [&options] {
    auto merged = internal::MergeOptions(options,
                               Options{}
                                   .set<EnableCurlSigpipeHandlerOption>(true)
                                   .set<EnableCurlSslLockingOption>(true));
    // Neither needs process-wide work here: SIGPIPE is handled per call and
    // OpenSSL 3 locks by itself.
    (void)merged.get<EnableCurlSigpipeHandlerOption>();
    (void)merged.get<EnableCurlSslLockingOption>();
  });
}

long VersionToCurlCode(std::string const& version) {
  if (version == "1.0") return CURL_HTTP_VERSION_1_0;
  if (version == "1.1") return CURL_HTTP_VERSION_1_1;
  if (version == "2.0" || version == "2") return CURL_HTTP_VERSION_2_0;
  if (version == "2TLS") return CURL_HTTP_VERSION_2TLS;
  if (version == "3") return CURL_HTTP_VERSION_3;
  return CURL_HTTP_VERSION_NONE;
}

std::size_t CurlAppendHeaderData(HttpResponseHeaders& headers,
                                 char const* data, std::size_t size) {
  // Ignored lines also report their full size, because libcurl takes any other count from a header
  // callback as a failure.
  if (data == nullptr || size <= 2) return size;
  absl::string_view line(data, size);
  if (!absl::EndsWith(line, "\r\n")) return size;
  line.remove_suffix(2);
  auto colon = line.find(':');
  // Without a colon, substr(0, npos) is the whole line, so a status line is stored as a name with
  // an empty value.
  auto name = absl::AsciiStrToLower(line.substr(0, colon));
  absl::string_view value;
  if (colon != absl::string_view::npos) {
    value = line.substr(colon + 1);
    // Trailing blanks stay in the value. When nothing but blanks follows the colon the search
    // gives npos, which substr would reject by throwing.
    auto start = value.find_first_not_of(" \t\n\v\f\r");
    value = start == absl::string_view::npos ? absl::string_view()
                                             : value.substr(start);
  }
  headers.emplace(std::move(name), std::string(value));
  return size;
}

namespace {

std::vector<std::string> ProbeSslEcCurves() {
  static char const* const kCandidates[] = {
      kHybridGroup, "X25519", "P-256", "X448", "P-384", "P-521",
  };
  std::vector<std::string> out;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) {
    ERR_clear_error();
    return out;
  }
  // Names are tried one at a time because a single unknown name makes OpenSSL refuse the whole
  // list.
  for (char const* name : kCandidates) {
    if (SSL_CTX_set1_groups_list(ctx, name) == 1) out.emplace_back(name);
  }
  // Refused names leave entries in this thread's OpenSSL error queue, where a later TLS call could
  // take them for its own failure.
  ERR_clear_error();
  SSL_CTX_free(ctx);
  return out;
}

}  // namespace

std::vector<std::string> AvailableSslEcCurves() {
  // What the TLS library offers does not change while the process runs; the
  // probe's TLS context is made once, not for every client.
  static auto const* const kAvailable =
      new std::vector<std::string>(ProbeSslEcCurves());
  return *kAvailable;
}

StatusOr<std::string> SelectSslEcCurves(std::vector<std::string> const& names,
                                        bool curl_supports_curves) {
  // The presence of the variable counts, not its value. Being tested first, it bypasses both
  // errors below and keeps the given order, even with an old libcurl.
  if (internal::GetEnv("KORVEL_CLOUD_CPP_DISABLE_PQC").has_value()) {
    return absl::StrJoin(names, ":");
  }
  if (!curl_supports_curves) {
    return Status(
        StatusCode::kUnavailable,
        "libcurl version 7.73.0 or later is required to set SSL EC curves.");
  }
  auto it = std::find_if(names.begin(), names.end(), [](std::string const& n) {
    return absl::EqualsIgnoreCase(n, kHybridGroup);
  });
  if (it == names.end()) {
    return Status(
        StatusCode::kUnavailable,
        "X25519MLKEM768 is not supported by the underlying crypto library.");
  }
  std::vector<std::string> ordered = {*it};
  // Just the matched position is skipped, so a second spelling of the group stays: A,
  // x25519mlkem768, B, X25519MLKEM768 gives x25519mlkem768:A:B:X25519MLKEM768.
  for (auto i = names.begin(); i != names.end(); ++i) {
    if (i != it) ordered.push_back(*i);
  }
  return absl::StrJoin(ordered, ":");
}

StatusOr<std::string> DefaultSslEcCurves() {
  // The limit 477439 is one less than 0x074900 (477440), so the strict comparison accepts 7.73.0
  // itself.
  static bool const kCurlSupportsCurves =
      curl_version_info(CURLVERSION_NOW)->version_num >
      kLastVersionWithoutCurves;
  return SelectSslEcCurves(AvailableSslEcCurves(), kCurlSupportsCurves);
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
