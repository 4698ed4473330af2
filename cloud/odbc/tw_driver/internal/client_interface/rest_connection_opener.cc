#include "cloud/odbc/tw_driver/internal/client_interface/rest_connection_opener.h"

#include <utility>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/http_payload.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_request.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

RestConnectionOpener::RestConnectionOpener(
    std::string endpoint,
    std::shared_ptr<rest_internal::CurlHandleFactory> factory,
    Options options)
    : control_(std::make_shared<internal::CallControl>()) {
  exit_stop_ = internal::ExitStop([control = control_] { control->Cancel(); });
  try {
    thread_ = internal::ProcessThreads::Start(
        [this, endpoint = std::move(endpoint), factory = std::move(factory),
         options = std::move(options)]() mutable {
          Open(std::move(endpoint), std::move(factory), std::move(options));
        });
  } catch (const std::exception& e) {
    // No thread: the connect does not wait, the first call connects.
    TW_LOG(WARNING) << "RestConnectionOpener:: " << e.what();
    std::lock_guard<std::mutex> lock(mu_);
    decided_ = true;
  }
}

RestConnectionOpener::~RestConnectionOpener() {
  exit_stop_ = internal::ExitStop();
  control_->Cancel();
  thread_.join();
}

Status RestConnectionOpener::AwaitConnection(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mu_);
  decided_cv_.wait_for(lock, wait, [this] { return decided_; });
  return failure_;
}

// Works on its arguments and the members it was started with only; the
// destructor joins it before they go.
void RestConnectionOpener::Open(
    std::string endpoint,
    std::shared_ptr<rest_internal::CurlHandleFactory> factory,
    Options options) {
  auto decide = [this](Status failure) {
    std::lock_guard<std::mutex> lock(mu_);
    if (decided_) return;
    decided_ = true;
    failure_ = std::move(failure);
    decided_cv_.notify_all();
  };
  options.unset<UnifiedCredentialsOption>();
  options.set<internal::CallControlOption>(control_);
  const std::string origin = internal::EndpointOfUrl(endpoint);
  Status failure;
  {
    auto client = rest_internal::MakeCurlClient(endpoint, std::move(factory),
                                                options);
    rest_internal::RestContext context(options);
    auto response =
        client->Get(context, rest_internal::RestRequest(origin + "/"));
    if (!response.ok()) {
      const Status& status = response.status();
      TW_LOG(INFO) << "RestConnectionOpener:: " << status.message();
      // Only a service never reached fails the connect: not the connect's
      // own stop, nor a stall, which the first call bounds as before.
      const bool unreachable = internal::IsServiceUnreachable(status) &&
                               status.code() != StatusCode::kDeadlineExceeded &&
                               status.message().find("(transport error 28)") ==
                                   std::string::npos &&
                               !internal::IsCallCancelled(status);
      if (unreachable) failure = status;
    } else {
      // The whole answer is read, so that its connection can be reused.
      (void)rest_internal::ReadAll(std::move(**response).ExtractPayload());
    }
  }
  // Decided only now that the answer and the client are gone: the handle,
  // and the connection it holds, are back in the pool for the first call.
  decide(std::move(failure));
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
