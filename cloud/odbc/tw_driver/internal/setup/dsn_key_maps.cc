/*
 * Converts data-source settings between key maps and a `DsnValueSet`, driven by tables that pair
 * each key with a pointer to its member. `ReadDsnValueSet` fills the set from the tables with
 * defaults, turns display names into numbers and finally protects the proxy password. The two
 * build functions walk the same tables the other way, so a key added to a table is read, written
 * and listed without further code. `AttributesToConnectionString` stands apart and only reshapes
 * an attribute list into connection-string text. The tables and name lists are constant, so calls
 * share no changing state.
 */
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"

#include <openssl/crypto.h>

#include <cstring>
#include <initializer_list>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Field = std::string DsnValueSet::*;

// The member pointer lets one loop serve every key. The default matters for reading only; building
// a map writes the member as it is.
struct KeySpec {
  const char* key;
  Field field;
  const char* default_value;
};

// The 37 data-source keys with their defaults, in write order.
const KeySpec kDsnKeys[] = {
    {"AdditionalProjects", &DsnValueSet::AdditionalProjects, ""},
    {"AllowHtapiForLargeResults", &DsnValueSet::AllowHtapiForLargeResults, ""},
    {"AllowLargeResults", &DsnValueSet::AllowLargeResults, ""},
    {"AllowedProjects", &DsnValueSet::AllowedProjects, ""},
    {"Catalog", &DsnValueSet::Catalog, ""},
    {"DefaultDataset", &DsnValueSet::DefaultDataset, ""},
    {"DefaultStringColumnLength", &DsnValueSet::DefaultStringColumnLength,
     "16384"},
    {"Description", &DsnValueSet::Description, ""},
    {"EnableKIR", &DsnValueSet::EnableKIR, ""},
    {"EnableSession", &DsnValueSet::EnableSession, ""},
    {"EncryptData", &DsnValueSet::EncryptData, ""},
    {"EncryptionType", &DsnValueSet::EncryptionType, ""},
    {"KMSKeyName", &DsnValueSet::KMSKeyName, ""},
    {"KeyFilePath", &DsnValueSet::KeyFilePath, ""},
    {"LargeResultsDatasetId", &DsnValueSet::LargeResultsDatasetId,
     "_odbc_temp_tables"},
    {"LargeResultsMinRows", &DsnValueSet::LargeResultsMinRows, "100000"},
    {"LargeResultsTempTableExpirationTime",
     &DsnValueSet::LargeResultsTempTableExpirationTime, "3600000"},
    {"MaxRetries", &DsnValueSet::MaxRetries, "6"},
    {"MaxThreads", &DsnValueSet::MaxThreads, "8"},
    {"MaximumBytesBilled", &DsnValueSet::MaximumBytesBilled, ""},
    {"Min_TLS", &DsnValueSet::Min_TLS, ""},
    {"OAuthMechanism", &DsnValueSet::OAuthMechanism, ""},
    {"PrivateEndpointLinkUris", &DsnValueSet::PrivateEndpointLinkUris, ""},
    {"ProxyEnable", &DsnValueSet::ProxyEnable, ""},
    {"ProxyHost", &DsnValueSet::ProxyHost, ""},
    {"ProxyPort", &DsnValueSet::ProxyPort, ""},
    {"ProxyPwd", &DsnValueSet::ProxyPwd, ""},
    {"ProxyPwd_Enc", &DsnValueSet::ProxyPwd_Enc, ""},
    {"ProxyUid", &DsnValueSet::ProxyUid, ""},
    {"QueryProperties", &DsnValueSet::QueryProperties, ""},
    {"RowsFetchedPerBlock", &DsnValueSet::RowsFetchedPerBlock, "100000"},
    {"SQLDialect", &DsnValueSet::SQLDialect, ""},
    {"SessionLocation", &DsnValueSet::SessionLocation, ""},
    {"TrustedCerts", &DsnValueSet::TrustedCerts, ""},
    {"UniverseDomain", &DsnValueSet::UniverseDomain, ""},
    {"UseDefaultLargeResultsDataset",
     &DsnValueSet::UseDefaultLargeResultsDataset, ""},
    {"UseSystemTrustStore", &DsnValueSet::UseSystemTrustStore, ""},
};

// Kept apart from the data-source keys because they go out in a map of their own, although both
// groups are read into the same value set.
const KeySpec kLoggingKeys[] = {
    {"LogFileCount", &DsnValueSet::LogFileCount, "50"},
    {"LogFileSize", &DsnValueSet::LogFileSize, "2000"},
    {"LogLevel", &DsnValueSet::LogLevel, "0"},
    {"LogPath", &DsnValueSet::LogPath, ""},
};

// The array is taken by reference so that its length is deduced; the names keep the table's order.
template <std::size_t N>
std::vector<std::string> NamesOf(const KeySpec (&specs)[N]) {
  std::vector<std::string> names;
  for (const KeySpec& recipe : specs) names.emplace_back(recipe.key);
  return names;
}

// One accepted value of a mapped key: its number and, when it has one,
// its display name.
struct MappedValue {
  // Null when the number is accepted but has no display name.
  const char* name;
  const char* number;
};

// Compares exactly, including case, and returns the number for either form: "LegacySQL" and "0"
// both give "0", while "legacysql" gives no value. Mapping a result again therefore leaves it
// unchanged.
std::optional<std::string> MapValue(absl::string_view value,
                                    std::initializer_list<MappedValue> values) {
  for (const MappedValue& accepted : values) {
    // The null test must come before the comparison, so that an entry without a name matches by
    // its number alone.
    if (value == accepted.number ||
        (accepted.name != nullptr && value == accepted.name)) {
      return std::string(accepted.number);
    }
  }
  return std::nullopt;
}

// The mapped keys and their mappings, in key order.
struct MappedKey {
  const char* key;
  Field field;
  std::optional<std::string> (*map)(absl::string_view);
};
// The order decides which error is reported: with both a bad `LogLevel` and a bad `SQLDialect`,
// the caller hears about `LogLevel`.
const MappedKey kMappedKeys[] = {
    {"LogLevel", &DsnValueSet::LogLevel, MapLogLevelName},
    {"OAuthMechanism", &DsnValueSet::OAuthMechanism, MapOAuthMechanismName},
    {"SQLDialect", &DsnValueSet::SQLDialect, MapSqlDialectName},
};

// The wipe must precede `clear()`, which sets the size to zero. `OPENSSL_cleanse` is used because
// a plain `memset` before a clear may be optimized away.
void Cleanse(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  text.clear();
}

}  // namespace

const std::vector<std::string>& DsnKeyNames() {
  // Built once on first use and never deleted, so the returned reference stays valid even while
  // other static objects are destroyed at exit.
  static const auto* const names =
      new std::vector<std::string>(NamesOf(kDsnKeys));
  return *names;
}

const std::vector<std::string>& LoggingKeyNames() {
  static const auto* const names =
      new std::vector<std::string>(NamesOf(kLoggingKeys));
  return *names;
}

// Ignores the case of the key and treats an empty value as absent: "maxretries" with no text
// yields the default "6" for `MaxRetries`. If two keys differ only in case, the first one in the
// map's order decides, even when it is empty.
std::string GetValueOrDefault(const DsnKeyMap& map, absl::string_view key,
                              absl::string_view default_value) {
  for (const auto& entry : map) {
    if (entry.first.size() == key.size() &&
        absl::EqualsIgnoreCase(entry.first, key)) {
      return entry.second.empty() ? std::string(default_value) : entry.second;
    }
  }
  return std::string(default_value);
}

// "1" is accepted as a number only, and a number outside the list, such as "2", is refused.
std::optional<std::string> MapOAuthMechanismName(absl::string_view value) {
  return MapValue(value, {{"Service Authentication", "0"},
                          {nullptr, "1"},
                          {"Application Default Credentials", "3"},
                          {"External Account Authentication", "4"}});
}

std::optional<std::string> MapSqlDialectName(absl::string_view value) {
  return MapValue(value, {{"LegacySQL", "0"}, {"KorvelSQL", "1"}});
}

std::optional<std::string> MapLogLevelName(absl::string_view value) {
  return MapValue(value, {{"LOG_OFF", "0"},
                          {"LOG_ERROR", "1"},
                          {"LOG_WARNING", "2"},
                          {"LOG_INFO", "3"}});
}

// Expects null-terminated items closed by an empty one. Two items give `item;item;;`, an empty
// list gives `;`, and a null pointer gives empty text.
std::string AttributesToConnectionString(const char* attributes) {
  if (attributes == nullptr) return std::string();
  std::string text;
  // Adding one steps over the item's terminator; landing on a second null ends the loop, so the
  // list must have that closing null.
  for (const char* item = attributes; *item != '\0';
       item += std::strlen(item) + 1) {
    absl::string_view piece(item);
    const std::size_t equals = piece.find('=');
    if (equals == absl::string_view::npos) {
      text.append(piece.data(), piece.size());
    } else {
      // Splits at the first equals sign, which is copied along with the key. Later ones belong to
      // the value: `A=b=c` passes `b=c` to the quoting.
      text.append(piece.data(), equals + 1);
      text += QuoteConnectionStringValue(piece.substr(equals + 1));
    }
    text += ';';
  }
  text += ';';
  return text;
}

// Defaults come first, then the number mapping, then the password; a failure in either later stage
// returns a record instead of a partly filled set.
odbc_internal::StatusRecordOr<DsnValueSet> ReadDsnValueSet(
    const DsnKeyMap& attributes, const UserDataProtector& protector) {
  DsnValueSet values;
  // Read separately because `DSN` is not in the key table, which also keeps it out of the map
  // built from that table.
  values.DSN = GetValueOrDefault(attributes, "DSN", kDefaultDsnName);
  for (const KeySpec& recipe : kDsnKeys) {
    values.*recipe.field =
        GetValueOrDefault(attributes, recipe.key, recipe.default_value);
  }
  for (const KeySpec& recipe : kLoggingKeys) {
    values.*recipe.field =
        GetValueOrDefault(attributes, recipe.key, recipe.default_value);
  }
  // An empty value is "not given" and stays empty.
  for (const MappedKey& mapped : kMappedKeys) {
    // A reference, so the number assigned below replaces the text in the set itself.
    std::string& value = values.*mapped.field;
    if (value.empty()) continue;
    std::optional<std::string> number = mapped.map(value);
    if (!number) {
      // The message shows the start of the value only.
      constexpr std::size_t kShown = 40;
      // A value of 40 characters is shown whole; one of 41 is cut to 40 and followed by dots.
      const std::string shown = value.size() > kShown
                                    ? value.substr(0, kShown) + "..."
                                    : value;
      return odbc_internal::StatusRecord(
          odbc_internal::SqlStateHY024(),
          std::string("Invalid value for ") + mapped.key + ": \"" + shown +
              "\" is neither one of its numbers nor one of its names");
    }
    value = std::move(*number);
  }

  // The plain password is held only as long as protecting it takes.
  std::string plain = values.ProxyPwd_Enc.empty() ? values.ProxyPwd
                                                  : values.ProxyPwd_Enc;
  // The text was copied out beforehand, with `ProxyPwd_Enc` taking precedence over `ProxyPwd`. The
  // first field stays empty in the returned set; the second is refilled with the protected form.
  Cleanse(values.ProxyPwd);
  Cleanse(values.ProxyPwd_Enc);
  auto sealed = EncryptPassword(plain, protector);
  // Placed before the error check so that the copy is wiped whether or not protecting it
  // succeeded.
  Cleanse(plain);
  if (!sealed.ok()) return sealed.record_or_success();
  values.ProxyPwd_Enc = std::move(sealed).value();
  return values;
}

// Writes every key of the table, including those with empty values; the logging keys are left to
// `BuildLoggingKeyMap`.
DsnKeyMap BuildDsnKeyMap(const DsnValueSet& values) {
  DsnKeyMap map;
  for (const KeySpec& recipe : kDsnKeys) map[recipe.key] = values.*recipe.field;
  return map;
}

DsnKeyMap BuildLoggingKeyMap(const DsnValueSet& values) {
  DsnKeyMap map;
  for (const KeySpec& recipe : kLoggingKeys) map[recipe.key] = values.*recipe.field;
  return map;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
