#include "cloud/internal/http_payload.h"

#include <algorithm>
#include <string>

#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

namespace {
constexpr char kResponseTooLarge[] = "RESPONSE_TOO_LARGE";
constexpr std::size_t kFirstReadPiece = 16 * 1024;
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
  // Read straight into the result, in pieces that grow up to `read_size`:
  // a short body costs no large buffer to allocate and clear.
  std::string result;
  std::size_t piece = std::min(read_size, kFirstReadPiece);
  for (;;) {
    const std::size_t used = result.size();
    result.resize(used + piece);
    auto n = payload->Read(absl::MakeSpan(&result[used], piece));
    if (!n) return std::move(n).status();
    result.resize(used + *n);
    if (*n == 0) break;
    piece = std::min(read_size, piece * 2);
  }
  return result;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
