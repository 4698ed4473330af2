/*
 * Hands out scripted REST answers first in, first out, one for each call, and keeps a record of
 * the requests. The verb methods turn their payload into one string and go through Call, which
 * records the request, takes the front answer and gives back a response or the scripted transport
 * error. Code that must own its client gets a Forwarder to the same fake. One mutex guards both
 * answers and records. An answer must be queued before the call that uses it, since a call never
 * waits for one.
 */
#include "testing/client/fake_rest_client.h"

#include <algorithm>
#include <cstring>

#include "absl/strings/str_join.h"
#include "cloud/internal/rest_response.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

using rest_internal::HttpPayload;
using rest_internal::HttpResponseHeaders;
using rest_internal::RestResponse;

// Serves a body held in memory over as many reads as the caller's buffer needs. offset_ never
// passes body_.size(), which keeps the unsigned subtraction in Read from wrapping.
class StringPayload : public HttpPayload {
 public:
  StringPayload(std::string body, HttpResponseHeaders headers)
      : body_(std::move(body)), headers_(std::move(headers)) {}

  bool HasUnreadData() const override { return offset_ < body_.size(); }
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override {
    // With a 10-byte body and a 4-byte buffer the reads return 4, 4, 2 and then 0, which marks the
    // end of the body.
    auto const n = std::min(buffer.size(), body_.size() - offset_);
    // memcpy must not be given a null pointer even for zero bytes, and an empty span may hold one.
    if (n != 0) std::memcpy(buffer.data(), body_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  HttpResponseHeaders Headers() const override { return headers_; }

 private:
  std::string body_;
  std::size_t offset_ = 0;
  HttpResponseHeaders headers_;
};

class ScriptedResponse : public RestResponse {
 public:
  explicit ScriptedResponse(FakeRestAnswer answer)
      : answer_(std::move(answer)) {}

  int StatusCode() const override { return answer_.status_code; }
  HttpResponseHeaders Headers() const override { return answer_.headers; }
  // Callable on an rvalue only, as it moves the body out. The headers are copied, so Headers() and
  // StatusCode() still give the scripted values afterwards.
  std::unique_ptr<HttpPayload> ExtractPayload() && override {
    return std::make_unique<StringPayload>(std::move(answer_.body),
                                           answer_.headers);
  }

 private:
  FakeRestAnswer answer_;
};

// Holds a share of the fake, so destroying this client leaves the script and the records to the
// test that keeps its own pointer.
class Forwarder : public rest_internal::RestClient {
 public:
  explicit Forwarder(std::shared_ptr<FakeRestClient> fake)
      : fake_(std::move(fake)) {}

  StatusOr<std::unique_ptr<RestResponse>> Delete(
      rest_internal::RestContext& c,
      rest_internal::RestRequest const& r) override {
    return fake_->Delete(c, r);
  }
  StatusOr<std::unique_ptr<RestResponse>> Get(
      rest_internal::RestContext& c,
      rest_internal::RestRequest const& r) override {
    return fake_->Get(c, r);
  }
  StatusOr<std::unique_ptr<RestResponse>> Patch(
      rest_internal::RestContext& c, rest_internal::RestRequest const& r,
      rest_internal::RestPayload const& p) override {
    return fake_->Patch(c, r, p);
  }
  StatusOr<std::unique_ptr<RestResponse>> Post(
      rest_internal::RestContext& c, rest_internal::RestRequest const& r,
      rest_internal::FormData const& f) override {
    return fake_->Post(c, r, f);
  }
  StatusOr<std::unique_ptr<RestResponse>> Post(
      rest_internal::RestContext& c, rest_internal::RestRequest const& r,
      rest_internal::RestPayload const& p) override {
    return fake_->Post(c, r, p);
  }
  StatusOr<std::unique_ptr<RestResponse>> Put(
      rest_internal::RestContext& c, rest_internal::RestRequest const& r,
      rest_internal::RestPayload const& p) override {
    return fake_->Put(c, r, p);
  }

 private:
  std::shared_ptr<FakeRestClient> fake_;
};

std::string Join(rest_internal::RestPayload const& payload) {
  std::string out;
  // Appends by length, so zero bytes survive, and leaves no mark between pieces: "ab" and "c" are
  // recorded as "abc".
  for (auto const& s : payload) out.append(s.data(), s.size());
  return out;
}

}  // namespace

std::unique_ptr<RestResponse> MakeFakeRestResponse(FakeRestAnswer answer) {
  return std::make_unique<ScriptedResponse>(std::move(answer));
}

FakeRestClient& FakeRestClient::Answer(FakeRestAnswer answer) {
  std::lock_guard<std::mutex> lk(mu_);
  answers_.push_back(std::move(answer));
  return *this;
}

FakeRestClient& FakeRestClient::Answer(int status_code, std::string body,
                                       HttpResponseHeaders headers) {
  return Answer(FakeRestAnswer{status_code, std::move(headers), std::move(body),
                               Status()});
}

FakeRestClient& FakeRestClient::Fail(Status transport_error) {
  // status_code stays at its default of 200 but is not used, because Call looks at transport_error
  // first. An OK status passed here would script a plain 200 response with an empty body.
  FakeRestAnswer answer;
  answer.transport_error = std::move(transport_error);
  return Answer(std::move(answer));
}

std::unique_ptr<rest_internal::RestClient> FakeRestClient::Handle() {
  // The fake must already be owned by a shared_ptr, as std::make_shared arranges; otherwise
  // shared_from_this() has no owner to share.
  return std::make_unique<Forwarder>(shared_from_this());
}

std::vector<RecordedRestRequest> FakeRestClient::requests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return requests_;
}

std::size_t FakeRestClient::pending() const {
  std::lock_guard<std::mutex> lk(mu_);
  return answers_.size();
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Call(
    std::string method, rest_internal::RestContext const& context,
    rest_internal::RestRequest const& request, std::string payload) {
  RecordedRestRequest recorded;
  recorded.method = std::move(method);
  recorded.url = request.path();
  recorded.query = request.parameters();
  for (auto const& kv : request.headers()) {
    recorded.headers[kv.first.name()] = kv.second.values();
  }
  for (auto const& kv : context.headers()) {
    recorded.context_headers[kv.first.name()] = kv.second.values();
  }
  recorded.payload = std::move(payload);
  // Recording and taking the answer happen under one lock, so with several threads the order of
  // the records matches the order in which answers were taken. The record comes before the check
  // of the queue, so a call that finds no answer still shows up in requests().
  std::lock_guard<std::mutex> lk(mu_);
  requests_.push_back(std::move(recorded));
  if (answers_.empty()) {
    return Status(StatusCode::kInternal, "FakeRestClient: no answer left");
  }
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  // The answer has left the queue by now, so a scripted failure hits one call and a retry gets the
  // next answer.
  if (!answer.transport_error.ok()) return std::move(answer.transport_error);
  return MakeFakeRestResponse(std::move(answer));
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Delete(
    rest_internal::RestContext& context,
    rest_internal::RestRequest const& request) {
  return Call("DELETE", context, request, {});
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Get(
    rest_internal::RestContext& context,
    rest_internal::RestRequest const& request) {
  return Call("GET", context, request, {});
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Patch(
    rest_internal::RestContext& context,
    rest_internal::RestRequest const& request,
    rest_internal::RestPayload const& payload) {
  return Call("PATCH", context, request, Join(payload));
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Post(
    rest_internal::RestContext& context,
    rest_internal::RestRequest const& request,
    rest_internal::FormData const& form_data) {
  std::vector<std::string> pairs;
  // Keys and values are joined as they are, without URL encoding: {"a", "x y"} and {"b", "1"} are
  // recorded as "a=x y&b=1".
  for (auto const& kv : form_data) pairs.push_back(kv.first + "=" + kv.second);
  return Call("POST", context, request, absl::StrJoin(pairs, "&"));
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Post(
    rest_internal::RestContext& context,
    rest_internal::RestRequest const& request,
    rest_internal::RestPayload const& payload) {
  return Call("POST", context, request, Join(payload));
}

StatusOr<std::unique_ptr<RestResponse>> FakeRestClient::Put(
    rest_internal::RestContext& context,
    rest_internal::RestRequest const& request,
    rest_internal::RestPayload const& payload) {
  return Call("PUT", context, request, Join(payload));
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
