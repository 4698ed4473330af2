// The answers of the table family: one table, and one page of the table
// list with the token of the next page. Each keeps a copy of the HTTP
// answer it was read from.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_RESPONSE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_RESPONSE_H

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct GetTableResponse {
  Table table;
  TarnwellHttpResponse http_response;

  // Requires "kind", "etag", "id" and "tableReference".
  static StatusOr<GetTableResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct ListTablesResponse {
  std::vector<ListFormatTable> tables;
  std::string next_page_token;
  std::string kind;
  std::string etag;
  std::int32_t total_items = 0;
  TarnwellHttpResponse http_response;

  // Requires "kind" and "etag". The entries of "tables" are read whenever
  // the list is present, whatever "totalItems" says; each must hold "kind",
  // "id" and "tableReference", or the whole page is refused.
  static StatusOr<ListTablesResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_RESPONSE_H
