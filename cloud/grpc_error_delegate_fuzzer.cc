// Error details arrive from the network: converting and printing them must
// never crash, whatever the bytes.
#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/log_wrapper.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string bytes(reinterpret_cast<char const*>(data), size);
  auto const code = size == 0 ? 13 : static_cast<int>(data[0] % 20);
  auto status = korvel::cloud::MakeStatusFromRpcError(
      grpc::Status(static_cast<grpc::StatusCode>(code), "fuzz", bytes));
  korvel::cloud::TracingOptions options;
  (void)korvel::cloud::internal::FormatStatusWithDetails(status, options);
  korvel::rpc::Status proto;
  if (proto.ParseFromString(bytes)) {
    (void)korvel::cloud::internal::DebugString(proto, options);
  }
  return 0;
}
