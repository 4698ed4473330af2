/*
 * Reads the dataset answers from the HTTP payload and prints them for the log. Both builders take
 * the same path: parse the payload, check that the required keys exist, then convert the values
 * inside a lambda run by ReadResponse, which turns a JSON type error into a status.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_response.h"

#include <utility>

#include "cloud/internal/debug_formatter.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<GetDatasetResponse> GetDatasetResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = parse_json(http_response.payload);
  if (!json) return std::move(json).status();
  // Tests presence only, not type: a null "kind" passes, and the number 5 also passes here but
  // fails in get<Dataset>() below.
  if (!HasKeys(*json, {"kind", "etag", "id", "datasetReference"})) {
    return NotAValidJsonObject("Dataset", KV_RESPONSE_ERROR_INFO());
  }
  return ReadResponse("Dataset", KV_RESPONSE_ERROR_INFO(),
                      [&]() -> StatusOr<GetDatasetResponse> {
                        GetDatasetResponse result;
                        // Conversion may throw, so it has to stay inside the lambda.
                        result.dataset = json->get<Dataset>();
                        result.http_response = http_response;
                        return result;
                      });
}

StatusOr<ListDatasetsResponse> ListDatasetsResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = parse_json(http_response.payload);
  if (!json) return std::move(json).status();
  if (!HasKeys(*json, {"kind", "etag"})) {
    return NotAValidJsonObject("DatasetList", KV_RESPONSE_ERROR_INFO());
  }
  return ReadResponse(
      "DatasetList", KV_RESPONSE_ERROR_INFO(),
      [&]() -> StatusOr<ListDatasetsResponse> {
        ListDatasetsResponse result;
        result.kind = StringMember(*json, "kind");
        result.etag = StringMember(*json, "etag");
        // An absent token reads as empty, which marks the last page, but an explicit null is an
        // error.
        result.next_page_token = StringMember(*json, "nextPageToken");
        // An absent or null "datasets" gives no entries; an object in its place is an error.
        for (auto const* entry : EntryList(*json, "datasets")) {
          // Also catches entries that are not objects, such as 7.
          if (!HasKeys(*entry, {"kind", "id", "datasetReference"})) {
            return NotAValidJsonObject("ListFormatDataset",
                                       KV_RESPONSE_ERROR_INFO());
          }
          result.datasets.push_back(entry->get<ListFormatDataset>());
        }
        result.http_response = http_response;
        return result;
      });
}

std::string GetDatasetResponse::DebugString(absl::string_view name,
                                            TracingOptions const& options,
                                            int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .SubMessage("dataset", dataset)
      .SubMessage("http_response", http_response)
      .Build();
}

std::string ListDatasetsResponse::DebugString(absl::string_view name,
                                              TracingOptions const& options,
                                              int indent) const {
  // Kept in a variable because the loop adds one "datasets" block per entry in the middle of the
  // chain.
  internal::DebugFormatter f(name, options, indent);
  f.Field("kind", kind)
      .Field("etag", etag)
      .Field("next_page_token", next_page_token);
  for (auto const& d : datasets) f.SubMessage("datasets", d);
  return f.SubMessage("http_response", http_response).Build();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
