/*
 * Turns a form post into an HttpTestRequest, runs the handler on it within the call and wraps the
 * handler's answer as a REST response. The other verbs, and the Post that takes a raw payload,
 * return the same error without reaching the handler. The factory makes a new client each time,
 * with its own copy of the handler, so state that must span clients has to be shared between those
 * copies.
 */
#include "testing/client/handler_rest_client.h"

#include <algorithm>
#include <cstring>

#include "absl/strings/ascii.h"
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

using rest_internal::HttpPayload;
using rest_internal::HttpResponseHeaders;
using rest_internal::RestResponse;

class StringPayload : public HttpPayload {
 public:
  explicit StringPayload(std::string body) : body_(std::move(body)) {}
  bool HasUnreadData() const override { return offset_ < body_.size(); }
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override {
    // offset_ never exceeds the body size, so the subtraction can't wrap. A 5-byte body read
    // through a 3-byte buffer gives 3, 2 and then 0.
    auto const n = std::min(buffer.size(), body_.size() - offset_);
    if (n != 0) std::memcpy(buffer.data(), body_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  HttpResponseHeaders Headers() const override { return {}; }

 private:
  std::string body_;
  std::size_t offset_ = 0;
};

class StringResponse : public RestResponse {
 public:
  explicit StringResponse(HttpTestResponse r) : r_(std::move(r)) {}
  int StatusCode() const override { return r_.status; }
  HttpResponseHeaders Headers() const override {
    HttpResponseHeaders headers;
    for (auto const& h : r_.headers) {
      // Names are put in lower case, so a reader that looks up "content-type" finds it however the
      // handler spelled it.
      headers.emplace(absl::AsciiStrToLower(h.first), h.second);
    }
    return headers;
  }
  std::unique_ptr<HttpPayload> ExtractPayload() && override {
    return std::make_unique<StringPayload>(std::move(r_.body));
  }

 private:
  HttpTestResponse r_;
};

Status Unimplemented() {
  return Status(StatusCode::kUnimplemented,
                "only form posts are answered in process");
}

}  // namespace

StatusOr<std::unique_ptr<RestResponse>> HandlerRestClient::Delete(
    rest_internal::RestContext&, rest_internal::RestRequest const&) {
  return Unimplemented();
}

StatusOr<std::unique_ptr<RestResponse>> HandlerRestClient::Get(
    rest_internal::RestContext&, rest_internal::RestRequest const&) {
  return Unimplemented();
}

StatusOr<std::unique_ptr<RestResponse>> HandlerRestClient::Patch(
    rest_internal::RestContext&, rest_internal::RestRequest const&,
    rest_internal::RestPayload const&) {
  return Unimplemented();
}

StatusOr<std::unique_ptr<RestResponse>> HandlerRestClient::Post(
    rest_internal::RestContext&, rest_internal::RestRequest const& request,
    rest_internal::FormData const& form_data) {
  HttpTestRequest r;
  r.method = "POST";
  r.target = request.path();
  r.path = request.path();
  for (auto const& kv : request.headers()) {
    for (auto const& v : kv.second.values()) {
      r.headers.emplace(kv.second.name().name(), v);
    }
  }
  // A content type set by the caller wins; the default is added only when there is none.
  if (!r.HasHeader("content-type")) {
    r.headers.emplace("content-type", "application/x-www-form-urlencoded");
  }
  for (auto const& kv : form_data) {
    // An empty body means this is the first pair, because each pair adds at least its "=", even
    // with an empty name and value. Encoding both sides keeps a "&" or "=" in the data from being
    // read as a separator.
    if (!r.body.empty()) r.body += '&';
    r.body += internal::UrlEncode(kv.first) + "=" +
              internal::UrlEncode(kv.second);
  }
  return std::unique_ptr<RestResponse>(
      std::make_unique<StringResponse>(handler_(r)));
}

StatusOr<std::unique_ptr<RestResponse>> HandlerRestClient::Post(
    rest_internal::RestContext&, rest_internal::RestRequest const&,
    rest_internal::RestPayload const&) {
  return Unimplemented();
}

StatusOr<std::unique_ptr<RestResponse>> HandlerRestClient::Put(
    rest_internal::RestContext&, rest_internal::RestRequest const&,
    rest_internal::RestPayload const&) {
  return Unimplemented();
}

oauth2_internal::HttpClientFactory MakeHandlerClientFactory(
    HttpTestHandler handler, std::shared_ptr<std::atomic<int>> calls) {
  return [handler = std::move(handler),
          calls = std::move(calls)](Options const&) {
    // Goes up once for each client made, however many posts that client then sends.
    if (calls) ++*calls;
    // The handler is copied and not moved, since the factory may be called again.
    return std::unique_ptr<rest_internal::RestClient>(
        std::make_unique<HandlerRestClient>(handler));
  };
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
