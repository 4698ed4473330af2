/*
 * Wraps a REST client so that each request runs inside an HTTP span with a child span for the
 * sending step. SendRequest() holds the shared sequence: start the HTTP span and make it active,
 * write the trace headers into the context, run the wrapped call, then record timings, addresses
 * and headers from that same context. On success the HTTP span is handed to the returned response;
 * on failure it ends here with the error.
 */
#include "cloud/internal/tracing_rest_client.h"

#include <cstdint>
#include <string>
#include <utility>

#include "absl/strings/match.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_propagator.h"
#include "cloud/internal/tracing_rest_response.h"
#include "opentelemetry/context/runtime_context.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

namespace otel = ::opentelemetry;

// The carrier is used only for injection, which writes headers, so lookups have nothing to return.
otel::nostd::string_view RestClientCarrier::Get(
    otel::nostd::string_view) const noexcept {
  return {};
}

void RestClientCarrier::Set(otel::nostd::string_view key,
                            otel::nostd::string_view value) noexcept {
  try {
    // A `string_view` need not end in a null character, so the strings are built from pointer and
    // length.
    context_.AddHeader(std::string(key.data(), key.size()),
                       std::string(value.data(), value.size()));
  } catch (...) {
    // Out of memory while copying a trace header: the request goes out
    // without it.
  }
}

std::string HeaderAttributeValue(HttpHeader const& header) {
  // Guards the `front()` call below, which needs at least one value. For a header with several
  // values only the first is considered.
  if (header.values().empty()) return std::string();
  auto const& name = header.name().name();
  auto const& value = header.values().front();
  if (absl::EqualsIgnoreCase(name, "authorization")) return value.substr(0, 32);
  if (absl::EqualsIgnoreCase(name, "x-korv-api-key")) {
    return value.substr(0, 12) + "...";
  }
  // The whole value is replaced, so the attribute shows only that the header was present. Names
  // are compared without regard to case, as HTTP header names are case-insensitive.
  if (absl::EqualsIgnoreCase(name, "proxy-authorization") ||
      absl::EqualsIgnoreCase(name, "cookie")) {
    return "[censored]";
  }
  return value;
}

namespace {

void SetHeaderAttributes(otel::trace::Span& span, HttpHeaders const& headers) {
  for (auto const& kv : headers) {
    span.SetAttribute("http.request.header." + kv.first.name(),
                      HeaderAttributeValue(kv.second));
  }
}

// Turns an offset from the start of the request into a wall-clock time: 1500 microseconds gives
// `start` plus 1.5 ms. The events line up with the span only if `start` is also the span's start
// time.
otel::common::SystemTimestamp At(std::chrono::system_clock::time_point start,
                                 std::chrono::microseconds offset) {
  return otel::common::SystemTimestamp(
      start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                  offset));
}

}  // namespace

otel::nostd::shared_ptr<otel::trace::Span> MakeHttpSpan(
    RestRequest const& request, std::string const& method) {
  auto span = internal::MakeSpan(
      "HTTP/" + method,
      {{"network.transport", "tcp"},
       {"http.request.method", otel::nostd::string_view(method)},
       {"url.full", otel::nostd::string_view(request.path())}},
      internal::ClientSpanOptions());
  // Covers the headers set on the request itself; those held by the context are added in
  // EndResponseSpan(), once the call has returned.
  SetHeaderAttributes(*span, request.headers());
  return span;
}

void InjectTraceContext(
    RestContext& context,
    otel::context::propagation::TextMapPropagator& propagator) {
  RestClientCarrier carrier(context);
  // Reads the current context of this thread, so the HTTP span must already be active; otherwise
  // the headers would not name it as the parent.
  propagator.Inject(carrier, otel::context::RuntimeContext::GetCurrent());
}

StatusOr<std::unique_ptr<RestResponse>> AddCurlTimingEvents(
    otel::trace::Span& send_span, std::chrono::system_clock::time_point start,
    RestContext const& context,
    StatusOr<std::unique_ptr<RestResponse>> result) {
  // Each timing is optional, and one that was not recorded produces no event.
  if (auto const& t = context.namelookup_time()) {
    send_span.AddEvent("kv-cpp.curl.namelookup", At(start, *t));
  }
  if (auto const& t = context.connect_time()) {
    send_span.AddEvent("kv-cpp.curl.connected", At(start, *t));
    // A connect time of zero is taken as a reused connection: 0 sets the attribute to true, 1200
    // microseconds to false.
    send_span.SetAttribute("kv-cpp.cached_connection", t->count() == 0);
  }
  if (auto const& t = context.appconnect_time()) {
    send_span.AddEvent("kv-cpp.curl.ssl.handshake", At(start, *t));
  }
  // Ends only the sending span, with the status of `result`; the HTTP span stays open for
  // EndResponseSpan().
  return internal::EndSpan(send_span, std::move(result));
}

StatusOr<std::unique_ptr<RestResponse>> EndResponseSpan(
    otel::nostd::shared_ptr<otel::trace::Span> span, RestContext const& context,
    StatusOr<std::unique_ptr<RestResponse>> result) {
  // Address and port are reported as a pair or not at all.
  if (context.primary_ip_address() && context.primary_port()) {
    span->SetAttribute("server.address", *context.primary_ip_address());
    span->SetAttribute("server.port", *context.primary_port());
  }
  if (context.local_ip_address() && context.local_port()) {
    span->SetAttribute("client.address", *context.local_ip_address());
    span->SetAttribute("client.port", *context.local_port());
  }
  // By now the context also holds the trace headers that InjectTraceContext() added, so they are
  // recorded too.
  SetHeaderAttributes(*span, context.headers());
  // An OK result may still hold a null pointer. There is then no response to wrap, so the span
  // ends here with the result's status and the result is returned as it came.
  if (!result || !*result) {
    internal::EndSpan(*span, result.status());
    return result;
  }
  auto const headers = (*result)->Headers();
  // The first pass records the headers that start with "x-" in either case, the second the rest.
  // Given "content-type" and "X-Id", "X-Id" is set first.
  for (int pass = 0; pass != 2; ++pass) {
    bool const want_x = pass == 0;
    for (auto const& kv : headers) {
      bool const is_x = kv.first.size() >= 2 &&
                        absl::EqualsIgnoreCase(kv.first.substr(0, 2), "x-");
      if (is_x != want_x) continue;
      span->SetAttribute("http.response.header." + kv.first, kv.second);
    }
  }
  // The span is not ended on this path: it moves into the wrapper together with the response.
  return std::unique_ptr<RestResponse>(std::make_unique<TracingRestResponse>(
      *std::move(result), std::move(span)));
}

TracingRestClient::TracingRestClient(std::unique_ptr<RestClient> impl)
    : impl_(std::move(impl)), propagator_(internal::MakePropagator()) {}

// Releases the propagator before the wrapped client, whatever order the members are declared in.
TracingRestClient::~TracingRestClient() {
  propagator_.reset();
  impl_.reset();
}

StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::SendRequest(
    RestContext& context, RestRequest const& request, char const* method,
    Call const& call) {
  auto span = MakeHttpSpan(request, method);
  // Must come before the injection and before the sending span is made, since both take their
  // parent from the active span.
  internal::ActiveSpanScope scope(span);
  InjectTraceContext(context, *propagator_);
  // Serves both as the start time of the sending span and as the base for the timing events, so
  // their offsets are measured from the same instant.
  auto const start = std::chrono::system_clock::now();
  auto options = internal::ClientSpanOptions();
  options.start_system_time = otel::common::SystemTimestamp(start);
  auto send_span = internal::MakeSpan("SendRequest", options);
  // `call()` is evaluated as an argument, so it has finished before the body of
  // AddCurlTimingEvents() runs. `context` is passed by reference, which lets that body see the
  // timings stored during the call.
  auto result =
      AddCurlTimingEvents(*send_span, start, context, call());
  return EndResponseSpan(std::move(span), context, std::move(result));
}

// Like the other verbs, passes a lambda that borrows the arguments by reference; this works
// because SendRequest() runs it before returning and does not keep it.
StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::Delete(
    RestContext& context, RestRequest const& request) {
  return SendRequest(context, request, "DELETE",
                     [&] { return impl_->Delete(context, request); });
}

StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::Get(
    RestContext& context, RestRequest const& request) {
  return SendRequest(context, request, "GET",
                     [&] { return impl_->Get(context, request); });
}

StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::Patch(
    RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  return SendRequest(context, request, "PATCH",
                     [&] { return impl_->Patch(context, request, payload); });
}

StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::Post(
    RestContext& context, RestRequest const& request,
    FormData const& form_data) {
  return SendRequest(context, request, "POST",
                     [&] { return impl_->Post(context, request, form_data); });
}

StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::Post(
    RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  return SendRequest(context, request, "POST",
                     [&] { return impl_->Post(context, request, payload); });
}

StatusOr<std::unique_ptr<RestResponse>> TracingRestClient::Put(
    RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  return SendRequest(context, request, "PUT",
                     [&] { return impl_->Put(context, request, payload); });
}

// Takes ownership of `client`, which lives as long as the returned wrapper.
std::unique_ptr<RestClient> MakeTracingRestClient(
    std::unique_ptr<RestClient> client) {
  return std::make_unique<TracingRestClient>(std::move(client));
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
