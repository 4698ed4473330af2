#include "cloud/tarnwell/v2/minimal/internal/table_response.h"

#include <utility>

#include "cloud/internal/debug_formatter.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<GetTableResponse> GetTableResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = parse_json(http_response.payload);
  if (!json) return std::move(json).status();
  if (!HasKeys(*json, {"kind", "etag", "id", "tableReference"})) {
    return NotAValidJsonObject("Table", KV_RESPONSE_ERROR_INFO());
  }
  return ReadResponse("Table", KV_RESPONSE_ERROR_INFO(),
                      [&]() -> StatusOr<GetTableResponse> {
                        GetTableResponse result;
                        result.table = json->get<Table>();
                        result.http_response = http_response;
                        return result;
                      });
}

StatusOr<ListTablesResponse> ListTablesResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = parse_json(http_response.payload);
  if (!json) return std::move(json).status();
  if (!HasKeys(*json, {"kind", "etag"})) {
    return NotAValidJsonObject("TableList", KV_RESPONSE_ERROR_INFO());
  }
  return ReadResponse(
      "TableList", KV_RESPONSE_ERROR_INFO(),
      [&]() -> StatusOr<ListTablesResponse> {
        ListTablesResponse result;
        result.kind = StringMember(*json, "kind");
        result.etag = StringMember(*json, "etag");
        result.next_page_token = StringMember(*json, "nextPageToken");
        result.total_items = CountMember(*json, "totalItems");
        for (auto const* entry : EntryList(*json, "tables")) {
          if (!HasKeys(*entry, {"kind", "id", "tableReference"})) {
            return NotAValidJsonObject("ListFormatTable",
                                       KV_RESPONSE_ERROR_INFO());
          }
          result.tables.push_back(entry->get<ListFormatTable>());
        }
        result.http_response = http_response;
        return result;
      });
}

std::string GetTableResponse::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .SubMessage("table", table)
      .SubMessage("http_response", http_response)
      .Build();
}

std::string ListTablesResponse::DebugString(absl::string_view name,
                                            TracingOptions const& options,
                                            int indent) const {
  internal::DebugFormatter f(name, options, indent);
  f.Field("kind", kind)
      .Field("etag", etag)
      .Field("next_page_token", next_page_token)
      .Field("total_items", total_items);
  for (auto const& t : tables) f.SubMessage("tables", t);
  return f.SubMessage("http_response", http_response).Build();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
