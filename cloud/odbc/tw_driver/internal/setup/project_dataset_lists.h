// The project and dataset drop-downs of the setup window: when the user
// opens one, the service is asked, with the credentials entered so far,
// for the projects (or the chosen project's datasets) they can see.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_PROJECT_DATASET_LISTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_PROJECT_DATASET_LISTS_H_

#include <functional>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/authentication_settings.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The certificate settings of the window when a list opens.
struct ListContext {
  std::string trusted_certs;
  bool use_system_trust_store = false;
};

// Makes the listing's service client (`CreateTWClient` unless replaced).
using ListClientFactory = std::function<odbc_internal::StatusRecordOr<
    std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient>>(
    const odbc_tarnwell_client_interface::AuthenticationSettings&)>;
void SetListClientFactory(ListClientFactory factory);

// `kind` "Catalog" lists projects into drop-down `combo_id`,
// "DefaultDataset" the datasets of `project`. A missing mechanism, key file
// or project is the record (nothing asked); otherwise the list is filled
// and a failed listing shown by `FillComboFromService`, and the record is
// empty.
odbc_internal::StatusRecord LoadProjectOrDatasetList(
    widgets::HWND window, int combo_id, const std::string& kind,
    const std::string& key_file_path, const std::string& mechanism_name,
    const std::string& project, const ListContext& context);

// Empties the list, then adds each name; a failure is shown in an "Error"
// box and leaves the list empty. More than five names widen the list to
// 400 pixels.
void FillComboFromService(widgets::HWND combo, const std::string& kind,
                          const std::string& key_file_path,
                          const std::string& mechanism_name,
                          const std::string& project,
                          const ListContext& context);

// The names, each followed by ";", spaces removed and names without a
// letter or digit left out.
odbc_internal::StatusRecordOr<std::string> FetchProjectOrDatasetNames(
    const std::string& kind, const std::string& key_file_path,
    const std::string& mechanism_name, const std::string& project,
    const ListContext& context);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_PROJECT_DATASET_LISTS_H_
