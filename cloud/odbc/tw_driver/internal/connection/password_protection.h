// The stored form of the data source's proxy password.
//
// The password is kept in the data-source settings only sealed by the
// per-user data protection (platform/data_protection.h) and written as
// upper-case hexadecimal text without a prefix; an empty stored text means
// no password. Neither the password nor the key is ever logged.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_PASSWORD_PROTECTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_PASSWORD_PROTECTION_H_

#include <optional>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// "0x" and two upper-case hexadecimal digits per byte.
std::string BytesToHexString(absl::string_view bytes);

// Each pair of hexadecimal digits (either case) as one byte; an odd last
// digit is read alone. Nothing when a character is not a hexadecimal digit.
std::optional<std::string> HexStringToBytes(absl::string_view text);

// The stored text of `password` (the empty text for an empty password).
// Makes the user's key on first use. A failure is "HY000" "Failed to
// encrypt password. Error code: <n>", never an empty text.
odbc_internal::StatusRecordOr<std::string> EncryptPassword(
    absl::string_view password,
    const UserDataProtector& protector = UserDataProtector());

// The password of a stored text (empty for an empty text). A failure is
// "HY000" "Failed to decrypt password. Error code: <n> (<reason>)" with the
// codes of `ProtectionErrorCode`; a text that is not upper-case
// hexadecimal, as stored here, is code 3.
odbc_internal::StatusRecordOr<std::string> DecryptPassword(
    absl::string_view stored,
    const UserDataProtector& protector = UserDataProtector());

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_PASSWORD_PROTECTION_H_
