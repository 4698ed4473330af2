/*
 * Holds the process's one set of setup values and its window mutex, both made on first use and
 * never deleted, and wipes passwords on reset.
 */
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

#include <openssl/crypto.h>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

SetupDialogValues& SetupValues() {
  static auto* const values = new SetupDialogValues;
  return *values;
}

std::mutex& SetupWindowMutex() {
  static auto* const mutex = new std::mutex;
  return *mutex;
}

void WipeText(std::string& text) {
  // A plain overwrite could be optimised away, as the text is emptied right after.
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  text.clear();
}

void ResetSetupValues() {
  ProxyOptionValues& proxy = SetupValues().proxy;
  // Wiping comes before the assignment below, which may release or reuse the old buffers.
  WipeText(proxy.proxy_password);
  WipeText(proxy.saved_proxy_password);
  SetupValues() = SetupDialogValues();
}

odbc_internal::StatusRecordOr<std::string> StoredProxyPassword(
    const UserDataProtector& protector) {
  const ProxyOptionValues& proxy = SetupValues().proxy;
  // Already protected, so it must not be encrypted again.
  if (!proxy.kept_password_enc.empty()) return proxy.kept_password_enc;
  return EncryptPassword(proxy.proxy_password, protector);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
