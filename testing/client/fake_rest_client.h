// A `RestClient` for tests of the REST stubs and connections: it answers
// every call from a queue of scripted answers (an HTTP status with headers
// and body, or a transport failure) and records what it was asked: the
// method, the full URL, the query parameters in order, the headers and the
// payload bytes. No network is involved.
//
//   auto fake = std::make_shared<FakeRestClient>();
//   fake->Answer(200, R"({"kind": "k"})");
//   auto stub = MakeStub(fake->Handle());
//   ... fake->requests()[0].url ...
//
// A call with no scripted answer left fails with INTERNAL. The client is
// safe to use from several threads.
#ifndef KORVEL_TESTING_CLIENT_FAKE_REST_CLIENT_H
#define KORVEL_TESTING_CLIENT_FAKE_REST_CLIENT_H

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/http_payload.h"
#include "cloud/internal/rest_client.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace testing_util {

struct FakeRestAnswer {
  int status_code = 200;
  rest_internal::HttpResponseHeaders headers;
  std::string body;
  // When not OK the call fails with it and no response is made.
  Status transport_error;
};

struct RecordedRestRequest {
  std::string method;  // "GET", "POST", ...
  std::string url;     // the request's path, an absolute URL for the stubs
  std::vector<std::pair<std::string, std::string>> query;
  // The request's headers, name to values.
  std::map<std::string, std::vector<std::string>> headers;
  // The headers of the context the call was given.
  std::map<std::string, std::vector<std::string>> context_headers;
  std::string payload;
};

// A response as the fake hands it out, for tests of response readers.
std::unique_ptr<rest_internal::RestResponse> MakeFakeRestResponse(
    FakeRestAnswer answer);

class FakeRestClient : public rest_internal::RestClient,
                       public std::enable_shared_from_this<FakeRestClient> {
 public:
  FakeRestClient& Answer(FakeRestAnswer answer);
  FakeRestClient& Answer(int status_code, std::string body,
                         rest_internal::HttpResponseHeaders headers = {});
  FakeRestClient& Fail(Status transport_error);

  // A client that forwards to this one, for code that owns its client.
  std::unique_ptr<rest_internal::RestClient> Handle();

  std::vector<RecordedRestRequest> requests() const;
  // Scripted answers not used yet.
  std::size_t pending() const;

  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Delete(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Get(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Patch(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request,
      rest_internal::RestPayload const& payload) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Post(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request,
      rest_internal::FormData const& form_data) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Post(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request,
      rest_internal::RestPayload const& payload) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Put(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request,
      rest_internal::RestPayload const& payload) override;

 private:
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Call(
      std::string method, rest_internal::RestContext const& context,
      rest_internal::RestRequest const& request, std::string payload);

  mutable std::mutex mu_;
  std::deque<FakeRestAnswer> answers_;
  std::vector<RecordedRestRequest> requests_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_FAKE_REST_CLIENT_H
