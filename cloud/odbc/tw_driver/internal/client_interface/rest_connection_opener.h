// Opening the service's REST connection while connecting.
//
// The first statement on a connection would otherwise pay for the TCP
// connection, the TLS context and the handshake itself. A
// `RestConnectionOpener` sends one request without credentials (a GET of
// the endpoint's origin, whatever it answers) on a thread of its own, over
// the handle pool the job calls take their handles from, so that the
// connection it opens is the one the first statement reuses. It runs while
// the token is fetched (the connect starts it); the connect then waits
// until that request has its answer, so that its connection is back in
// the pool for the first statement, and a service that cannot be reached
// at all (no such name, refused, TLS refused) fails the connect at once. A
// service slow to connect or to answer does not hold the connect past
// `kRestConnectionWait`: its first call is bounded as before.
//
// A connect whose process already holds a connection that answered the
// endpoint within `kLiveConnectionAge` opens nothing (no thread, no
// request): the first connect of a process proves the endpoint reachable,
// later ones reuse what it opened.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_REST_CONNECTION_OPENER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_REST_CONNECTION_OPENER_H_

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "cloud/internal/call_control.h"
#include "cloud/internal/process_threads.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/options.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// How long a connect waits, once its token is in, for a REST connection
// still being set up.
inline constexpr std::chrono::seconds kRestConnectionWait{5};
// How recent an answer over a pooled connection must be for a connect to
// count on that connection (well below libcurl's 118 s before it closes an
// idle connection, and the keep-alive of common servers).
inline constexpr std::chrono::seconds kLiveConnectionAge{30};

class RestConnectionOpener {
 public:
  // Starts opening a connection to `endpoint` with handles of `factory`
  // and the transport settings of `options` (its credentials are dropped).
  RestConnectionOpener(std::string endpoint,
                       std::shared_ptr<rest_internal::CurlHandleFactory> factory,
                       Options options);
  // Stops the request where it waits and joins its thread.
  ~RestConnectionOpener();
  RestConnectionOpener(const RestConnectionOpener&) = delete;
  RestConnectionOpener& operator=(const RestConnectionOpener&) = delete;

  // Waits until the request has its answer or has failed, at most `wait`.
  // The failure when the endpoint could not be reached at all; else OK (an
  // answer of any HTTP status, a request still in progress, a transfer
  // that failed once the service was reached).
  Status AwaitConnection(std::chrono::milliseconds wait);

 private:
  void Open(std::string endpoint,
            std::shared_ptr<rest_internal::CurlHandleFactory> factory,
            Options options);

  const std::shared_ptr<internal::CallControl> control_;
  std::mutex mu_;
  std::condition_variable decided_cv_;
  bool decided_ = false;
  Status failure_;
  internal::OwnedThread thread_;
  // Declared last, so that it is gone before what its action touches.
  internal::ExitStop exit_stop_;
};

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_REST_CONNECTION_OPENER_H_
