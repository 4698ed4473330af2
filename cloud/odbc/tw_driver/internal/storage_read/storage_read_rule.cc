/*
 * Decides from plain values whether a result is read through storage streams and how many to ask
 * for. ChooseStorageRead weighs the setting, the statement type, the row counts and the private
 * endpoints. StreamCountFor looks for ORDER BY in the words that SqlWords leaves after skipping
 * literals, quoted identifiers and comments.
 */
#include "cloud/odbc/tw_driver/internal/storage_read/storage_read_rule.h"

#include <vector>

#include "absl/strings/ascii.h"
#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

bool IsWordChar(char c) {
  return absl::ascii_isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The words of the SQL itself, upper-cased, in order.
std::vector<std::string> SqlWords(absl::string_view sql) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // Triple-quoted literals end at the same three quotes.
      if (c != '`' && sql.substr(i, 3) == std::string(3, c)) {
        // The search starts behind the opening quotes so they are not taken for the closing ones.
        // Without this branch ''' would read as an empty literal followed by a new opening quote.
        auto end = sql.find(std::string(3, c), i + 3);
        i = end == absl::string_view::npos ? n : end + 3;
        continue;
      }
      ++i;
      while (i < n && sql[i] != c) {
        // Steps over an escaped character, so the inner quote of 'it\'s' does not end the literal.
        // This may push i past n, which the i < n tests tolerate.
        if (sql[i] == '\\' && c != '`') ++i;
        ++i;
      }
      ++i;
      continue;
    }
    if (c == '#' || (c == '-' && i + 1 < n && sql[i + 1] == '-')) {
      auto end = sql.find('\n', i);
      i = end == absl::string_view::npos ? n : end + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      auto end = sql.find("*/", i + 2);
      i = end == absl::string_view::npos ? n : end + 2;
      continue;
    }
    if (IsWordChar(c)) {
      const std::size_t start = i;
      while (i < n && IsWordChar(sql[i])) ++i;
      words.push_back(absl::AsciiStrToUpper(sql.substr(start, i - start)));
      continue;
    }
    ++i;
  }
  return words;
}

}  // namespace

bool HasOrderBy(absl::string_view sql) {
  const auto words = SqlWords(sql);
  // Written as i + 1 < size because size - 1 would wrap around for an empty list. An ORDER BY in a
  // subquery or window clause counts too and merely costs the parallel streams.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "ORDER" && words[i + 1] == "BY") return true;
  }
  return false;
}

int StreamCountFor(absl::string_view sql, std::int32_t max_threads) {
  if (HasOrderBy(sql)) return 1;
  if (max_threads < 1) return 1;
  return max_threads < kMaxReadStreamsAsked ? max_threads : kMaxReadStreamsAsked;
}

StorageReadChoice ChooseStorageRead(const StorageReadInputs& inputs) {
  StorageReadChoice choice;
  if (!inputs.allowed || inputs.statement_type != "SELECT") return choice;
  // With 10000 of 200000 rows in the answer, a minimum of 200000 still passes and 200001 does not.
  // If the answer already holds every row, nothing is left to stream.
  if (inputs.total_rows <= inputs.rows_in_answer ||
      inputs.total_rows < static_cast<std::uint64_t>(inputs.min_rows)) {
    return choice;
  }
  const auto endpoints = odbc_tarnwell_client_interface::ParsePrivateEndpointLinkUris(
      inputs.private_endpoints);
  if (!endpoints.ok()) {
    choice.fallback_reason = "PrivateEndpointLinkUris cannot be read: " +
                             endpoints.record_or_success().message;
    return choice;
  }
  // Only this combination is refused; a READ_API endpoint on its own is accepted.
  if (!endpoints->rest_uri.empty() && endpoints->read_api_uri.empty()) {
    choice.fallback_reason =
        "PrivateEndpointLinkUris names a private TARNWELL endpoint but no "
        "READ_API endpoint";
    return choice;
  }
  choice.use = true;
  return choice;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
