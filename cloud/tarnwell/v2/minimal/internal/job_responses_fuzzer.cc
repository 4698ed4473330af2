// Feeds arbitrary bytes to every response reader of the job family. A reader
// returns a value or a status; it must never throw or crash. Besides the raw
// bytes, the input is also tried as one entry of the job list and of the
// rows, and as members over a document that passes the shape checks, so
// that the entry and model readers are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/job_response.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

namespace {

void ReadAll(std::string payload) {
  tw::TarnwellHttpResponse http;
  http.payload = std::move(payload);
  try {
    (void)tw::GetJobResponse::BuildFromHttpResponse(http);
    (void)tw::InsertJobResponse::BuildFromHttpResponse(http);
    (void)tw::CancelJobResponse::BuildFromHttpResponse(http);
    (void)tw::ListJobsResponse::BuildFromHttpResponse(http);
    (void)tw::QueryResponse::BuildFromHttpResponse(http);
    (void)tw::GetQueryResultsResponse::BuildFromHttpResponse(http);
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
      R"("kind": "k", "etag": "e", "id": "i", "status": {}, "state": "s",
         "jobReference": {}, "configuration": {})";
  ReadAll("{" + required + R"(, "jobs": [)" + text + R"(], "rows": [)" + text +
          R"(], "job": {)" + required + "}}");
  // Members of an object input come after the required ones and win.
  if (!text.empty() && text.front() == '{') {
    ReadAll("{" + required + "," + text.substr(1));
    ReadAll(R"({"job": {)" + required + "," + text.substr(1) + "}");
  }
  return 0;
}
