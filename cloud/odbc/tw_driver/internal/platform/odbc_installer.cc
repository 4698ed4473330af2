/*
 * Forwards installer calls to C functions that are looked up by name in a shared library while the
 * program runs. Each public method asks Function for a typed pointer, and Function gets the handle
 * from Library, which opens the library on first use. A null pointer from this chain becomes the
 * method's own failure value, false or nullopt. The instance keeps the handle and the set of
 * function names already reported, so a repeated failure stays quiet.
 */
#include "cloud/odbc/tw_driver/internal/platform/odbc_installer.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The installer's C interface (BOOL is int, WORD unsigned short).
using WriteDsnFn = int (*)(const char*, const char*);
using RemoveDsnFn = int (*)(const char*);
using WriteProfileFn = int (*)(const char*, const char*, const char*,
                               const char*);
using GetProfileFn = int (*)(const char*, const char*, const char*, char*, int,
                             const char*);
using GetConfigModeFn = int (*)(unsigned short*);
using SetConfigModeFn = int (*)(unsigned short);
using PostErrorFn = short (*)(unsigned int, const char*);

// The once flag guards the handle and the mutex guards the reported names, so threads can share
// one instance as far as this class's own state goes.
class LibraryOdbcInstaller : public OdbcInstaller {
 public:
  explicit LibraryOdbcInstaller(std::string library_name)
      : library_name_(std::move(library_name)) {}

  bool WriteDSNToIni(const std::string& dsn,
                     const std::string& driver) override {
    auto fn = Function<WriteDsnFn>("SQLWriteDSNToIni");
    return fn != nullptr && fn(dsn.c_str(), driver.c_str()) != 0;
  }

  bool RemoveDSNFromIni(const std::string& dsn) override {
    auto fn = Function<RemoveDsnFn>("SQLRemoveDSNFromIni");
    return fn != nullptr && fn(dsn.c_str()) != 0;
  }

  bool WritePrivateProfileString(const std::string& section,
                                 const std::string& entry,
                                 const std::string& value,
                                 const std::string& file_name) override {
    auto fn = Function<WriteProfileFn>("SQLWritePrivateProfileString");
    return fn != nullptr && fn(section.c_str(), entry.c_str(), value.c_str(),
                               file_name.c_str()) != 0;
  }

  std::optional<std::string> GetPrivateProfileString(
      const std::string& section, const std::string& entry,
      const std::string& default_value, int buffer_size,
      const std::string& file_name) override {
    auto fn = Function<GetProfileFn>("SQLGetPrivateProfileString");
    if (fn == nullptr || buffer_size <= 0) return std::nullopt;
    // The buffer has one zero byte more than the library is told about. With a size of 10 it holds
    // 11 bytes, so the text still ends inside the buffer if all 10 are filled. Sizes of zero or
    // less were turned away above, before the cast to an unsigned type.
    std::vector<char> buffer(static_cast<std::size_t>(buffer_size) + 1, '\0');
    const int length =
        fn(section.c_str(), entry.c_str(), default_value.c_str(),
           buffer.data(), buffer_size, file_name.c_str());
    // The length only signals failure; the result is taken up to the first zero byte.
    if (length < 0) return std::nullopt;
    return std::string(buffer.data());
  }

  std::optional<unsigned short> GetConfigMode() override {
    auto fn = Function<GetConfigModeFn>("SQLGetConfigMode");
    unsigned short mode = 0;
    // Mode 0 is a valid answer, so failure needs the separate nullopt.
    if (fn == nullptr || fn(&mode) == 0) return std::nullopt;
    return mode;
  }

  bool SetConfigMode(unsigned short mode) override {
    auto fn = Function<SetConfigModeFn>("SQLSetConfigMode");
    return fn != nullptr && fn(mode) != 0;
  }

  bool PostInstallerError(unsigned int code,
                          const std::string& message) override {
    auto fn = Function<PostErrorFn>("SQLPostInstallerError");
    // This function reports success as zero, the reverse of the nonzero success tested in the
    // other methods.
    return fn != nullptr && fn(code, message.c_str()) == 0;  // SQL_SUCCESS
  }

 private:
  // The library, opened once: the copy already in the process when there
  // is one, else a fresh load.
  void* Library() {
    // A failed load also completes the once flag: the handle stays null, later calls fail without
    // another attempt, and the error is shown a single time.
    std::call_once(open_once_, [this] {
      // RTLD_NOLOAD returns a handle only if the library is already in the process. Sharing that
      // copy also shares its state, such as the configuration mode.
      handle_ = ::dlopen(library_name_.c_str(), RTLD_NOW | RTLD_NOLOAD);
      if (handle_ == nullptr) {
        handle_ = ::dlopen(library_name_.c_str(), RTLD_NOW | RTLD_LOCAL);
      }
      if (handle_ == nullptr) {
        const char* error = ::dlerror();
        Report("Could not load " + library_name_ + ": " +
               (error != nullptr ? error : "unknown error"));
      }
    });
    return handle_;
  }

  // The cast is unchecked, so Fn must match the C signature of the named function exactly. The
  // symbol is looked up again at each call.
  template <typename Fn>
  Fn Function(const char* name) {
    void* library = Library();
    if (library == nullptr) return nullptr;
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
      bool first = false;
      {
        std::lock_guard<std::mutex> lock(mu_);
        // insert gives true in second only for a name not yet in the set. The lock ends with this
        // block, so it is not held while the message box is open.
        first = reported_.insert(name).second;
      }
      if (first) {
        Report(std::string("Function ") + name + " not found in " +
               library_name_);
      }
      return nullptr;
    }
    return reinterpret_cast<Fn>(symbol);
  }

  static void Report(const std::string& message) {
    TW_LOG(ERROR) << kOdbcInstallerErrorTitle << ": " << message;
    widgets::MessageBox(nullptr, message, kOdbcInstallerErrorTitle,
                        widgets::MB_OK | widgets::MB_ICONERROR);
  }

  const std::string library_name_;
  std::once_flag open_once_;
  void* handle_ = nullptr;
  std::mutex mu_;
  std::set<std::string> reported_;
};

}  // namespace

OdbcInstaller& SystemOdbcInstaller() {
  // Created on first use and never deleted, so the reference stays valid even for code that runs
  // during static destruction.
  static auto* const installer =
      new LibraryOdbcInstaller(kOdbcInstallerLibrary);
  return *installer;
}

std::unique_ptr<OdbcInstaller> MakeLibraryOdbcInstaller(
    std::string library_name) {
  return std::make_unique<LibraryOdbcInstaller>(std::move(library_name));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
