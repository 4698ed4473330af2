/*
 * Checks that CurlSigpipeGuard blocks SIGPIPE in the calling thread while it lives, and that
 * afterwards the signal state is as it was before. The helpers read the thread's mask, the pending
 * signals and the process-wide handler without changing them. One test raises the signal by hand
 * inside guards; the other has a server close the connection in the middle of an upload and
 * compares the state before and after.
 */
#include "cloud/internal/curl_sigpipe_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::HttpTestRoute;
using ::korvel::cloud::testing_util::HttpTestServer;

sigset_t CurrentMask() {
  sigset_t mask;
  sigemptyset(&mask);
  // With a null new set the first argument is ignored, so this reads the mask and changes nothing.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

bool SigpipeBlocked() { auto m = CurrentMask(); return sigismember(&m, SIGPIPE) == 1; }

bool SigpipePending() {
  sigset_t p;
  sigemptyset(&p);
  sigpending(&p);
  return sigismember(&p, SIGPIPE) == 1;
}

void* Disposition() {
  struct sigaction sa {};
  sigaction(SIGPIPE, nullptr, &sa);
  return reinterpret_cast<void*>(sa.sa_handler);
}

TEST(CurlSigpipeGuard, ConsumesOnlyItsOwnSignal) {
  ASSERT_FALSE(SigpipeBlocked());
  {
    CurlSigpipeGuard guard(true);
    EXPECT_TRUE(SigpipeBlocked());
    // The signal must be blocked by now: with the default disposition, an unblocked SIGPIPE would
    // end the test process.
    pthread_kill(pthread_self(), SIGPIPE);
    EXPECT_TRUE(SigpipePending());
  }
  EXPECT_FALSE(SigpipeBlocked());
  EXPECT_FALSE(SigpipePending());
  {
    CurlSigpipeGuard disabled(false);
    EXPECT_FALSE(SigpipeBlocked());
  }
  // A signal pending before the guard is left to its owner.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_kill(pthread_self(), SIGPIPE);
  {
    CurlSigpipeGuard guard(true);
    // Standard signals do not queue, so this one merges with the SIGPIPE that is already pending.
    pthread_kill(pthread_self(), SIGPIPE);
  }
  EXPECT_TRUE(SigpipeBlocked());
  EXPECT_TRUE(SigpipePending());
  timespec zero{0, 0};
  // The pending signal is taken before the unblock below, which would otherwise deliver it and end
  // the process.
  EXPECT_EQ(sigtimedwait(&set, nullptr, &zero), SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TEST(CurlSigpipeGuard, UploadToAServerThatClosesMidUpload) {
  ASSERT_EQ(Disposition(), reinterpret_cast<void*>(SIG_DFL));
  auto const mask_before = CurrentMask();
  HttpTestServer server;
  HttpTestRoute route;
  route.path = "/upload";
  route.close_after_body_bytes = 1;
  server.Route(route);
  std::string const body(16 * 1024 * 1024, 'p');
  for (auto const& endpoint : {server.plain_url(), server.tls_url()}) {
    auto client = MakePooledRestClient(
        endpoint, Options{}.set<CARootsFilePathOption>(
                      server.pki().ca().certificate_path));
    RestContext context;
    auto r = client->Put(
        context, RestRequest("upload").AddHeader("content-type", "text/plain"),
        {absl::MakeConstSpan(body.data(), body.size())});
    EXPECT_FALSE(r.ok()) << endpoint;
  }
  // A client that never connected would also give a failed result above, so the test needs proof
  // that both requests arrived.
  EXPECT_EQ(server.WaitForRequests(2).size(), 2U);
  EXPECT_EQ(Disposition(), reinterpret_cast<void*>(SIG_DFL));
  auto const mask_after = CurrentMask();
  for (int sig = 1; sig < NSIG; ++sig) {
    EXPECT_EQ(sigismember(&mask_before, sig), sigismember(&mask_after, sig))
        << sig;
  }
  EXPECT_FALSE(SigpipePending());
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
