// Feeds arbitrary bytes to every response reader of the dataset, project
// and table families. A reader returns a value or a status; it must never
// throw or crash. Besides the raw bytes, the input is also tried as one
// entry of each list and as members over a document that has the required
// keys, so that the entry and model readers are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/dataset_response.h"
#include "cloud/tarnwell/v2/minimal/internal/project_response.h"
#include "cloud/tarnwell/v2/minimal/internal/table_response.h"

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

namespace {

void ReadAll(std::string payload) {
  tw::TarnwellHttpResponse http;
  http.payload = std::move(payload);
  try {
    (void)tw::GetDatasetResponse::BuildFromHttpResponse(http);
    (void)tw::ListDatasetsResponse::BuildFromHttpResponse(http);
    (void)tw::GetTableResponse::BuildFromHttpResponse(http);
    (void)tw::ListTablesResponse::BuildFromHttpResponse(http);
    (void)tw::ListProjectsResponse::BuildFromHttpResponse(http);
  } catch (...) {
    std::abort();  // a reader let an exception escape
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  ReadAll(text);
  std::string const required =
      R"("kind": "k", "etag": "e", "id": "i", "totalItems": 1,
         "datasetReference": {}, "tableReference": {})";
  ReadAll("{" + required + R"(, "datasets": [)" + text + R"(], "tables": [)" +
          text + R"(], "projects": [)" + text + "]}");
  // Members of an object input come after the required ones and win.
  if (!text.empty() && text.front() == '{') {
    ReadAll("{" + required + "," + text.substr(1));
  }
  return 0;
}
