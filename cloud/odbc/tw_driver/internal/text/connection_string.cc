/*
 * Parses connection strings into a map, masks them for the log and quotes single values for
 * output. Parsing and masking both work on the pieces of TokenizeConnectionString, so the mask
 * covers exactly the ranges the parser takes as values. The tokenizer only marks malformed pieces;
 * ParseConnectionString turns the first one into an error, while the masking hides each of them
 * and carries on.
 */
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_replace.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace connection_string_internal {
namespace {

std::size_t SkipBlanks(absl::string_view text, std::size_t pos) {
  while (pos < text.size() && IsAsciiWhitespace(text[pos])) ++pos;
  return pos;
}

// Length of text[begin, end) without its trailing blanks.
std::size_t TrimmedLength(absl::string_view text, std::size_t begin,
                          std::size_t end) {
  while (end > begin && IsAsciiWhitespace(text[end - 1])) --end;
  return end - begin;
}

// Gives the text's size when no semicolon follows, so callers treat the end of the text like a
// separator.
std::size_t FindSemicolon(absl::string_view text, std::size_t pos) {
  std::size_t found = text.find(';', pos);
  return found == absl::string_view::npos ? text.size() : found;
}

}  // namespace

// Pieces come out in ascending order and do not overlap, which MaskConnectionStringForLog needs
// for copying the text between them.
std::vector<Piece> TokenizeConnectionString(absl::string_view text) {
  std::vector<Piece> pieces;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    std::size_t start = SkipBlanks(text, pos);
    if (start >= n) break;
    if (text[start] == ';') {
      pos = start + 1;
      continue;
    }
    Piece piece;
    piece.begin = start;
    std::size_t equals = start;
    while (equals < n && text[equals] != '=' && text[equals] != ';') ++equals;
    if (equals >= n || text[equals] == ';') {
      piece.length = TrimmedLength(text, start, equals);
      pieces.push_back(std::move(piece));
      // May point one past the end of the text, which simply ends the loop.
      pos = equals + 1;
      continue;
    }
    // The key may be empty here, as in "=x"; such a piece still counts as well formed and is
    // dropped by ParseConnectionString.
    piece.key = std::string(TrimWhitespace(text.substr(start, equals - start)));
    std::size_t value_start = SkipBlanks(text, equals + 1);
    piece.value_begin = value_start;

    if (value_start < n && text[value_start] == '{') {
      std::string value;
      std::size_t m = value_start + 1;
      bool closed = false;
      while (m < n) {
        if (text[m] == '}') {
          // The doubled brace is tested before the closing one: "{a}}b}" yields the value a}b, and
          // its value_length is 6 as braces and doubling are counted as written.
          if (m + 1 < n && text[m + 1] == '}') {
            value.push_back('}');
            m += 2;
            continue;
          }
          closed = true;
          ++m;
          break;
        }
        value.push_back(text[m]);
        ++m;
      }
      // Without a closing brace no later semicolon can be trusted as a separator, so the piece
      // takes the whole rest of the text and the scan stops.
      if (!closed) {
        piece.length = TrimmedLength(text, start, n);
        pieces.push_back(std::move(piece));
        break;
      }
      std::size_t after = SkipBlanks(text, m);
      // Only blanks may stand between the closing brace and the next semicolon; "K={a}b" is
      // malformed as a whole.
      if (after < n && text[after] != ';') {
        std::size_t end = FindSemicolon(text, after);
        piece.length = TrimmedLength(text, start, end);
        pieces.push_back(std::move(piece));
        pos = end + 1;
        continue;
      }
      piece.value = std::move(value);
      piece.value_length = m - value_start;
      piece.length = m - start;
      piece.well_formed = true;
      pieces.push_back(std::move(piece));
      pos = after + 1;
      continue;
    }

    // Only the first equals sign of a piece separates, so "K=a=b" gives the value a=b.
    std::size_t end = FindSemicolon(text, value_start);
    piece.value_length = TrimmedLength(text, value_start, end);
    piece.value = std::string(text.substr(value_start, piece.value_length));
    piece.length = TrimmedLength(text, start, end);
    piece.well_formed = true;
    pieces.push_back(std::move(piece));
    pos = end + 1;
  }
  return pieces;
}

}  // namespace connection_string_internal

using connection_string_internal::Piece;
using connection_string_internal::TokenizeConnectionString;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

bool IsSecretConnectionKey(absl::string_view key) {
  std::string upper = absl::AsciiStrToUpper(TrimWhitespace(key));
  for (absl::string_view marker : {"PWD", "PASSWORD", "TOKEN", "SECRET"}) {
    // A match anywhere in the key is enough, so a key such as RefreshToken is secret too.
    if (absl::StrContains(upper, marker)) return true;
  }
  return upper == "BYOID_CREDENTIALSOURCE";
}

std::string MaskValueForLog(absl::string_view key, absl::string_view value) {
  if (!value.empty() && IsSecretConnectionKey(key)) return kMaskedText;
  return std::string(value);
}

std::string MaskConnectionStringForLog(absl::string_view text) {
  std::string masked;
  std::size_t copied = 0;
  // Copies the text since the last replacement, then the mask. In "UID=a;PWD=xy;" the secret
  // begins at 10 with length 2, so `copied` becomes 12 and the result is "UID=a;PWD=****;". The
  // unsigned subtraction needs `begin` never to lie before `copied`.
  auto replace = [&](std::size_t begin, std::size_t length) {
    masked.append(text.data() + copied, begin - copied);
    masked += kMaskedText;
    copied = begin + length;
  };
  for (const Piece& piece : TokenizeConnectionString(text)) {
    if (!piece.well_formed) {
      // Hides the key as well, because in a malformed piece it is not certain where a secret
      // starts.
      replace(piece.begin, piece.length);
    } else if (piece.value_length > 0 && IsSecretConnectionKey(piece.key)) {
      replace(piece.value_begin, piece.value_length);
    }
  }
  masked.append(text.data() + copied, text.size() - copied);
  return masked;
}

StatusRecordOr<ConnectionStringMap> ParseConnectionString(
    absl::string_view text) {
  TW_LOG(INFO) << "ParseConnectionString:: Received connection string: "
               << MaskConnectionStringForLog(text);
  ConnectionStringMap map;
  for (Piece& piece : TokenizeConnectionString(text)) {
    if (!piece.well_formed) {
      // Logs only position and length, since the text of the piece may hold a secret.
      TW_LOG(ERROR) << "ParseConnectionString:: Invalid Connection String "
                       "part at position "
                    << piece.begin << ", length " << piece.length;
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          "Invalid Connection String");
    }
    // Skipped before the insertion, so an empty pair does not claim its key: "K=;K=b" still gives
    // b.
    if (piece.key.empty() || piece.value.empty()) continue;
    // emplace leaves an existing entry alone, which makes the first occurrence win. Keys differing
    // only in case are separate entries.
    map.emplace(std::move(piece.key), std::move(piece.value));
  }
  return map;
}

std::string QuoteConnectionStringValue(absl::string_view value) {
  // Blanks at either end survive only inside braces (unbraced values are
  // trimmed when parsed).
  bool padded = !value.empty() && (IsAsciiWhitespace(value.front()) ||
                                   IsAsciiWhitespace(value.back()));
  if (!padded && value.find_first_of(";{}") == absl::string_view::npos) {
    return std::string(value);
  }
  // For example, a;b} becomes {a;b}}}, where the tokenizer reads the first two braces as one and
  // the third as the end.
  return "{" + absl::StrReplaceAll(value, {{"}", "}}"}}) + "}";
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
