#include "cloud/internal/http_payload.h"

#include <vector>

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
  std::vector<char> buffer(read_size, '\0');
  std::string result;
  for (;;) {
    auto n = payload->Read(absl::MakeSpan(buffer));
    if (!n) return std::move(n).status();
    if (*n == 0) break;
    result.append(buffer.data(), *n);
  }
  return result;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
