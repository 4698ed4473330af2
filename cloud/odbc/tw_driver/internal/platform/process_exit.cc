#include "cloud/odbc/tw_driver/internal/platform/process_exit.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <simdjson.h>

#include <atomic>
#include <mutex>

#include "cloud/internal/process_threads.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Makes each library the driver's threads use register its exit handler now.
void StartLibrariesUp() {
  // libcrypto and libssl register their clean-up at their first
  // initialisation; libcurl's global start-up initialises them too.
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS |
                       OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                   nullptr);
  curl_global_init(CURL_GLOBAL_ALL);
  // simdjson picks its implementation at the first use; the
  // implementations are static objects destroyed at exit.
  (void)simdjson::get_active_implementation()->name();
  simdjson::dom::parser parser;
  (void)parser.parse(simdjson::padded_string(std::string_view("[0]")));
}

}  // namespace

void PrepareProcessExit() noexcept {
  static std::once_flag once;
  try {
    std::call_once(once, [] {
      StartLibrariesUp();
      internal::ProcessThreads::InstallExitHook();
    });
  } catch (...) {
    // Without the hook the process exits as it did before the driver came.
  }
}

void RegisterExitHookAgainAfter(ExitHookMoment moment) noexcept {
  static std::atomic<bool> done[2];
  auto& flag = done[moment == ExitHookMoment::kFirstConnection ? 0 : 1];
  if (flag.load(std::memory_order_relaxed) || flag.exchange(true)) return;
  try {
    internal::ProcessThreads::InstallExitHook();
  } catch (...) {
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
