/*
 * Wraps each stub call in LogWrapper, which gets the call to make, its name, the message type
 * names and the tracing options. The child's result is what the caller receives.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_logging.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Takes shared ownership of the child, which must not be null because both calls dereference it.
TableLogging::TableLogging(std::shared_ptr<TableRestStub> child,
                           TracingOptions tracing_options,
                           std::set<std::string> components)
    : child_(std::move(child)),
      tracing_options_(std::move(tracing_options)),
      components_(std::move(components)) {}

StatusOr<GetTableResponse> TableLogging::GetTable(
    rest_internal::RestContext& context, GetTableRequest const& request) {
  // The lambda's parameters hide the outer ones of the same name, so the child gets what
  // LogWrapper passes in.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             GetTableRequest const& request) {
        return child_->GetTable(context, request);
      },
      context, request, "GetTable",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetTableRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetTableResponse",
      tracing_options_);
}

StatusOr<ListTablesResponse> TableLogging::ListTables(
    rest_internal::RestContext& context, ListTablesRequest const& request) {
  // Same pattern as GetTable; the call name and both type names are plain strings, so the compiler
  // will not catch a mismatch after a rename.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             ListTablesRequest const& request) {
        return child_->ListTables(context, request);
      },
      context, request, "ListTables",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListTablesRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListTablesResponse",
      tracing_options_);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
