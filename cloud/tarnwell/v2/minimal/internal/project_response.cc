/*
 * Reads one page of the project list from an HTTP answer and prints it as debug text. Reading goes
 * from parsing through a check of the required members to the conversion of each entry, and a
 * failure at any step comes back as a status.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_response.h"

#include <utility>

#include "cloud/internal/debug_formatter.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<ListProjectsResponse> ListProjectsResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = parse_json(http_response.payload);
  if (!json) return std::move(json).status();
  // "nextPageToken" and "projects" are not required here: a last page has no token, and a page
  // without a list is read as one without entries.
  if (!HasKeys(*json, {"kind", "etag", "totalItems"})) {
    return NotAValidJsonObject("ProjectList", KV_RESPONSE_ERROR_INFO());
  }
  // Members are read inside a callback because the JSON library throws on a wrong type. With
  // "totalItems" set to "x", the caller gets a "Not a valid Json ProjectList object" status
  // carrying the library's text.
  return ReadResponse(
      "ProjectList", KV_RESPONSE_ERROR_INFO(),
      [&]() -> StatusOr<ListProjectsResponse> {
        ListProjectsResponse result;
        result.kind = StringMember(*json, "kind");
        result.etag = StringMember(*json, "etag");
        result.next_page_token = StringMember(*json, "nextPageToken");
        result.total_items = CountMember(*json, "totalItems");
        for (auto const* entry : EntryList(*json, "projects")) {
          if (!HasKeys(*entry, {"kind", "id", "projectReference"})) {
            // Leaves the callback with the error, so entries already read are dropped with the
            // result.
            return NotAValidJsonObject("Project", KV_RESPONSE_ERROR_INFO());
          }
          result.projects.push_back(entry->get<Project>());
        }
        result.http_response = http_response;
        return result;
      });
}

std::string ListProjectsResponse::DebugString(absl::string_view name,
                                              TracingOptions const& options,
                                              int indent) const {
  internal::DebugFormatter f(name, options, indent);
  f.Field("kind", kind)
      .Field("etag", etag)
      .Field("next_page_token", next_page_token)
      .Field("total_items", total_items);
  for (auto const& p : projects) f.SubMessage("projects", p);
  return f.SubMessage("http_response", http_response).Build();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
