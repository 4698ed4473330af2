// The response and body of a REST call made over libcurl. The response owns
// the transfer, whose body may still be arriving, and hands it over to the
// payload; destroying either before the body is complete abandons the
// transfer.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_REST_RESPONSE_H
#define KORVEL_CLOUD_INTERNAL_CURL_REST_RESPONSE_H

#include <memory>

#include "cloud/internal/curl_impl.h"
#include "cloud/internal/rest_response.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

class CurlHttpPayload : public HttpPayload {
 public:
  CurlHttpPayload(std::unique_ptr<CurlImpl> impl, Options options);
  ~CurlHttpPayload() override;

  // True until the transfer closed and every held byte was read.
  bool HasUnreadData() const override;
  // INVALID_ARGUMENT "Output buffer cannot be empty" for an empty buffer.
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override;
  HttpResponseHeaders Headers() const override;

 private:
  std::unique_ptr<CurlImpl> impl_;
  Options options_;
};

class CurlRestResponse : public RestResponse {
 public:
  CurlRestResponse(Options options, std::unique_ptr<CurlImpl> impl);
  ~CurlRestResponse() override;

  int StatusCode() const override;
  HttpResponseHeaders Headers() const override;
  std::unique_ptr<HttpPayload> ExtractPayload() && override;

 private:
  std::unique_ptr<CurlImpl> impl_;
  Options options_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_REST_RESPONSE_H
