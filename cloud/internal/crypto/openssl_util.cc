/*
 * Wipes secret memory, turns OpenSSL errors and object identifiers into text, and loads the legacy
 * provider. `FormatCryptoError` and `DrainCryptoErrors` leave the calling thread's error queue
 * empty, so a later failure is not reported with an old entry. The provider pointer is the one
 * piece of process-wide state, written once under `call_once`.
 */
#include "cloud/internal/crypto/openssl_util.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/provider.h>

#include <array>
#include <mutex>

namespace korvel {
namespace cloud {
namespace internal {

void SecretBuffer::Wipe() {
  if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

void WipeString(std::string& s) {
  // The bytes must be overwritten before `clear`, which sets the size to zero but does not erase
  // them.
  if (!s.empty()) OPENSSL_cleanse(&s[0], s.size());
  s.clear();
}

std::string FormatCryptoError() {
  unsigned long const code = ERR_get_error();
  ERR_clear_error();
  return FormatCryptoErrorCode(code);
}

std::vector<unsigned long> DrainCryptoErrors() {
  std::vector<unsigned long> codes;
  for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
    codes.push_back(code);
  }
  return codes;
}

std::string FormatCryptoErrorCode(unsigned long code) {
  if (code == 0) return "no details from the crypto library (error code 0)";
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return std::string(text.data()) + " (error code " + std::to_string(code) +
         ")";
}

void ClearCryptoErrors() { ERR_clear_error(); }

std::string ObjectIdText(ASN1_OBJECT const* object) {
  if (object == nullptr) return std::string();
  std::array<char, 128> text{};
  int const n = OBJ_obj2txt(text.data(), static_cast<int>(text.size()),
                            object, 1);
  if (n <= 0) return std::string();
  // `n` is the full length without the terminator, even when the text was cut off: 127 characters
  // fit the 128-byte buffer, 128 do not.
  if (static_cast<std::size_t>(n) < text.size()) return std::string(text.data());
  // A longer identifier than the buffer: ask again with room for all of it.
  std::string longer(static_cast<std::size_t>(n) + 1, '\0');
  OBJ_obj2txt(&longer[0], n + 1, object, 1);
  longer.resize(static_cast<std::size_t>(n));
  return longer;
}

bool LoadLegacyCryptoProvider() {
  static std::once_flag once;
  static OSSL_PROVIDER* provider = nullptr;
  std::call_once(once, [] {
    // Keep the default provider available beside the legacy one. The
    // provider stays loaded for the life of the process.
    provider = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    // A failed load leaves errors queued, which would otherwise show up in a later error text.
    ERR_clear_error();
  });
  return provider != nullptr;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
