/*
 * Runs a prompted connect from start to end. The connection string supplies a data source name,
 * that name's registry section fills the setup window, and a message loop runs until the window is
 * gone. The window leaves its values in process-wide setup state, so a mutex covers everything
 * from the first reset to the last, and the confirmed values are taken out as a key map in
 * between. Setting up the connection, connecting and writing the output string happen after the
 * lock is released.
 */
#include "cloud/odbc/tw_driver/internal/connection/driver_prompt.h"

#include <mutex>

#include "cloud/odbc/tw_driver/internal/connection/connection_keys.h"
#include "cloud/odbc/tw_driver/internal/connection/create_auth.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/output_connection_string.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// An empty record stands for success. Every outcome except an unconfirmed dialog leaves through
// here, so the connection is handed each record along with the return code being made.
SQLRETURN Finish(ConnectionHandle* connection, const StatusRecord& record) {
  return odbc_internal::ToSqlReturn(connection, record);
}

// The settings the prompt takes from the window, in connection-key form;
// `sealed` is the stored form of the proxy password.
ConnectionKeyMap PromptKeys(const std::string& sealed) {
  // These references point into the shared setup state, so the caller must hold SetupWindowMutex
  // and must not have reset the values yet.
  const SetupDialogValues& setup = SetupValues();
  const MainWindowValues& main = setup.main;
  const AdvancedOptionValues& advanced = setup.advanced;
  // A mechanism name without a mapping becomes empty text, and the trust store flag is "1" only
  // for exactly "1", otherwise "0". The proxy password enters only in sealed form, under
  // PROXYPWD_ENC.
  return ConnectionKeyMap{
      {"DSN", main.dsn},
      {"KEYFILEPATH", main.key_file_path},
      {"OAUTHMECHANISM",
       MapOAuthMechanismName(main.mechanism_name).value_or("")},
      {"CATALOG", main.catalog},
      {"DEFAULTDATASET", main.dataset},
      {"TRUSTEDCERTS", main.trusted_certs},
      {"USESYSTEMTRUSTSTORE", main.use_system_trust_store == "1" ? "1" : "0"},
      {"PROXYHOST", setup.proxy.proxy_host},
      {"PROXYPORT", setup.proxy.proxy_port},
      {"PROXYUID", setup.proxy.proxy_uid},
      {"PROXYPWD_ENC", sealed},
      {"KMSKEYNAME", advanced.KMSKeyName},
      {"SESSIONLOCATION", advanced.SessionLocation},
      {"ENABLESESSION", advanced.EnableSession},
      {"ADDITIONALPROJECTS", advanced.AdditionalProjects},
      {"ALLOWEDPROJECTS", advanced.AllowedProjects},
      {"PRIVATEENDPOINTLINKURIS", advanced.PrivateEndpointLinkUris},
      {"ENABLEKIR", advanced.EnableKIR},
      {"UNIVERSEDOMAIN", advanced.UniverseDomain},
  };
}

// Shows the setup window loaded from the data source's section and pumps
// its messages until it is gone.
StatusRecord RunPromptWindow(SQLHWND window, const std::string& dsn) {
  // Without a name no registry read takes place and the window starts from a section holding just
  // an empty DSN.
  DsnKeyMap section;
  if (!dsn.empty()) {
    auto read = GetSectionWin(GetOdbcIniRegistryPath() + "\\" + dsn);
    // A failed read returns before the form exists, so no window appears.
    if (!read.ok()) return *read.record();
    section = DsnKeyMap((*read)->begin(), (*read)->end());
  }
  // Set after the copy, so the requested name replaces any DSN value found in the section.
  section["DSN"] = dsn;
  DriverForm form(static_cast<widgets::HWND>(window));
  // The main form, the advanced options and the proxy options are all loaded from the same section
  // before the form is shown.
  form.LoadMainValues(section);
  AdvanceOptions().Load(section);
  ProxyOptionsWindow().Load(section);
  form.Show();
  widgets::MSG msg;
  // The loop ends on zero and on a negative result alike, so a failing queue cannot keep it
  // spinning.
  while (widgets::GetMessage(&msg) > 0) {
    widgets::TranslateMessage(&msg);
    widgets::DispatchMessage(&msg);
  }
  // An empty record means only that the window ran; whether OK closed it is read from the setup
  // values by the caller.
  return StatusRecord();
}

}  // namespace

SQLRETURN HandleDriverPrompt(const std::string& connection_string,
                             SQLHWND window, SQLCHAR* out_string,
                             SQLSMALLINT buffer_length,
                             SQLSMALLINT* out_length,
                             ConnectionHandle* connection) {
  // Without a display a window counts as none.
  if (window == nullptr || !widgets::HasDisplay()) {
    TW_LOG(ERROR) << "HandleDriverPrompt:: Dialog failed";
    return Finish(connection, StatusRecord("IM008", "Dialog failed"));
  }
  // Parsed before the window opens, so a malformed string is reported without asking the user
  // anything.
  auto parsed = BuildConnectionKeyMap(connection_string);
  if (!parsed.ok()) {
    TW_LOG(ERROR) << "HandleDriverPrompt::ParseConnectionString:: "
                  << parsed.record()->message;
    return Finish(connection, *parsed.record());
  }
  const std::string dsn =
      parsed->count("DSN") != 0 ? parsed->at("DSN") : std::string();

  ConnectionKeyMap keys;
  // Holds a sealing failure until the lock is released and the setup values are wiped.
  StatusRecord protection;
  bool confirmed = false;
  {
    // Held for as long as the window is open, so a second prompt in this process waits until the
    // first is finished.
    std::lock_guard<std::mutex> lock(SetupWindowMutex());
    // Clears what an earlier use of the window may have left, so it cannot show up in this prompt.
    ResetSetupValues();
    StatusRecord shown = RunPromptWindow(window, dsn);
    if (!shown.IsEmpty()) {
      TW_LOG(ERROR) << "HandleDriverPrompt::GetSectionWin:: " << shown.message;
      ResetSetupValues();
      return Finish(connection, shown);
    }
    // Has to be read before the reset below, as do the password and the keys.
    confirmed = SetupValues().main.closed_by_ok;
    if (confirmed) {
      auto sealed = StoredProxyPassword();
      if (sealed.ok()) {
        keys = PromptKeys(*sealed);
      } else {
        protection = *sealed.record();
      }
    }
    ResetSetupValues();  // wipes the typed password
  }
  if (!confirmed) {
    TW_LOG(INFO) << "HandleDriverPrompt:: the dialog was not confirmed";
    // Returned directly, without a record; the connection has not been touched at this point.
    return SQL_NO_DATA;
  }
  if (!protection.IsEmpty()) return Finish(connection, protection);

  // The name as it stands in the window, which may differ from the one the section was loaded
  // from.
  const std::string window_dsn = keys["DSN"];
  // SetUp must come before CreateAuth, which reads the configuration that SetUp fills.
  connection->SetUp(keys, window_dsn);
  StatusRecord connected =
      connection->Connect(CreateAuth(connection->GetDsnConfiguration()));
  if (connected.IsEmpty() && out_string != nullptr) {
    StatusRecord written = PopulateOutputConnectionString(
        out_string, buffer_length, out_length, connection_string, true);
    if (!written.IsEmpty()) {
      TW_LOG(ERROR) << "HandleDriverPrompt::PopulateOutputConnectionString:: "
                    << written.message;
      // The connect has already succeeded here, so its record is empty and nothing is lost by
      // returning this one instead.
      return Finish(connection, written);
    }
  }
  return Finish(connection, connected);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
