// The response and payload wrappers of the tracing REST client: they carry
// the request's HTTP span, record each body read as a "kv-cpp.read" event
// and end the span at the end of the body or on the first failed read.
// Dropping a wrapper that still holds the span only releases it.
#ifndef KORVEL_CLOUD_INTERNAL_TRACING_REST_RESPONSE_H
#define KORVEL_CLOUD_INTERNAL_TRACING_REST_RESPONSE_H

#include <memory>

#include "cloud/internal/http_payload.h"
#include "cloud/internal/rest_response.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/span.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

class TracingHttpPayload : public HttpPayload {
 public:
  TracingHttpPayload(
      std::unique_ptr<HttpPayload> impl,
      opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span);
  ~TracingHttpPayload() override = default;

  bool HasUnreadData() const override { return impl_->HasUnreadData(); }
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override;
  HttpResponseHeaders Headers() const override { return impl_->Headers(); }

 private:
  std::unique_ptr<HttpPayload> impl_;
  opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span_;
};

class TracingRestResponse : public RestResponse {
 public:
  TracingRestResponse(
      std::unique_ptr<RestResponse> impl,
      opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span);
  ~TracingRestResponse() override = default;

  int StatusCode() const override { return impl_->StatusCode(); }
  HttpResponseHeaders Headers() const override { return impl_->Headers(); }
  std::unique_ptr<HttpPayload> ExtractPayload() && override;

 private:
  std::unique_ptr<RestResponse> impl_;
  opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TRACING_REST_RESPONSE_H
