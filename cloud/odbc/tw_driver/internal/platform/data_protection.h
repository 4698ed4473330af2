// Per-user protection of a small secret (the stored proxy password).
//
// A secret is sealed with AES-256-GCM under a 32-byte key that belongs to
// the user: the file "proxy-password.key" in the key directory, by default
// $XDG_CONFIG_HOME/tarnwell-odbc (when that variable holds an absolute
// path), else $HOME/.config/tarnwell-odbc, with the home directory taken
// from the password database when HOME is unset. The directory is made
// with mode 0700 and the key with mode 0600, and only sealing makes them:
// the key is written to a new temporary file and linked into place, so
// concurrent first uses (threads or processes) settle on one key. A key
// file is used only when it is the user's own regular file (not a symbolic
// link), with no group or other permissions and exactly 32 bytes.
//
// Sealed form: version byte, 8-byte key id (from SHA-256 over a fixed label
// and the key), 12-byte random nonce, ciphertext, 16-byte tag; the version
// and key id are authenticated too. Opening never returns unchecked bytes:
// a value made under another key, altered, or not made here fails with its
// own code. Secret bytes held here are cleansed when dropped and are never
// logged.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_DATA_PROTECTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_DATA_PROTECTION_H_

#include <optional>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr char kProtectionKeyFileName[] = "proxy-password.key";

// Why sealing or opening failed; the numbers are reported to the user.
enum class ProtectionErrorCode : int {
  kNoKeyFile = 1,       // no key (or it could not be made)
  kKeyFileRefused = 2,  // a key file exists but is not safe to use
  kNotStoredValue = 3,  // not a value sealed here (form, size, version)
  kOtherKey = 4,        // sealed under another key
  kAltered = 5,         // the tag check failed
  kCryptoFailure = 6,   // the crypto library failed
};

struct ProtectionError {
  ProtectionErrorCode code;
  std::string reason;  // plain words, no secret
};

// Sealed or opened bytes, or the error. The bytes are cleansed when the
// result goes away.
class ProtectionResult {
 public:
  ProtectionResult(std::string bytes);      // NOLINT(runtime/explicit)
  ProtectionResult(ProtectionError error);  // NOLINT(runtime/explicit)
  ProtectionResult(ProtectionResult&& other);
  ProtectionResult& operator=(ProtectionResult&&) = delete;
  ProtectionResult(const ProtectionResult&) = delete;
  ProtectionResult& operator=(const ProtectionResult&) = delete;
  ~ProtectionResult();

  bool ok() const { return !error_.has_value(); }
  const std::string& bytes() const { return bytes_; }
  std::string& mutable_bytes() { return bytes_; }
  const ProtectionError& error() const { return *error_; }

 private:
  std::string bytes_;
  std::optional<ProtectionError> error_;
};

// The default key directory for the environment as it is now; nothing when
// no home directory can be found.
std::optional<std::string> DefaultProtectionKeyDirectory();

class UserDataProtector {
 public:
  // Uses the default key directory, read again at each call.
  UserDataProtector() = default;
  explicit UserDataProtector(std::string key_directory)
      : key_directory_(std::move(key_directory)) {}

  // Seals `plaintext`; makes the directory and the key when there is none.
  ProtectionResult Protect(absl::string_view plaintext) const;
  // Opens a sealed value; never makes a key.
  ProtectionResult Unprotect(absl::string_view sealed) const;

 private:
  std::optional<std::string> key_directory_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_DATA_PROTECTION_H_
