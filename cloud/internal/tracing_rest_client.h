// A REST client decorator that records every exchange as spans.
//
// Each request gets a client span "HTTP/<method>" that is current while the
// call runs and whose trace context goes out as request headers, and a
// child span "SendRequest" covering the call up to the response headers,
// with libcurl's connection timings as events. The HTTP span carries the
// addresses, ports and headers of the exchange (authorization and API-key
// values shortened, proxy credentials and cookies censored) and stays open
// until the body has been read to its end or a read fails.
//
// Tracing never changes a result: statuses, responses and body bytes pass
// through unchanged.
#ifndef KORVEL_CLOUD_INTERNAL_TRACING_REST_CLIENT_H
#define KORVEL_CLOUD_INTERNAL_TRACING_REST_CLIENT_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "cloud/internal/rest_client.h"
#include "opentelemetry/context/propagation/text_map_propagator.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/span.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// The carrier through which the propagator writes its headers into a
// `RestContext`.
class RestClientCarrier
    : public opentelemetry::context::propagation::TextMapCarrier {
 public:
  explicit RestClientCarrier(RestContext& context) : context_(context) {}

  opentelemetry::nostd::string_view Get(
      opentelemetry::nostd::string_view key) const noexcept override;
  void Set(opentelemetry::nostd::string_view key,
           opentelemetry::nostd::string_view value) noexcept override;
  bool Keys(opentelemetry::nostd::function_ref<
            bool(opentelemetry::nostd::string_view)>) const noexcept override {
    return true;
  }

 private:
  RestContext& context_;
};

// The attribute text recorded for a header: its first value, with
// authorization cut to 32 characters, x-korv-api-key to 12 and "...", and
// proxy-authorization and cookie replaced by "[censored]"; empty when the
// header has no values.
std::string HeaderAttributeValue(HttpHeader const& header);

class TracingRestClient : public RestClient {
 public:
  explicit TracingRestClient(std::unique_ptr<RestClient> impl);
  ~TracingRestClient() override;

  StatusOr<std::unique_ptr<RestResponse>> Delete(
      RestContext& context, RestRequest const& request) override;
  StatusOr<std::unique_ptr<RestResponse>> Get(
      RestContext& context, RestRequest const& request) override;
  StatusOr<std::unique_ptr<RestResponse>> Patch(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) override;
  StatusOr<std::unique_ptr<RestResponse>> Post(
      RestContext& context, RestRequest const& request,
      FormData const& form_data) override;
  StatusOr<std::unique_ptr<RestResponse>> Post(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) override;
  StatusOr<std::unique_ptr<RestResponse>> Put(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) override;

 private:
  using Call = std::function<StatusOr<std::unique_ptr<RestResponse>>()>;
  StatusOr<std::unique_ptr<RestResponse>> SendRequest(
      RestContext& context, RestRequest const& request, char const* method,
      Call const& call);

  std::unique_ptr<RestClient> impl_;
  std::unique_ptr<opentelemetry::context::propagation::TextMapPropagator>
      propagator_;
};

std::unique_ptr<RestClient> MakeTracingRestClient(
    std::unique_ptr<RestClient> client);

// The steps of `TracingRestClient::SendRequest`, exposed for tests.
opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> MakeHttpSpan(
    RestRequest const& request, std::string const& method);
void InjectTraceContext(
    RestContext& context,
    opentelemetry::context::propagation::TextMapPropagator& propagator);
StatusOr<std::unique_ptr<RestResponse>> AddCurlTimingEvents(
    opentelemetry::trace::Span& send_span,
    std::chrono::system_clock::time_point start, RestContext const& context,
    StatusOr<std::unique_ptr<RestResponse>> result);
StatusOr<std::unique_ptr<RestResponse>> EndResponseSpan(
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span,
    RestContext const& context, StatusOr<std::unique_ptr<RestResponse>> result);

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TRACING_REST_CLIENT_H
