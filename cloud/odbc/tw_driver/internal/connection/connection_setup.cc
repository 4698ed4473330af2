// ConnectionHandle::SetUp: the merged connection keys to the settings.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "absl/strings/ascii.h"
#include "cloud/odbc/tw_driver/internal/storage_read/large_results_min_rows.h"
#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/query_properties.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

constexpr char kDefaultSubjectTokenType[] =
    "urn:ietf:params:oauth:token-type:id_token";
constexpr char kDefaultLargeResultsDatasetId[] = "_twodbc_temp_tables";
constexpr char kDefaultTempTableExpiration[] = "3600000";

// The leading decimal integer of a setting, or nothing (with a WARNING
// naming the key) when the value holds none or it lies outside
// [minimum, maximum]: such a value counts as absent.
std::optional<std::int64_t> LeadingNumberSetting(const std::string& key,
                                                 const std::string& value,
                                                 std::int64_t minimum,
                                                 std::int64_t maximum) {
  std::optional<std::int64_t> number = ReadLeadingInteger(value);
  if (!number || *number < minimum || *number > maximum) {
    TW_LOG(WARNING) << "ConnectionHandle::SetUp:: Ignoring invalid " << key
                    << " value: it is not a number in range";
    return std::nullopt;
  }
  return number;
}

// The refusal of an integer key whose value is not empty and holds no
// number at all, naming the key and what it accepts; empty otherwise.
std::string NotANumberRefusal(const char* key, const std::string& value,
                              const char* valid) {
  if (value.empty()) return std::string();
  // As the numbers are read: white space, an optional sign, then digits.
  std::size_t i = value.find_first_not_of(" \t\n\v\f\r");
  if (i != std::string::npos && (value[i] == '+' || value[i] == '-')) ++i;
  const bool digit =
      i < value.size() &&
      absl::ascii_isdigit(static_cast<unsigned char>(value[i]));
  if (digit) return std::string();
  return std::string(key) + " must be a number, but its value is \"" + value +
         "\"; valid values: " + valid;
}

std::int32_t CountSetting(const std::string& key, const std::string& value,
                          std::int32_t absent) {
  if (value.empty()) return absent;
  std::optional<std::int64_t> number = LeadingNumberSetting(
      key, value, 0, std::numeric_limits<std::int32_t>::max());
  return number ? static_cast<std::int32_t>(*number) : absent;
}

}  // namespace

std::string ConnectionHandle::QueryProject() const {
  if (!dsn_configuration.Catalog.empty()) return dsn_configuration.Catalog;
  auto current = string_attributes.find(SQL_ATTR_CURRENT_CATALOG);
  return current == string_attributes.end() ? std::string() : current->second;
}

void ConnectionHandle::SetUp(ConnectionKeyMap& keys,
                             const std::string& dsn_name) {
  TW_LOG(INFO) << "ConnectionHandle::SetUp:: Setting up connection handle "
                  "from DSN configuration for DSN: "
               << dsn_name;
  DsnConfiguration& c = dsn_configuration;
  // Reading through operator[] leaves every key looked up in the map.
  c.Description = keys["DESCRIPTION"];
  c.Driver = keys["DRIVER"];
  c.Catalog = keys["CATALOG"];
  c.QuotaProjectId = keys["QUOTAPROJECTID"];
  c.DefaultDataset = keys["DEFAULTDATASET"];

  std::string filter = keys["FILTERTABLESONDEFAULTDATASET"];
  if (!filter.empty()) {
    absl::AsciiStrToUpper(&filter);
    c.FilterTablesOnDefaultDataset = filter != "0" && filter != "FALSE";
  }
  c.ListProjectsParent = keys["LISTPROJECTSPARENT"];
  c.DsnName = dsn_name;
  c.KeyFilePath = keys["KEYFILEPATH"];
  c.OAuthMechanism = keys["OAUTHMECHANISM"];
  c.Email = keys["EMAIL"];
  c.RefreshToken = keys["REFRESHTOKEN"];
  c.UseLegacySql = keys["SQLDIALECT"] == "0";
  const std::string& session = keys["ENABLESESSION"];
  c.EnableSession = !session.empty() && session != "0";

  const std::string& rows = keys["ROWSFETCHEDPERBLOCK"];
  if (!rows.empty()) {
    auto parsed = ParseUnsignedIntegerOption(rows);
    if (parsed.ok()) c.RowsFetchedPerBlock = *parsed;
  }
  c.IgnoreTransactions = keys["IGNORETRANSACTIONS"] == "1";
  const std::string& length = keys["DEFAULTSTRINGCOLUMNLENGTH"];
  if (!length.empty()) {
    auto parsed = ParseUnsignedIntegerOption(length);
    if (parsed.ok()) c.DefaultStringColumnLength = *parsed;
  }
  const std::string& billed = keys["MAXIMUMBYTESBILLED"];
  if (!billed.empty()) {
    auto parsed = ParseIntegerOption(billed);
    if (parsed.ok()) {
      c.MaximumBytesBilled = *parsed;
    } else {
      TW_LOG(ERROR) << "ConnectionHandle:: Ignoring invalid "
                    << "MaximumBytesBilled value: " << billed;
    }
  }
  const std::string& cache = keys["USEQUERYCACHE"];
  if (cache == "false" || cache == "0") c.UseQueryCache = false;
  auto properties = ParseQueryProperties(keys["QUERYPROPERTIES"]);
  if (properties.ok()) c.QueryProperties = *properties;

  c.MaxThreads = CountSetting("MAXTHREADS", keys["MAXTHREADS"], 8);
  c.MaxRetries = CountSetting("MAXRETRIES", keys["MAXRETRIES"], 6);

  // A word where a number belongs must not quietly pick a default (for the
  // mechanism, the service-account key): the connect refuses it.
  setup_refusal.clear();
  const struct {
    const char* name;
    const std::string& value;
    const char* valid;
  } kIntegerKeys[] = {
      {"OAuthMechanism", c.OAuthMechanism,
       "0 (service account key file), 1 (user account), 3 (application "
       "default credentials) or 4 (external account)"},
      {"MaxThreads", keys["MAXTHREADS"],
       "a whole number from 0 to 2147483647 (default 8)"},
      {"MaxRetries", keys["MAXRETRIES"],
       "a whole number from 0 to 2147483647 (default 6)"},
  };
  for (const auto& key : kIntegerKeys) {
    if (!setup_refusal.empty()) break;
    setup_refusal = NotANumberRefusal(key.name, key.value, key.valid);
  }

  c.TrustedCerts = keys["TRUSTEDCERTS"];
  c.UseSystemTrustStore = false;
  auto trust_store = keys.find("USESYSTEMTRUSTSTORE");
  if (trust_store != keys.end() && !trust_store->second.empty()) {
    std::optional<std::int64_t> number = LeadingNumberSetting(
        "USESYSTEMTRUSTSTORE", trust_store->second,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max());
    c.UseSystemTrustStore = number && *number != 0;
  }

  c.KMSKeyName = keys["KMSKEYNAME"];
  c.SessionLocation = keys["SESSIONLOCATION"];
  c.AdditionalProjects = keys["ADDITIONALPROJECTS"];
  c.AllowedProjects = keys["ALLOWEDPROJECTS"];
  c.PrivateEndpointLinkUris = keys["PRIVATEENDPOINTLINKURIS"];
  const std::string& kir = keys["ENABLEKIR"];
  c.EnableKIR = kir == "1" || kir == "true";
  c.UniverseDomain = keys["UNIVERSEDOMAIN"];
  c.JobCreationMode = keys["JOBCREATIONMODE"] == "1";

  // An application's own catalog, or the one of an earlier connect of this
  // handle, is kept.
  string_attributes.emplace(SQL_ATTR_CURRENT_CATALOG, c.Catalog);

  c.ServiceAccountImpersonationEmail = keys["SERVICEACCOUNTIMPERSONATIONEMAIL"];
  c.PartnerToken = keys["PARTNERTOKEN"];
  c.UseDefaultLargeResultsDataset = keys["USEDEFAULTLARGERESULTSDATASET"] != "0";
  c.LargeResultsDatasetId = keys["LARGERESULTSDATASETID"];
  if (c.LargeResultsDatasetId.empty()) {
    c.LargeResultsDatasetId = kDefaultLargeResultsDatasetId;
  }
  c.AllowHtapiForLargeResults = keys["ALLOWHTAPIFORLARGERESULTS"] == "1";
  {
    std::string refusal;
    c.LargeResultsMinRows =
        ParseLargeResultsMinRows(keys["LARGERESULTSMINROWS"], refusal);
    if (setup_refusal.empty()) setup_refusal = std::move(refusal);
  }
  c.LargeResultsTempTableExpirationTime =
      keys["LARGERESULTSTEMPTABLEEXPIRATIONTIME"];
  if (c.LargeResultsTempTableExpirationTime.empty()) {
    c.LargeResultsTempTableExpirationTime = kDefaultTempTableExpiration;
  }

  c.Proxy.Host = keys["PROXYHOST"];
  c.Proxy.Port = keys["PROXYPORT"];
  c.Proxy.Uid = keys["PROXYUID"];
  c.Proxy.Pwd = keys["PROXYPWD"];
  if (c.Proxy.Pwd.empty()) {
    const std::string& stored = keys["PROXYPWD_ENC"];
    if (!stored.empty()) {
      auto opened = DecryptPassword(stored);
      if (opened.ok()) {
        c.Proxy.Pwd = *opened;
      } else {
        // The stored text stays out of the log.
        TW_LOG(WARNING) << "ConnectionHandle::SetUp:: The stored proxy "
                           "password could not be opened; no proxy password "
                           "is used";
      }
    }
  }

  c.ByoidAudienceUrl = keys["BYOID_AUDIENCEURL"];
  c.ByoidCredentialSource = keys["BYOID_CREDENTIALSOURCE"];
  c.ByoidPoolUserProject = keys["BYOID_POOLUSERPROJECT"];
  c.ByoidSubjectTokenType = keys["BYOID_SUBJECTTOKENTYPE"];
  if (c.ByoidSubjectTokenType.empty()) {
    c.ByoidSubjectTokenType = kDefaultSubjectTokenType;
  }
  c.ByoidTokenUrl = keys["BYOID_TOKENURL"];
  if (c.ByoidTokenUrl.empty()) {
    c.ByoidTokenUrl = ::korvel::cloud::internal::kStsTokenEndpoint;
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
