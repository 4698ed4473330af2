// Request and response logging of the gRPC stubs.
//
// When request logging is on, every gRPC stub is wrapped in a logging
// decorator that writes one DEBUG line before the call and one after it.
// These are the functions those decorators call: the lines themselves, the
// debug text of protobuf messages (credential fields masked) and of a
// `Status` with its error details, and the warning for a streaming read
// whose error nobody read. Logging never changes the value it logs.
#ifndef KORVEL_CLOUD_INTERNAL_LOG_WRAPPER_H
#define KORVEL_CLOUD_INTERNAL_LOG_WRAPPER_H

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/debug_string.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/log.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tracing_options.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <grpcpp/client_context.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// Prints a Duration as a quoted text such as "1h2m3.5s".
class DurationMessagePrinter : public google::protobuf::TextFormat::MessagePrinter {
 public:
  void Print(google::protobuf::Message const& message, bool single_line_mode,
             google::protobuf::TextFormat::BaseTextGenerator* generator)
      const override;
};

// Prints a Timestamp as a quoted UTC time such as "1970-01-01T00:00:00Z".
class TimestampMessagePrinter
    : public google::protobuf::TextFormat::MessagePrinter {
 public:
  void Print(google::protobuf::Message const& message, bool single_line_mode,
             google::protobuf::TextFormat::BaseTextGenerator* generator)
      const override;
};

// True for protobuf field names whose values never appear in debug text:
// the credential names of `IsCredentialName`, plus bare tokens and signed
// blobs or JWTs.
bool IsSensitiveFieldName(std::string const& name);

// "<full type name> {<text>}" laid out by `options`; credential fields and
// map values keyed by a credential name, also inside `Any` values, are
// masked.
// `text` without the debug-only marker protobuf's printer may put at its
// start (a short link beginning "goo.gle/"): up to and including the line
// break after it, or else up to the first non-blank after the blank that
// follows it. Texts of 7 characters or fewer are left alone.
std::string RemoveDebugStringMarker(std::string text);

std::string DebugString(google::protobuf::Message const& m,
                        TracingOptions const& options);

// The status text, followed by " + " and the debug text of the first error
// detail that matters for the status code.
std::string FormatStatusWithDetails(Status const& status,
                                    TracingOptions const& options);

// "headers={{k: v}, ...}, trailers={...}".
std::string StreamingReadRpcMetadata(RpcMetadata const& metadata);

// A WARNING for a streaming read that ended with an error nobody read;
// nothing for OK or CANCELLED.
void StreamingReadRpcReportUnhandledError(Status const& status,
                                          char const* type_name);

void LogRequest(std::string const& where, std::string const& args,
                std::string const& message);

Status LogResponse(Status response, std::string const& where,
                   std::string const& args, TracingOptions const& options);

template <typename T>
StatusOr<T> LogResponse(StatusOr<T> response, std::string const& where,
                        std::string const& args,
                        TracingOptions const& options) {
  if (!response) {
    LogResponse(response.status(), where, args, options);
    return response;
  }
  KV_LOG(DEBUG) << where << '(' << args << ')' << " >> response="
                << DebugString(*response, options);
  return response;
}

void LogResponseFuture(std::future_status status, std::string const& where,
                       std::string const& args, TracingOptions const& options);

void LogResponsePtr(bool not_null, std::string const& where,
                    std::string const& args, TracingOptions const& options);

// Logs the state of `response` at once and its value when it arrives; the
// returned future holds exactly that value.
template <typename T>
future<T> LogResponse(future<T> response, std::string where, std::string args,
                      TracingOptions const& options) {
  LogResponseFuture(response.wait_for(std::chrono::microseconds(0)), where,
                    args, options);
  return response.then([where = std::move(where), args = std::move(args),
                        options](future<T> f) {
    return LogResponse(f.get(), where, args, options);
  });
}

// Synchronous call: logs the request, makes the call, logs the result.
template <typename Functor, typename Request,
          typename Result = std::invoke_result_t<
              Functor, grpc::ClientContext&, Options const&, Request const&>>
Result LogWrapper(Functor&& functor, grpc::ClientContext& context,
                  Options const& opts, Request const& request,
                  char const* where, TracingOptions const& options) {
  if (LogSink::Instance().is_enabled(Severity::kDebug)) {
    LogRequest(where, "", DebugString(request, options));
  }
  return LogResponse(functor(context, opts, request), where, "", options);
}

// Asynchronous call: as above, the lines tagged with a request id.
template <typename Functor, typename Request,
          typename Result = std::invoke_result_t<
              Functor, CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
              std::shared_ptr<Options const>, Request const&>>
Result LogWrapper(Functor&& functor, CompletionQueue& cq,
                  std::shared_ptr<grpc::ClientContext> context,
                  std::shared_ptr<Options const> opts, Request const& request,
                  char const* where, TracingOptions const& options) {
  auto args = RequestIdForLogging();
  if (LogSink::Instance().is_enabled(Severity::kDebug)) {
    LogRequest(where, args, DebugString(request, options));
  }
  return LogResponse(functor(cq, std::move(context), std::move(opts), request),
                     where, std::move(args), options);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_LOG_WRAPPER_H
