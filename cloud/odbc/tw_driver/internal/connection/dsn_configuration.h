// The settings a connection was set up with, as one plain record.
//
// Connection set-up fills it from the connection string merged with the
// data source's section; everything else reads a copy
// (`ConnectionHandle::GetDsnConfiguration`). Texts are kept as given. The
// fields here are those that driver information, the browse-connect
// checks and result descriptions read; connection set-up adds the others
// with their defaults.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_

#include <cstdint>
#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct DsnConfiguration {
  std::string Description;     // key DESCRIPTION
  std::string Driver;          // key DRIVER
  std::string Catalog;         // key CATALOG: the default project
  std::string QuotaProjectId;  // key QUOTAPROJECTID
  std::string DefaultDataset;  // key DEFAULTDATASET
  std::string DsnName;         // the data-source name given to set-up
  std::string KeyFilePath;     // key KEYFILEPATH
  std::string OAuthMechanism;  // key OAUTHMECHANISM, as text
  // Key FILTERTABLESONDEFAULTDATASET.
  bool FilterTablesOnDefaultDataset = false;
  // Key DEFAULTSTRINGCOLUMNLENGTH: the length reported for STRING and
  // BYTES result columns.
  std::uint32_t DefaultStringColumnLength = 16384;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_
