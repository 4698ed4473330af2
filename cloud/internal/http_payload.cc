#include "cloud/internal/http_payload.h"

#include <algorithm>

#include "absl/strings/numbers.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

namespace {
constexpr char kResponseTooLarge[] = "RESPONSE_TOO_LARGE";
constexpr std::size_t kLargestDeclaredReservation = 64 * 1024 * 1024;

// The "content-length" of the payload's headers; 0 when absent, not a
// number, or larger than is worth reserving ahead.
std::size_t DeclaredLength(HttpPayload const& payload) {
  auto const headers = payload.Headers();
  auto const found = headers.find("content-length");
  if (found == headers.end()) return 0;
  std::size_t length = 0;
  if (!absl::SimpleAtoi(found->second, &length)) return 0;
  return length <= kLargestDeclaredReservation ? length : 0;
}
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
  // A declared length sizes the string once (within reason: the header is
  // the peer's word), so a page's body is one block, not a chain of
  // doublings left behind in the allocator.
  auto const declared = DeclaredLength(*payload);
  if (declared > 0) result.reserve(declared + kReadAllSpareCapacity);
  // The next size of the string when it is full: up to the declared length
  // and one byte more (the read that finds the end needs room), else
  // doubling from a small start; never more than `read_size` at once.
  auto const next_size = [&] {
    if (declared > 0 && declared >= used) return used + std::min(read_size, declared + 1 - used);
    return used + std::min(read_size, std::max(used, kFirstReadSize));
  };
  result.resize(next_size());
  for (;;) {
    if (used == result.size()) result.resize(next_size());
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
