/*
 * Keeps one libcurl share per trust key in a process-wide map and guards its data through static
 * callbacks. The constructor initializes libcurl, creates the share and registers the callbacks,
 * with this object as their user data, before naming what to share.
 */
#include "cloud/internal/curl_share.h"

#include <map>
#include <memory>

#include "cloud/internal/curl_wrappers.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

CurlShare::CurlShare() {
  CurlInitializeOnce(Options{});
  share_ = curl_share_init();
  // On failure get() returns null, and ForTrust keeps this object, so later calls with the key do
  // not retry.
  if (share_ == nullptr) return;
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

CurlShare& CurlShare::ForTrust(std::string const& trust_key) {
  static std::mutex mu;
  // Leaked on purpose, shares and map alike: see the header.
  static auto* const shares = new std::map<std::string, CurlShare*>;
  std::lock_guard<std::mutex> lock(mu);
  // A new key gets a null entry, filled while mu is held so two threads cannot both create it.
  auto& share = (*shares)[trust_key];
  if (share == nullptr) share = new CurlShare;
  return *share;
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access,
                     void* self) {
  if (data < 0 || data >= CURL_LOCK_DATA_LAST) return;
  static_cast<CurlShare*>(self)->mu_[data].lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self) {
  // Same bounds as in Lock, so a skipped lock is never unlocked.
  if (data < 0 || data >= CURL_LOCK_DATA_LAST) return;
  static_cast<CurlShare*>(self)->mu_[data].unlock();
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
