// The ODBC installer library: writing data sources and profile strings.
//
// unixODBC's libodbcinst.so.2 is opened once, on first use. Inside a Driver
// Manager process the copy already loaded is used, so its configuration
// mode (user, system or both) is shared with the Driver Manager. A missing
// library or function makes the call fail and shows one "ODBC Installer
// Error" box for it; results are the library's (true for its nonzero
// answer).
//
// The file names "ODBC.INI" and "ODBCINST.INI" address the odbc.ini files
// (user or system, following the configuration mode) and odbcinst.ini.
// unixODBC reads ini lines of at most `kMaxIniLineLength` characters and
// splits longer ones into junk entries whenever it rewrites a file, so
// callers keep "key=value" within that length.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_ODBC_INSTALLER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_ODBC_INSTALLER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr char kOdbcIniFileName[] = "ODBC.INI";
inline constexpr char kOdbcInstIniFileName[] = "ODBCINST.INI";
inline constexpr char kOdbcInstallerErrorTitle[] = "ODBC Installer Error";
inline constexpr char kOdbcInstallerLibrary[] = "libodbcinst.so.2";
inline constexpr std::size_t kMaxIniLineLength = 999;

class OdbcInstaller {
 public:
  virtual ~OdbcInstaller() = default;
  virtual bool WriteDSNToIni(const std::string& dsn,
                             const std::string& driver) = 0;
  virtual bool RemoveDSNFromIni(const std::string& dsn) = 0;
  virtual bool WritePrivateProfileString(const std::string& section,
                                         const std::string& entry,
                                         const std::string& value,
                                         const std::string& file_name) = 0;
  // The stored text cut to `buffer_size` - 1 bytes, `default_value` when
  // the entry is missing; nothing when the call fails.
  virtual std::optional<std::string> GetPrivateProfileString(
      const std::string& section, const std::string& entry,
      const std::string& default_value, int buffer_size,
      const std::string& file_name) = 0;
  // ODBC_BOTH_DSN (0), ODBC_USER_DSN (1) or ODBC_SYSTEM_DSN (2).
  virtual std::optional<unsigned short> GetConfigMode() = 0;
  virtual bool SetConfigMode(unsigned short mode) = 0;
  // Posts an installer error (an ODBC_ERROR_* code and its text) for the
  // application's SQLInstallerError; false when it could not be posted.
  virtual bool PostInstallerError(unsigned int code,
                                  const std::string& message) = 0;
};

// The installer over libodbcinst.so.2, shared by the process.
OdbcInstaller& SystemOdbcInstaller();

// An installer over another library of the same interface (tests).
std::unique_ptr<OdbcInstaller> MakeLibraryOdbcInstaller(
    std::string library_name);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_ODBC_INSTALLER_H_
