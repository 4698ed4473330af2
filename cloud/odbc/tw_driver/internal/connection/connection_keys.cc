/*
 * Turns a connection string into a map with uppercase keys, fills it up from the DSN's registry
 * section and hands the logging keys to the driver's trace options. BuildConnectionKeyMap produces
 * the map, MergeConnectionKeys adds the section through OverrideDsnSectionFromEnv, and
 * ParseTraceOptions reads the result. Uppercase keys are the rule they share: the lookups of "DSN"
 * or "LOGLEVEL" are exact, so a map built elsewhere must follow it. Keys from the string win over
 * those of the section.
 */
#include "cloud/odbc/tw_driver/internal/connection/connection_keys.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "absl/strings/ascii.h"
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// An absent key gives nullopt silently, a bad value gives it with a warning that names the key but
// not the value. The upper bound is the 32-bit maximum, so 2147483648 is ignored, and the casts in
// ParseTraceOptions lose nothing.
std::optional<std::int64_t> TraceNumber(const ConnectionKeyMap& keys,
                                        const char* key, std::int64_t minimum) {
  auto found = keys.find(key);
  if (found == keys.end()) return std::nullopt;
  std::optional<std::int64_t> number = ReadLeadingInteger(found->second);
  if (!number || *number < minimum ||
      *number > std::numeric_limits<std::int32_t>::max()) {
    TW_LOG(WARNING) << "ParseTraceOptions:: Ignoring " << key
                    << ": the value is not a number in range";
    return std::nullopt;
  }
  return number;
}

}  // namespace

// Changes ASCII letters only and in place; other bytes stay as they are, independent of the
// locale.
void StringToUpper(std::string& text) { absl::AsciiStrToUpper(&text); }

// The string is parsed first only to reject a malformed one with the parser's record; the map is
// then built from the pieces.
odbc_internal::StatusRecordOr<ConnectionKeyMap> BuildConnectionKeyMap(
    absl::string_view connection_string) {
  auto parsed = ParseConnectionString(connection_string);
  if (!parsed.ok()) return *parsed.record();
  // The parser's map is ordered by key, which loses the order of writing
  // that decides between case twins: walk the pieces as written.
  ConnectionKeyMap keys;
  for (connection_string_internal::Piece& piece :
       connection_string_internal::TokenizeConnectionString(
           connection_string)) {
    // A piece with an empty value is skipped before it can claim its key, so a later twin that has
    // a value is still taken.
    if (!piece.well_formed || piece.key.empty() || piece.value.empty()) {
      continue;
    }
    StringToUpper(piece.key);
    // emplace does not replace an existing entry, so the first writing wins: "Dsn=A;DSN=B" keeps
    // A. Uppercasing has to come first, or the two would be separate keys.
    keys.emplace(std::move(piece.key), std::move(piece.value));
  }
  return keys;
}

StatusRecord OverrideDsnSectionFromEnv(ConnectionKeyMap& keys,
                                       const std::string& dsn_name) {
  return OverrideDsnSectionFromEnv(DefaultRegistryReader(), keys, dsn_name);
}

// Section values replace entries already in `keys`; a caller that wants its own values to win must
// put them back, as MergeConnectionKeys does. An empty root, an empty name or an absent section is
// a success with `keys` unchanged.
StatusRecord OverrideDsnSectionFromEnv(const RegistryReader& reader,
                                       ConnectionKeyMap& keys,
                                       const std::string& dsn_name) {
  std::string root = GetOdbcIniRegistryPath();
  if (root.empty() || dsn_name.empty()) {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  RegistryKeyValues section = reader.ReadValues(root + "\\" + dsn_name);
  if (!section.opened) {
    // A section that does not exist is an ordinary case; one that exists but cannot be read
    // becomes an error record.
    if (!section.unreadable) {
      TW_LOG(INFO) << "OverrideDsnSectionFromEnv:: No section for DSN "
                   << dsn_name;
      return odbc_internal::MakeSuccessStatusRecord();
    }
    TW_LOG(ERROR) << "OverrideDsnSectionFromEnv::ParseConfig:: "
                  << section.error;
    return StatusRecord(odbc_internal::SqlStateHY000(), section.error);
  }
  // Tracks the section's own keys apart from `keys`: among case twins the first one counts, yet it
  // must still overwrite an entry that was there before.
  std::set<std::string> seen;
  for (const auto& entry : section.values) {
    std::string key = entry.first;
    StringToUpper(key);
    if (!seen.insert(key).second) continue;  // a later case twin
    TW_LOG(INFO) << "OverrideDsnSectionFromEnv:: " << key << " : "
                 << MaskValueForLog(key, entry.second);
    keys[key] = entry.second;
  }
  return odbc_internal::MakeSuccessStatusRecord();
}

ConnectionKeyMap MergeConnectionKeys(const RegistryReader& reader,
                                     const ConnectionKeyMap& string_keys) {
  ConnectionKeyMap merged = string_keys;
  // Taken as a copy, since the section may hold a "DSN" value that overwrites the map entry while
  // the name is in use. The subscript also adds an empty "DSN" entry when the string had none.
  const std::string dsn = merged["DSN"];
  if (dsn.empty()) return merged;
  OverrideDsnSectionFromEnv(reader, merged, dsn);
  // Puts the string's values back over the section's. With UID=a in the string and UID=b,
  // CATALOG=c in the section, the result has UID=a and CATALOG=c.
  for (const auto& pair : string_keys) merged[pair.first] = pair.second;
  return merged;
}

// Collects only the keys that are present and valid, so options not named are left out of the
// change. A bad number is dropped with a warning and does not fail the call.
StatusRecord ParseTraceOptions(const ConnectionKeyMap& keys) {
  TraceOptionsChange change;
  bool any = false;
  if (auto level = TraceNumber(keys, "LOGLEVEL",
                               std::numeric_limits<std::int32_t>::min())) {
    change.log_level = static_cast<std::int32_t>(*level);
    any = true;
  }
  auto path = keys.find("LOGPATH");
  if (path != keys.end()) {
    change.log_path = path->second;
    any = true;
  }
  if (auto size = TraceNumber(keys, "LOGFILESIZE",
                              std::numeric_limits<std::int32_t>::min())) {
    change.log_file_size = static_cast<std::int32_t>(*size);
    any = true;
  }
  if (auto count = TraceNumber(keys, "LOGFILECOUNT",
                               std::numeric_limits<std::int32_t>::min())) {
    change.log_file_count = static_cast<std::int32_t>(*count);
    any = true;
  }
  // The minimum is 0 here because the value becomes a size_t, where -1 would turn into a huge
  // thread count.
  if (auto threads = TraceNumber(keys, "MAXTHREADS", 0)) {
    change.max_threads = static_cast<std::size_t>(*threads);
    any = true;
  }
  if (any) UpdateTraceOptions(change);
  return odbc_internal::MakeSuccessStatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
