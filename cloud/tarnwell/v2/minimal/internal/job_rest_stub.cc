/*
 * Turns each job call into a single HTTP exchange: the request is prepared from the context and
 * the typed request, sent through the client the stub owns, and the answer parsed into the typed
 * response. A failure to prepare the request or its body returns its status before anything is
 * sent. Query results take a longer path when the current options hold a page-token callback or a
 * parse gate, because both need to step in between receiving the body and parsing it.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/make_status.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/json_payload.h"
#include "cloud/tarnwell/v2/minimal/internal/page_token_scan.h"
#include "cloud/tarnwell/v2/minimal/internal/results_parse_gate.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// `Response` comes first so that callers name only it, as in `Get<GetJobResponse>(...)`, and
// `Request` is deduced.
template <typename Response, typename Request>
StatusOr<Response> Get(rest_internal::RestClient& client,
                       rest_internal::RestContext& context,
                       Request const& request) {
  auto rest_request = PrepareRestRequest(context, request);
  if (!rest_request) return std::move(rest_request).status();
  auto transport_context = TransportContext(context);
  return ParseRestResponse<Response>(
      client.Get(transport_context, *rest_request));
}

// POSTs `model`'s JSON, filtered by the request's list, as the body.
template <typename Response, typename Request, typename Model>
StatusOr<Response> PostJson(rest_internal::RestClient& client,
                            rest_internal::RestContext& context,
                            Request const& request, Model const& model) {
  auto rest_request = PrepareRestRequest(context, request);
  if (!rest_request) return std::move(rest_request).status();
  // The conversion builds a separate tree, so filtering out keys changes only what is sent and
  // leaves the caller's `model` as it was.
  nlohmann::json tree = model;
  auto body = JsonRequestBody(std::move(tree), request.json_keys_to_omit);
  // Text that is not valid UTF-8 ends the call here, before the POST.
  if (!body) return std::move(body).status();
  // Set here and not for every POST, since cancel sends a body without this header.
  rest_request->AddHeader("Content-Type", "application/json");
  auto transport_context = TransportContext(context);
  // The payload is a view of `body`, not a copy, so the string has to stay alive and unchanged
  // until `Post` returns.
  return ParseRestResponse<Response>(client.Post(
      transport_context, *rest_request,
      rest_internal::RestPayload{absl::Span<char const>(*body)}));
}

}  // namespace

StatusOr<GetJobResponse> DefaultTarnwellJobRestStub::GetJob(
    rest_internal::RestContext& context, GetJobRequest const& request) {
  return Get<GetJobResponse>(*rest_client_, context, request);
}

StatusOr<ListJobsResponse> DefaultTarnwellJobRestStub::ListJobs(
    rest_internal::RestContext& context, ListJobsRequest const& request) {
  return Get<ListJobsResponse>(*rest_client_, context, request);
}

StatusOr<InsertJobResponse> DefaultTarnwellJobRestStub::InsertJob(
    rest_internal::RestContext& context, InsertJobRequest const& request) {
  return PostJson<InsertJobResponse>(*rest_client_, context, request,
                                     request.job);
}

StatusOr<CancelJobResponse> DefaultTarnwellJobRestStub::CancelJob(
    rest_internal::RestContext& context, CancelJobRequest const& request) {
  auto rest_request = PrepareRestRequest(context, request);
  if (!rest_request) return std::move(rest_request).status();
  // The length 1 is passed explicitly below: read as a C string, this array would have length 0
  // and the body would be empty.
  static char const kZeroByte[1] = {'\0'};
  auto transport_context = TransportContext(context);
  return ParseRestResponse<CancelJobResponse>(rest_client_->Post(
      transport_context, *rest_request,
      rest_internal::RestPayload{absl::Span<char const>(kZeroByte, 1)}));
}

StatusOr<QueryResponse> DefaultTarnwellJobRestStub::Query(
    rest_internal::RestContext& context, PostQueryRequest const& request) {
  return PostJson<QueryResponse>(*rest_client_, context, request,
                                 request.query_request);
}

StatusOr<GetQueryResultsResponse> DefaultTarnwellJobRestStub::GetQueryResults(
    rest_internal::RestContext& context,
    GetQueryResultsRequest const& request) {
  auto const& options = internal::CurrentOptions();
  auto const& seen = options.get<PageTokenSeenOption>();
  auto const& gate = options.get<ResultsParseGateOption>();
  // With neither callback set there is nothing to do between receiving and parsing, so the common
  // path serves.
  if (!seen && !gate) {
    return Get<GetQueryResultsResponse>(*rest_client_, context, request);
  }
  auto rest_request = PrepareRestRequest(context, request);
  if (!rest_request) return std::move(rest_request).status();
  auto transport_context = TransportContext(context);
  auto result = rest_client_->Get(transport_context, *rest_request);
  if (!result) return std::move(result).status();
  auto http = BuildFromRestResponse(*std::move(result));
  if (!http) return std::move(http).status();
  // The whole body is in: its token can go out before the rows are read.
  if (seen) {
    // The scan has to come before either parse below, since both move `http` away. A token is
    // therefore reported even if the parse then fails or the gate declines it; without a token,
    // `seen` is not called.
    if (auto token = ScanPageToken(http->payload)) seen(*token);
  }
  if (!gate) return GetQueryResultsResponse::BuildFromHttpResponse(*std::move(http));
  // Empty means that the gate never ran the parse; a parse that ran and failed is held as a status
  // inside.
  std::optional<StatusOr<GetQueryResultsResponse>> parsed;
  // The lambda refers to locals and moves out of `http`, so a gate must run it at most once and
  // before returning, not keep it for later.
  gate([&] {
    parsed = GetQueryResultsResponse::BuildFromHttpResponse(*std::move(http));
  });
  if (!parsed) {
    return internal::CancelledError("the answer was not parsed",
                                    KV_ERROR_INFO());
  }
  return *std::move(parsed);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
