#include "cloud/internal/http_payload.h"

#include <algorithm>

#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

namespace {
constexpr char kResponseTooLarge[] = "RESPONSE_TOO_LARGE";
}  // namespace

Status ResponseTooLargeError(std::size_t limit) {
  auto const text = std::to_string(limit);
  return Status(StatusCode::kOutOfRange,
                "the response body is larger than the limit of " + text +
                    " bytes; the transfer was stopped",
                ErrorInfo(kResponseTooLarge, "", {{"limit_bytes", text}}));
}

bool IsResponseTooLarge(Status const& status) {
  return status.code() == StatusCode::kOutOfRange &&
         status.error_info().reason() == kResponseTooLarge;
}

StatusOr<std::string> ReadAll(std::unique_ptr<HttpPayload> payload,
                              std::size_t read_size) {
  if (!payload) {
    return internal::InvalidArgumentError("The payload is missing",
                                          KV_ERROR_INFO());
  }
  // The body is read straight into the string, which grows geometrically
  // from a small start: a short answer costs no large buffer, and a page of
  // megabytes is not copied from a chunk buffer.
  read_size = std::max<std::size_t>(read_size, 1);
  std::string result;
  std::size_t used = 0;
  result.resize(std::min(read_size, kFirstReadSize));
  for (;;) {
    if (used == result.size()) {
      result.resize(used + std::min(read_size, std::max(used, kFirstReadSize)));
    }
    auto n = payload->Read(absl::MakeSpan(&result[used], result.size() - used));
    if (!n) return std::move(n).status();
    if (*n == 0) break;
    used += *n;
  }
  result.resize(used);
  // Room for the padding a vectorised parser reads past the end.
  result.reserve(used + kReadAllSpareCapacity);
  return result;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
