/*
 * The constructor blocks SIGPIPE and records whether one was already pending; the destructor needs
 * that record to decide whether to consume one. Both must run on the same thread, since the saved
 * mask is per thread.
 */
#include "cloud/internal/curl_sigpipe_guard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

sigset_t SigpipeSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool SigpipePending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

CurlSigpipeGuard::CurlSigpipeGuard(bool enabled) noexcept {
  sigemptyset(&previous_);
  if (!enabled) return;
  auto const set = SigpipeSet();
  if (pthread_sigmask(SIG_BLOCK, &set, &previous_) != 0) return;
  active_ = true;
  pending_before_ = SigpipePending();
}

CurlSigpipeGuard::~CurlSigpipeGuard() {
  if (!active_) return;
  if (!pending_before_ && SigpipePending()) {
    auto const set = SigpipeSet();
    timespec zero{0, 0};
    auto const saved = errno;
    // The zero timeout polls without waiting, and errno is restored so the guard's end does not
    // disturb it.
    while (sigtimedwait(&set, nullptr, &zero) < 0 && errno == EINTR) {
    }
    errno = saved;
  }
  // Must follow the drain, as unblocking first could deliver the pending signal.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
