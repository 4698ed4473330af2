// Keeps a SIGPIPE raised by a libcurl call on this thread from reaching the
// process: while the guard lives SIGPIPE is blocked on the calling thread;
// at its end one SIGPIPE raised meanwhile is consumed (unless one was
// already pending before) and the thread's mask is restored. The process's
// signal disposition is never touched.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_SIGPIPE_GUARD_H
#define KORVEL_CLOUD_INTERNAL_CURL_SIGPIPE_GUARD_H

#include <signal.h>

namespace korvel {
namespace cloud {
namespace rest_internal {

class CurlSigpipeGuard {
 public:
  explicit CurlSigpipeGuard(bool enabled) noexcept;
  ~CurlSigpipeGuard();
  CurlSigpipeGuard(CurlSigpipeGuard const&) = delete;
  CurlSigpipeGuard& operator=(CurlSigpipeGuard const&) = delete;

 private:
  bool active_ = false;
  bool pending_before_ = false;
  sigset_t previous_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_SIGPIPE_GUARD_H
