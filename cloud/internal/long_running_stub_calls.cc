#include "cloud/internal/long_running_stub_calls.h"

#include <google/protobuf/stubs/logging.h>

namespace korvel {
namespace cloud {
namespace internal {

Status CheckOperationMetadata(korvel::longrunning::Operation const& operation,
                              std::string const& metadata_type,
                              char const* method, char const* file,
                              std::int32_t line) {
  if (TypeUrlNames(operation.metadata().type_url(), metadata_type)) {
    return Status{};
  }
  std::string text;
  {
    // The operation comes from outside: protobuf's complaints about its
    // contents must not reach stderr.
    google::protobuf::LogSilencer quiet;
    text = operation.metadata().DebugString();
  }
  return InvalidArgumentError(
      std::string("operation does not correspond to ") + method,
      ErrorInfoBuilder(file, line, method)
          .WithMetadata("operation", std::move(text)));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
