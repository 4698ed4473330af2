// The libcurl share of a process's transfers under one set of TLS trust
// settings: the TLS sessions and the DNS answers every handle under those
// settings uses, so that a connection made by a new handle resumes a TLS
// session instead of a full handshake and resolves its name once.
//
// Sessions are shared only between handles of the same trust settings: a
// resumed session skips the check of the peer's certificate, so a handle
// trusting other roots must never resume one (the key names the settings).
// Connections are not put in the share (libcurl does not support one live
// connection used by several threads); the process-wide handle pools keep
// them instead (curl_handle_factory.h).
#ifndef KORVEL_CLOUD_INTERNAL_CURL_SHARE_H
#define KORVEL_CLOUD_INTERNAL_CURL_SHARE_H

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace korvel {
namespace cloud {
namespace rest_internal {

class CurlShare {
 public:
  // The share of `trust_key`, made on first use. Never destroyed: handles
  // of any thread may use it until the process ends, the exit handlers'
  // included, and a share cleaned up under a running transfer crashes it.
  static CurlShare& ForTrust(std::string const& trust_key);

  CURLSH* get() const { return share_; }

  CurlShare(CurlShare const&) = delete;
  CurlShare& operator=(CurlShare const&) = delete;

 private:
  CurlShare();
  ~CurlShare() = default;

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void Unlock(CURL*, curl_lock_data data, void* self);

  CURLSH* share_ = nullptr;
  std::mutex mu_[CURL_LOCK_DATA_LAST];
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_SHARE_H
