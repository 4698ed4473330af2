/*
 * Checks the entered credentials, asks the service for projects or datasets and puts the names
 * into a drop-down. LoadProjectOrDatasetList tests the preconditions and calls
 * FillComboFromService, which clears the list and gets the names from FetchProjectOrDatasetNames
 * as one text joined by semicolons. The fetch combines its arguments with the shared setup values
 * and makes its client through a replaceable factory. A failed precondition comes back as a
 * record, while a failed listing is shown in a message box and not returned.
 */
#include "cloud/odbc/tw_driver/internal/setup/project_dataset_lists.h"

#include <sql.h>

#include <cctype>
#include <cstdlib>
#include <utility>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_listing.h"
#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
using odbc_internal::StatusRecord;

constexpr char kAdcVariable[] = "KORVEL_APPLICATION_CREDENTIALS";
constexpr int kDatasetWindow = 8;

// Returned by reference so that SetListClientFactory can replace the function in place. It is
// never destroyed and lasts as long as the process.
ListClientFactory& Factory() {
  static ListClientFactory* factory = new ListClientFactory(
      [](const ci::AuthenticationSettings& settings) {
        return ci::CreateTWClient(settings);
      });
  return *factory;
}

StatusRecord Hy000(const char* message) { return StatusRecord("HY000", message); }

// The name in a cell: spaces removed; nothing unless a letter or digit is
// left.
std::string NameOf(const DSCell& cell) {
  if (cell.is_null) return std::string();
  std::string name;
  bool meaningful = false;
  for (char c : cell.text()) {
    if (c == ' ') continue;
    name.push_back(c);
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold. "my project" becomes "myproject", while "---" has no letter or digit and gives an
    // empty name.
    meaningful = meaningful || std::isalnum(static_cast<unsigned char>(c));
  }
  return meaningful ? name : std::string();
}

}  // namespace

void SetListClientFactory(ListClientFactory factory) {
  Factory() = std::move(factory);
}

StatusRecord LoadProjectOrDatasetList(w::HWND window, int combo_id,
                                      const std::string& kind,
                                      const std::string& key_file_path,
                                      const std::string& mechanism_name,
                                      const std::string& project,
                                      const ListContext& context) {
  const bool adc = mechanism_name == kApplicationDefaultCredentials;
  if (mechanism_name.empty()) return Hy000("OAuthMechanism not selected");
  // Datasets cannot be listed without a project. When the key file is missing too, that is
  // reported first.
  if (kind == "DefaultDataset" && project.empty()) {
    return !key_file_path.empty() || adc
               ? Hy000("Unknown error during dropdown handling.")
               : Hy000("KeyFile Path not entered");
  }
  if (!adc && key_file_path.empty()) return Hy000("KeyFile Path not entered");
  // The key file path is blanked for application default credentials, so a path left over in the
  // form is not passed on.
  FillComboFromService(w::GetDlgItem(window, combo_id), kind,
                       adc ? std::string() : key_file_path, mechanism_name,
                       project, context);
  return StatusRecord();
}

void FillComboFromService(w::HWND combo, const std::string& kind,
                          const std::string& key_file_path,
                          const std::string& mechanism_name,
                          const std::string& project,
                          const ListContext& context) {
  // Cleared before the fetch, so a failure cannot leave names listed with earlier credentials.
  w::SendMessage(combo, w::CB_RESETCONTENT, 0, 0);
  auto names = FetchProjectOrDatasetNames(kind, key_file_path, mechanism_name,
                                          project, context);
  if (!names.ok()) {
    w::MessageBox(w::GetParent(combo), names.record()->message, "Error",
                  w::MB_OK | w::MB_ICONERROR);
    return;
  }
  int added = 0;
  for (const std::string& name : SplitString(*names, ";")) {
    // The fetched text ends with a semicolon, and an empty piece after it must not become an item.
    if (name.empty()) continue;
    // SendMessage returns only after the message is handled, so the pointer into name is valid for
    // the whole call.
    w::SendMessage(combo, w::CB_ADDSTRING, 0,
                   reinterpret_cast<w::LPARAM>(name.c_str()));
    ++added;
  }
  if (added > 5) w::SendMessage(combo, w::CB_SETHORIZONTALEXTENT, 400, 0);
}

// A kind other than "Catalog" lists datasets, and project matters only then. Finding no names is a
// success with an empty text.
odbc_internal::StatusRecordOr<std::string> FetchProjectOrDatasetNames(
    const std::string& kind, const std::string& key_file_path,
    const std::string& mechanism_name, const std::string& project,
    const ListContext& context) {
  ci::AuthenticationSettings settings;
  if (mechanism_name == kServiceAuthentication) {
    settings.OAuthMechanism = 0;
  } else if (mechanism_name == kApplicationDefaultCredentials) {
    // Read only, never set: the listing uses what the user configured.
    if (std::getenv(kAdcVariable) == nullptr) {
      return Hy000(
          "Environment variable KORVEL_APPLICATION_CREDENTIALS is not set. "
          "Please set it before using Application Default Credentials.");
    }
    settings.OAuthMechanism = 3;
  } else {
    // Takes every name that is not one of the two above, including one that is not known.
    settings.OAuthMechanism = 4;
  }
  const SetupDialogValues& setup = SetupValues();
  settings.KeyFilePath = key_file_path;
  settings.TrustedCerts = context.trusted_certs.empty()
                              ? GetDefaultTrustedCertsPath()
                              : context.trusted_certs;
  settings.UseSystemTrustStore = context.use_system_trust_store;
  settings.Proxy.Host = setup.proxy.proxy_host;
  settings.Proxy.Port = setup.proxy.proxy_port;
  settings.Proxy.Uid = setup.proxy.proxy_uid;
  settings.Proxy.Pwd = setup.proxy.proxy_password;
  settings.PrivateEndpointLinkUris = setup.advanced.PrivateEndpointLinkUris;
  // The comparison is exact: "TRUE" or "yes" leaves it off.
  settings.EnableKIR =
      setup.advanced.EnableKIR == "1" || setup.advanced.EnableKIR == "true";
  settings.UniverseDomain = setup.advanced.UniverseDomain;

  auto client = Factory()(settings);
  // Wiped after the factory has read it and before the return below, so the password is cleared
  // from these settings even when no client could be made.
  WipeText(settings.Proxy.Pwd);
  if (!client.ok()) return *client.record();
  const bool projects = kind == "Catalog";
  // The project is passed as a search pattern, where "_" matches any one character. Without
  // escaping, "a_b" would also match a project named "axb".
  auto listed =
      projects ? GetResultSetForProjects(*client, SQL_FALSE, "", "")
               : GetResultSetForDatasets(*client, SQL_FALSE,
                                         EscapeSearchPattern(project), "", "",
                                         kDatasetWindow);
  if (!listed.ok()) return *listed.record();
  // Each row names its project in the first column and, for datasets, the
  // dataset in the second: only the listed kind's column is taken.
  const std::size_t column = projects ? 0 : 1;
  std::string out;
  for (const auto& row : listed->rows) {
    // A row too short to hold the wanted column is skipped, as indexing it would read past its
    // end.
    if (row.size() <= column) continue;
    const std::string name = NameOf(row[column]);
    if (!name.empty()) out += name + ";";
  }
  return out;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
