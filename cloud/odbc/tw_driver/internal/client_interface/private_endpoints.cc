#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

// The limit of five digits keeps the sum at 99999 or less, far from overflowing 32 bits, before
// the range is tested. "65536" and "0" are refused, while leading zeros count as digits: "00443"
// is accepted as 443.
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
  // Must come first: host.front() below needs at least one character.
  if (authority.empty()) return false;
  // RestUri has already cut its text at "/", "?" and "#", but ReadApiTarget has not: this loop is
  // what refuses "r.example:443/x".
  for (char c : authority) {
    if (absl::ascii_isspace(static_cast<unsigned char>(c)) || c == '@' ||
        c == '/' || c == '?' || c == '#') {
      return false;
    }
  }
  absl::string_view host = authority;
  absl::string_view port;
  bool has_port = false;
  // An IPv6 address has colons of its own, so the port is looked for only after the "]":
  // "[::1]:9000" gives host "[::1]" and port "9000". "[]" (close == 1) and an unclosed bracket are
  // refused.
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
    // Splitting at the first colon refuses an IPv6 address without brackets: "::1" leaves an empty
    // host, and "fe80::1" leaves ":1" as the port, which IsPort rejects.
    const std::size_t colon = host.find(':');
    if (colon != absl::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      has_port = true;
    }
  }
  if (host.empty()) return false;
  // has_port is kept apart from the port's text so that "a:" is refused for its empty port instead
  // of passing as a host without one.
  if (has_port && !IsPort(port)) return false;
  return has_port || !need_port;
}

// The text after a case-insensitive `scheme` ("https://"), when it starts so.
bool ConsumeScheme(absl::string_view* uri, absl::string_view scheme) {
  // On a mismatch the view is left untouched, so a caller can try another scheme on the same text.
  if (!absl::StartsWithIgnoreCase(*uri, scheme)) return false;
  uri->remove_prefix(scheme.size());
  return true;
}

// What follows the authority of a TARNWELL URI: nothing, or a lone "/". The
// client adds the service's own paths to the endpoint, so a path, a query
// or a fragment of the user's would make every call miss.
StatusRecord CheckNothingAfterAuthority(absl::string_view piece,
                                        absl::string_view rest) {
  if (rest.empty() || rest == "/") return StatusRecord();
  // npos is the largest size_t, so the minimum is the nearer of the two marks, or npos when
  // neither is there.
  const std::size_t end_of_path = std::min(rest.find('?'), rest.find('#'));
  absl::string_view part;
  const char* what;
  // A lone "/" before a query or fragment is not reported as a path. "/v2?x=1" has its mark at 3
  // and reports the path "/v2"; "/?alt=json" has it at 1 and goes to the other branch; "//" has
  // none and is a path.
  if (rest.front() == '/' && end_of_path > 1) {
    part = rest.substr(0, end_of_path);
    what = "a path";
  } else {
    // The part cannot be empty: the early return took "" and "/", so a "/" skipped here is
    // followed by "?" or "#".
    part = rest.substr(rest.front() == '/' ? 1 : 0);
    if (part.front() == '?') {
      // Without a "#", find gives npos and substr keeps the whole query; "?alt=json#top" is cut to
      // "?alt=json".
      part = part.substr(0, part.find('#'));
      what = "a query";
    } else {
      what = "a fragment";
    }
  }
  return Refuse(absl::StrCat("the ", kRestName, " endpoint in \"", piece,
                             "\" has ", what, " (\"", part,
                             "\"); it takes the scheme, host and port only "
                             "(https://host or https://host:port), the "
                             "service's paths being added by the driver"));
}

// The authority's host, when it holds a byte outside ASCII: the name
// resolver and the certificate check take host names in their ASCII form.
StatusRecord CheckAsciiHost(absl::string_view name, absl::string_view piece,
                            absl::string_view authority) {
  for (char c : authority) {
    // Plain char may be signed, in which case a byte such as 0xC3 would be negative and miss this
    // comparison without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) {
      return Refuse(absl::StrCat(
          "the ", name, " endpoint in \"", piece,
          "\" has a host name that is not ASCII; write the name in its "
          "ASCII form (an internationalised name as its \"xn--\" form)"));
    }
  }
  return StatusRecord();
}

// `uri` with its scheme removed: its authority (up to the first "/", "?" or
// "#") and what follows.
std::pair<absl::string_view, absl::string_view> SplitAuthority(
    absl::string_view uri) {
  // uri.size() caps the minimum when no mark is found, so that the second substr starts within the
  // text: "a:1" gives "a:1" and "".
  const std::size_t end = std::min(
      {uri.find('/'), uri.find('?'), uri.find('#'), uri.size()});
  return {uri.substr(0, end), uri.substr(end)};
}

// Messages about a part of the URI quote the whole piece, and those about its form quote the URI
// alone. The order of the checks decides which message a URI with several faults gets: scheme,
// ASCII host, authority, tail, then plain http.
StatusRecordOr<std::string> RestUri(absl::string_view piece,
                                    absl::string_view uri) {
  absl::string_view rest = uri;
  const bool https = ConsumeScheme(&rest, "https://");
  const bool http = !https && ConsumeScheme(&rest, "http://");
  // A bare host (and port) is read as https.
  if (!https && !http && uri.find("://") != absl::string_view::npos) {
    return RefuseUri(kRestName, uri, kRestForms);
  }
  const auto [authority, after] = SplitAuthority(rest);
  // IsAuthority does not look for bytes outside ASCII in a host, so they have to be caught here.
  StatusRecord ascii = CheckAsciiHost(kRestName, piece, authority);
  if (!ascii.IsEmpty()) return ascii;
  if (!IsAuthority(authority, false)) {
    return RefuseUri(kRestName, uri, kRestForms);
  }
  StatusRecord nothing_after = CheckNothingAfterAuthority(piece, after);
  if (!nothing_after.IsEmpty()) return nothing_after;
  if (https) return absl::StrCat("https://", rest);
  if (!http) return std::string(uri);
  // The text that is checked is the same one that is returned, scheme already in lower case.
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

StatusRecordOr<std::string> ReadApiTarget(absl::string_view piece,
                                          absl::string_view uri) {
  absl::string_view target = uri;
  ConsumeScheme(&target, "https://");
  StatusRecord ascii = CheckAsciiHost(kReadApiName, piece, target);
  if (!ascii.IsEmpty()) return ascii;
  if (!IsAuthority(target, true)) {
    return RefuseUri(kReadApiName, uri, kReadApiForms);
  }
  return std::string(target);
}

}  // namespace

odbc_internal::StatusRecordOr<PrivateEndpoints> ParsePrivateEndpointLinkUris(
    const std::string& text) {
  PrivateEndpoints endpoints;
  // The piece that set each name: a name given twice is refused, as
  // either of its URIs may be the one meant.
  absl::string_view rest_piece;
  absl::string_view read_api_piece;
  auto given_twice = [](absl::string_view name, absl::string_view first,
                        absl::string_view second) {
    return Refuse(absl::StrCat(name, " is given twice (\"", first,
                               "\" and \"", second, "\"); give it once"));
  };
  // The pieces are views into `text`, which outlives the loop, so the two remembered pieces stay
  // valid in later rounds.
  for (absl::string_view piece : absl::StrSplit(text, ',')) {
    piece = absl::StripAsciiWhitespace(piece);
    // Lets a trailing comma through, and makes an empty `text` give two empty endpoints, not an
    // error.
    if (piece.empty()) continue;
    // Only the first "=" splits the piece; later ones stay in the URI, so a query such as "?x=1"
    // reaches RestUri whole and is named in its message.
    const auto equals = piece.find('=');
    if (equals == absl::string_view::npos) {
      return Refuse(absl::StrCat(
          "invalid piece \"", piece, "\"; it takes NAME=URI pieces separated "
          "by commas, the names being TARNWELL and READ_API"));
    }
    const absl::string_view name =
        absl::StripAsciiWhitespace(piece.substr(0, equals));
    // May be empty: "TARNWELL=" is not taken as unset but goes on to RestUri, which refuses the
    // empty authority.
    const absl::string_view uri =
        absl::StripAsciiWhitespace(piece.substr(equals + 1));
    if (name == kRestName) {
      // A non-empty view means the name was seen, which holds because empty pieces were skipped
      // above. Even a repeat of the same URI is refused.
      if (!rest_piece.empty()) return given_twice(name, rest_piece, piece);
      rest_piece = piece;
      auto rest = RestUri(piece, uri);
      if (!rest.ok()) return rest.record_or_success();
      endpoints.rest_uri = *std::move(rest);
    } else if (name == kReadApiName) {
      if (!read_api_piece.empty()) {
        return given_twice(name, read_api_piece, piece);
      }
      read_api_piece = piece;
      auto read = ReadApiTarget(piece, uri);
      if (!read.ok()) return read.record_or_success();
      endpoints.read_api_uri = *std::move(read);
    } else {
      // Upper case serves only the hint; the name is still refused, as the comparisons above are
      // case-sensitive.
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
