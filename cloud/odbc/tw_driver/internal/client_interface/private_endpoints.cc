#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

#include <cstdint>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"
#include "absl/strings/string_view.h"
#include "cloud/internal/oauth2_token_uri.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

constexpr char kRestName[] = "TARNWELL";
constexpr char kReadApiName[] = "READ_API";
constexpr char kRestForms[] =
    "an https:// URI (http:// only to a loopback host)";
constexpr char kReadApiForms[] = "host:port or https://host:port";

StatusRecord Refuse(std::string message) {
  return StatusRecord(odbc_internal::SqlStateHY024(),
                      absl::StrCat("PrivateEndpointLinkUris: ", message));
}

StatusRecord RefuseUri(absl::string_view name, absl::string_view uri,
                       absl::string_view forms) {
  return Refuse(absl::StrCat("invalid ", name, " endpoint \"", uri,
                             "\"; it takes ", forms));
}

bool IsPort(absl::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  std::uint32_t port = 0;
  for (char c : text) {
    if (!absl::ascii_isdigit(static_cast<unsigned char>(c))) return false;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return port >= 1 && port <= 65535;
}

// "host", "host:port", "[v6]" or "[v6]:port"; the port is required when
// `need_port`. No blanks, no "@", no empty host.
bool IsAuthority(absl::string_view authority, bool need_port) {
  if (authority.empty()) return false;
  for (char c : authority) {
    if (absl::ascii_isspace(static_cast<unsigned char>(c)) || c == '@' ||
        c == '/' || c == '?' || c == '#') {
      return false;
    }
  }
  absl::string_view host = authority;
  absl::string_view port;
  bool has_port = false;
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == absl::string_view::npos || close == 1) return false;
    const absl::string_view rest = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      has_port = true;
    }
  } else {
    const std::size_t colon = host.find(':');
    if (colon != absl::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      has_port = true;
    }
  }
  if (host.empty()) return false;
  if (has_port && !IsPort(port)) return false;
  return has_port || !need_port;
}

// The text after a case-insensitive `scheme` ("https://"), when it starts so.
bool ConsumeScheme(absl::string_view* uri, absl::string_view scheme) {
  if (!absl::StartsWithIgnoreCase(*uri, scheme)) return false;
  uri->remove_prefix(scheme.size());
  return true;
}

StatusRecordOr<std::string> RestUri(absl::string_view uri) {
  absl::string_view rest = uri;
  if (ConsumeScheme(&rest, "https://")) {
    const absl::string_view authority = rest.substr(0, rest.find('/'));
    if (!IsAuthority(authority, false)) {
      return RefuseUri(kRestName, uri, kRestForms);
    }
    return absl::StrCat("https://", rest);
  }
  if (ConsumeScheme(&rest, "http://")) {
    const absl::string_view authority = rest.substr(0, rest.find('/'));
    if (!IsAuthority(authority, false)) {
      return RefuseUri(kRestName, uri, kRestForms);
    }
    const std::string lowered = absl::StrCat("http://", rest);
    // The token endpoints follow the same rule: http only to loopback.
    if (!oauth2_internal::ValidateTokenUri(lowered, kRestName).ok()) {
      return Refuse(absl::StrCat(
          "the ", kRestName, " endpoint \"", uri,
          "\" is plain http, which would send the credentials in the clear; "
          "write it with https:// (plain http:// is accepted only for a "
          "loopback host)"));
    }
    return lowered;
  }
  // A bare host (and port, and path) is read as https.
  if (uri.find("://") != absl::string_view::npos ||
      !IsAuthority(uri.substr(0, uri.find('/')), false)) {
    return RefuseUri(kRestName, uri, kRestForms);
  }
  return std::string(uri);
}

StatusRecordOr<std::string> ReadApiTarget(absl::string_view uri) {
  absl::string_view target = uri;
  ConsumeScheme(&target, "https://");
  if (!IsAuthority(target, true)) {
    return RefuseUri(kReadApiName, uri, kReadApiForms);
  }
  return std::string(target);
}

}  // namespace

odbc_internal::StatusRecordOr<PrivateEndpoints> ParsePrivateEndpointLinkUris(
    const std::string& text) {
  PrivateEndpoints endpoints;
  for (absl::string_view piece : absl::StrSplit(text, ',')) {
    piece = absl::StripAsciiWhitespace(piece);
    if (piece.empty()) continue;
    const auto equals = piece.find('=');
    if (equals == absl::string_view::npos) {
      return Refuse(absl::StrCat(
          "invalid piece \"", piece, "\"; it takes NAME=URI pieces separated "
          "by commas, the names being TARNWELL and READ_API"));
    }
    const absl::string_view name =
        absl::StripAsciiWhitespace(piece.substr(0, equals));
    const absl::string_view uri =
        absl::StripAsciiWhitespace(piece.substr(equals + 1));
    if (name == kRestName) {
      auto rest = RestUri(uri);
      if (!rest.ok()) return rest.record_or_success();
      endpoints.rest_uri = *std::move(rest);
    } else if (name == kReadApiName) {
      auto read = ReadApiTarget(uri);
      if (!read.ok()) return read.record_or_success();
      endpoints.read_api_uri = *std::move(read);
    } else {
      const std::string upper = absl::AsciiStrToUpper(name);
      std::string hint;
      if (upper == kRestName || upper == kReadApiName) {
        hint = absl::StrCat(" (names are written in upper case: ", upper, ")");
      }
      return Refuse(absl::StrCat("unknown name \"", name, "\" in \"", piece,
                                 "\"; the names are TARNWELL (", kRestForms,
                                 ") and READ_API (", kReadApiForms, ")",
                                 hint));
    }
  }
  return endpoints;
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
