// An ODBC installer for tests: records every call and refuses the entries
// (or data-source operations) a test chooses. Profile strings written are
// kept per file and section and read back by GetPrivateProfileString.
#ifndef TW_TESTING_DRIVER_FAKE_ODBC_INSTALLER_H_
#define TW_TESTING_DRIVER_FAKE_ODBC_INSTALLER_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/odbc_installer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

struct InstallerCall {
  std::string function;  // "SQLWritePrivateProfileString", ...
  std::string section;   // or the data-source name
  std::string entry;     // or the driver description
  std::string value;
  std::string file_name;
};

class FakeOdbcInstaller : public OdbcInstaller {
 public:
  bool WriteDSNToIni(const std::string& dsn,
                     const std::string& driver) override;
  bool RemoveDSNFromIni(const std::string& dsn) override;
  bool WritePrivateProfileString(const std::string& section,
                                 const std::string& entry,
                                 const std::string& value,
                                 const std::string& file_name) override;
  std::optional<std::string> GetPrivateProfileString(
      const std::string& section, const std::string& entry,
      const std::string& default_value, int buffer_size,
      const std::string& file_name) override;
  std::optional<unsigned short> GetConfigMode() override { return mode_; }
  bool SetConfigMode(unsigned short mode) override {
    mode_ = mode;
    return true;
  }
  bool PostInstallerError(unsigned int code,
                          const std::string& message) override {
    posted_.push_back(PostedError{code, message});
    return true;
  }

  struct PostedError {
    unsigned int code;
    std::string message;
  };
  // The installer errors posted, in order.
  const std::vector<PostedError>& posted() const { return posted_; }

  // Writes of this entry name fail (and store nothing).
  void RefuseEntry(const std::string& entry) { refused_.insert(entry); }
  void FailDsnWrites(bool fail) { fail_dsn_writes_ = fail; }

  const std::vector<InstallerCall>& calls() const { return calls_; }
  // The entries of SQLWritePrivateProfileString calls, in order.
  std::vector<std::string> WrittenEntries() const;
  // What a file's section holds now.
  std::map<std::string, std::string> Section(const std::string& file_name,
                                             const std::string& section) const;

 private:
  std::vector<InstallerCall> calls_;
  std::vector<PostedError> posted_;
  std::set<std::string> refused_;
  bool fail_dsn_writes_ = false;
  unsigned short mode_ = 0;
  // file -> section -> entry -> value
  std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>
      store_;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_FAKE_ODBC_INSTALLER_H_
