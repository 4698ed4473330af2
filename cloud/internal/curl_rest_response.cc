/*
 * Both classes forward to a transfer they own through a unique_ptr, which moves from the response
 * to the payload when the body is extracted. Accessors check for a null transfer first, so a
 * response that has given up its payload still answers, with status 0 and default headers.
 */
#include "cloud/internal/curl_rest_response.h"

#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

CurlHttpPayload::CurlHttpPayload(std::unique_ptr<CurlImpl> impl,
                                 Options options)
    : impl_(std::move(impl)), options_(std::move(options)) {}

CurlHttpPayload::~CurlHttpPayload() = default;

bool CurlHttpPayload::HasUnreadData() const {
  return impl_ && impl_->HasUnreadData();
}

StatusOr<std::size_t> CurlHttpPayload::Read(absl::Span<char> buffer) {
  if (buffer.empty()) {
    return Status(StatusCode::kInvalidArgument, "Output buffer cannot be empty");
  }
  // With no transfer the read succeeds with 0 bytes, though an empty buffer has already been
  // refused above.
  if (!impl_) return 0;
  return impl_->Read(buffer);
}

HttpResponseHeaders CurlHttpPayload::Headers() const {
  return impl_ ? impl_->headers() : HttpResponseHeaders{};
}

CurlRestResponse::CurlRestResponse(Options options,
                                   std::unique_ptr<CurlImpl> impl)
    : impl_(std::move(impl)), options_(std::move(options)) {}

CurlRestResponse::~CurlRestResponse() = default;

int CurlRestResponse::StatusCode() const {
  return impl_ ? impl_->status_code() : 0;
}

HttpResponseHeaders CurlRestResponse::Headers() const {
  return impl_ ? impl_->headers() : HttpResponseHeaders{};
}

// Leaves impl_ null, so StatusCode() and Headers() must be read before this call.
std::unique_ptr<HttpPayload> CurlRestResponse::ExtractPayload() && {
  return std::make_unique<CurlHttpPayload>(std::move(impl_),
                                           std::move(options_));
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
