/*
 * Converts a proxy password to and from its stored text. Encrypting seals the bytes with a
 * UserDataProtector and writes them as hexadecimal; decrypting checks the text's form, turns it
 * back into bytes and unseals them. Empty text maps to empty text both ways without touching the
 * protector. Failures become HY000 records carrying the protector's error code, and they are
 * logged without the password.
 */
#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"

#include <openssl/crypto.h>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr absl::string_view kHexPrefix = "0x";

// Gives 0 to 15, or -1 for anything else, which callers must test before shifting.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The form EncryptPassword writes: pairs of upper-case hexadecimal digits.
bool IsStoredForm(absl::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

int CodeOf(const ProtectionError& error) {
  return static_cast<int>(error.code);
}

// Puts the reason into the returned message as well as the log, whereas EncryptPassword returns
// the code alone and only logs the reason.
StatusRecord DecryptFailure(int code, absl::string_view reason) {
  StatusRecord record(
      odbc_internal::SqlStateHY000(),
      absl::StrCat("Failed to decrypt password. Error code: ", code, " (",
                   reason, ")"));
  TW_LOG(WARNING) << "DecryptPassword:: " << record.message;
  return record;
}

}  // namespace

std::string BytesToHexString(absl::string_view bytes) {
  std::string text(kHexPrefix);
  text.reserve(kHexPrefix.size() + 2 * bytes.size());
  for (char byte : bytes) {
    // A plain char may be signed; byte 0xFF would then shift to a negative index into kHexDigits.
    const auto value = static_cast<unsigned char>(byte);
    text.push_back(kHexDigits[value >> 4]);
    text.push_back(kHexDigits[value & 0xF]);
  }
  return text;
}

std::optional<std::string> HexStringToBytes(absl::string_view text) {
  std::string bytes;
  // Rounded up to leave room for an odd last digit: three digits need two bytes.
  bytes.reserve((text.size() + 1) / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    if (high < 0) return std::nullopt;
    // For "ABC" the first round gives 0xAB; the second finds C without a partner and stores 0x0C.
    if (i + 1 == text.size()) {
      bytes.push_back(static_cast<char>(high));
      break;
    }
    const int low = HexValue(text[i + 1]);
    if (low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

StatusRecordOr<std::string> EncryptPassword(absl::string_view password,
                                            const UserDataProtector& protector) {
  // Returning before Protect means an empty password does not create a key.
  if (password.empty()) return std::string();
  ProtectionResult sealed = protector.Protect(password);
  if (!sealed.ok()) {
    const std::string message = absl::StrCat(
        "Failed to encrypt password. Error code: ", CodeOf(sealed.error()));
    TW_LOG(ERROR) << "EncryptPassword:: " << message << " ("
                  << sealed.error().reason << ")";
    return StatusRecord(odbc_internal::SqlStateHY000(), message);
  }
  // The prefix has to go: its 'x' would make IsStoredForm refuse the text on the way back.
  return BytesToHexString(sealed.bytes()).substr(kHexPrefix.size());
}

StatusRecordOr<std::string> DecryptPassword(absl::string_view stored,
                                            const UserDataProtector& protector) {
  if (stored.empty()) return std::string();
  // Stricter than HexStringToBytes, which would also take lower case and an odd length; only text
  // in the form EncryptPassword writes reaches the protector.
  if (!IsStoredForm(stored)) {
    return DecryptFailure(
        static_cast<int>(ProtectionErrorCode::kNotStoredValue),
        "not upper-case hexadecimal");
  }
  // HexStringToBytes accepts every stored form.
  const std::string sealed = *HexStringToBytes(stored);
  ProtectionResult opened = protector.Unprotect(sealed);
  if (!opened.ok()) {
    return DecryptFailure(CodeOf(opened.error()), opened.error().reason);
  }
  return opened.bytes();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
