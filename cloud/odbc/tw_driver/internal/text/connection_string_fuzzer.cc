// Parses arbitrary connection strings. Beyond not crashing: a parsed map
// written back with quoted values parses to the same map, and the masked
// log form holds a secret value no more often than the input does outside
// the spans that are masked (another piece may hold the same text in the
// clear: "PWD={;y}}=};y}=" has the secret ";y}=" also as the next piece).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/text/connection_string.h"

namespace {

using korvel::cloud::odbc_tw_driver_internal::IsSecretConnectionKey;
using korvel::cloud::odbc_tw_driver_internal::MaskConnectionStringForLog;
using korvel::cloud::odbc_tw_driver_internal::ParseConnectionString;
using korvel::cloud::odbc_tw_driver_internal::QuoteConnectionStringValue;

using korvel::cloud::odbc_tw_driver_internal::connection_string_internal::Piece;
using korvel::cloud::odbc_tw_driver_internal::connection_string_internal::
    TokenizeConnectionString;

struct Span {
  std::size_t begin;
  std::size_t length;
};

// Counts the occurrences of `part` in `text` that overlap none of `masked`.
std::size_t CountOccurrences(const std::string& text, const std::string& part,
                             const std::vector<Span>& masked = {}) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    const bool overlaps =
        std::any_of(masked.begin(), masked.end(), [&](const Span& span) {
          return at < span.begin + span.length && span.begin < at + part.size();
        });
    if (!overlaps) ++count;
  }
  return count;
}

// The spans of the input that the log form masks: secret values and
// malformed pieces.
std::vector<Span> MaskedSpans(const std::string& text) {
  std::vector<Span> spans;
  for (const Piece& piece : TokenizeConnectionString(text)) {
    if (!piece.well_formed) {
      spans.push_back({piece.begin, piece.length});
    } else if (piece.value_length > 0 && IsSecretConnectionKey(piece.key)) {
      spans.push_back({piece.value_begin, piece.value_length});
    }
  }
  return spans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = ParseConnectionString(text);
  const std::string masked = MaskConnectionStringForLog(text);
  if (!parsed.ok()) return 0;

  std::string rebuilt;
  for (const auto& pair : *parsed) {
    rebuilt += pair.first + "=" + QuoteConnectionStringValue(pair.second) + ";";
  }
  auto reparsed = ParseConnectionString(rebuilt);
  if (!reparsed.ok() || *reparsed != *parsed) std::abort();

  const std::vector<Span> spans = MaskedSpans(text);
  for (const auto& pair : *parsed) {
    const std::string& value = pair.second;
    if (!IsSecretConnectionKey(pair.first) || value.size() < 4 ||
        value.find('*') != std::string::npos) {
      continue;
    }
    const std::size_t in_clear = CountOccurrences(text, value, spans);
    if (CountOccurrences(masked, value) > in_clear) std::abort();
  }
  return 0;
}
