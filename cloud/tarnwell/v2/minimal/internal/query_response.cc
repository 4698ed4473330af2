/*
 * Turns the HTTP answers of the query calls into typed results, and writes results and Arrow parts
 * back out as JSON or debug text. Each BuildFromHttpResponse first has ParseQueryPayload split the
 * body into a JSON document and a row table, then fills its result inside ReadResponse, which
 * turns a failed read into a status. ReadCommon fills the fields both results share and moves the
 * rows out of the payload, so it runs once per payload. The HTTP answer itself is moved into the
 * result last, after the reads have succeeded.
 */
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/internal/base64_transforms.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Decodes the string member `key` into `target`; anything else (absent,
// another type, text that is not base64) leaves `target` as it was.
void ReadBytes(std::string& target, nlohmann::json const& j, char const* key) {
  auto const* m = FindMember(j, key);
  // A member of another type is passed over quietly here, so it does not refuse the whole answer
  // the way a wrong type does in the other readers.
  if (m == nullptr || !m->is_string()) return;
  auto bytes = internal::UrlsafeBase64Decode(m->get_ref<std::string const&>());
  // The decoding error is dropped on purpose of the contract above: "!!!" leaves the target's
  // earlier bytes in place.
  if (!bytes) return;
  target.assign(bytes->begin(), bytes->end());
}

// The members both payloads share, read the same way.
template <typename Results>
void ReadCommon(QueryPayload& payload, Results& r) {
  // A reference into the payload. It stays valid through TakeRows, which moves the row table but
  // leaves the document alone.
  auto const& j = payload.document;
  // JsonGetInt64 yields -1 for an absent member, and cast to uint64 that would read as
  // 18446744073709551615 rows. The check keeps the default of 0 instead.
  if (j.contains("totalRows")) {
    r.total_rows = static_cast<std::uint64_t>(JsonGetInt64(j, "totalRows"));
  }
  // These two have no such check, so an absent count ends up as -1 and replaces the 0 the struct
  // starts with.
  r.total_bytes_processed = JsonGetInt64(j, "totalBytesProcessed");
  r.num_dml_affected_rows = JsonGetInt64(j, "numDmlAffectedRows");
  JsonGetBool(r.job_complete, j, "jobComplete");
  JsonGetBool(r.cache_hit, j, "cacheHit");
  JsonGetRecord(r.schema, j, "schema");
  JsonGetRecord(r.job_reference, j, "jobReference");
  // Throws if "rows" or an "f" inside it has the wrong type. The table is moved out, so a second
  // call on the same payload would not find the rows again.
  r.rows = TakeRows(payload);
  // The entries are pointers into the document, which must not change during the loop. An absent
  // or null "errors" gives an empty list.
  for (auto const* e : EntryList(j, "errors")) {
    r.errors.push_back(e->get<ErrorProto>());
  }
  JsonGetRecord(r.arrow_schema, j, "arrowSchema");
  JsonGetRecord(r.arrow_record_batch, j, "arrowRecordBatch");
  // Absent stays 0 rather than becoming -1, as with totalRows. A member that is present but null
  // still reaches JsonGetInt64 and is refused.
  if (j.contains("pageRowCount")) {
    r.page_row_count = JsonGetInt64(j, "pageRowCount");
  }
}

// Prints the run of fields that both results share in the same order, then hands back the
// formatter so that the caller can chain its own remaining fields. Moving a field in or out of
// here changes the text of both results.
template <typename Results>
internal::DebugFormatter& DebugCounts(internal::DebugFormatter& f,
                                      Results const& r) {
  f.Field("total_rows", r.total_rows)
      .Field("total_bytes_processed", r.total_bytes_processed)
      .Field("num_dml_affected_rows", r.num_dml_affected_rows)
      .FieldBool("job_complete", r.job_complete)
      .FieldBool("cache_hit", r.cache_hit);
  // The flat table is expanded into row records just for printing, so the cost grows with the
  // page.
  DebugRecords(f, "rows", ToRowData(r.rows));
  DebugErrorProtoList(f, "errors", r.errors);
  return f.SubMessage("schema", r.schema)
      .SubMessage("job_reference", r.job_reference);
}

}  // namespace

std::string ArrowSchema::DebugString(absl::string_view name,
                                     TracingOptions const& options,
                                     int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("serialized_schema", serialized_schema)
      .Build();
}

// Replaces whatever j held. The key is written even when the bytes are empty; leaving an empty
// schema out is up to the caller, as PostQueryResults does.
void to_json(nlohmann::json& j, ArrowSchema const& s) {
  j = nlohmann::json{
      {"serializedSchema", internal::UrlsafeBase64Encode(s.serialized_schema)}};
}

void from_json(nlohmann::json const& j, ArrowSchema& s) {
  ReadBytes(s.serialized_schema, j, "serializedSchema");
}

std::string ArrowRecordBatch::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("serialized_record_batch", serialized_record_batch)
      .Field("row_count", row_count)
      .Build();
}

void to_json(nlohmann::json& j, ArrowRecordBatch const& b) {
  j = nlohmann::json{{"serializedRecordBatch",
                      internal::UrlsafeBase64Encode(b.serialized_record_batch)}};
  // Written as text, so 3 becomes "3". It has to follow the assignment above, which replaces j as
  // a whole.
  JsonSetInt64String(j, "rowCount", b.row_count);
}

void from_json(nlohmann::json const& j, ArrowRecordBatch& b) {
  ReadBytes(b.serialized_record_batch, j, "serializedRecordBatch");
  // Without this check an absent rowCount would overwrite the field with -1.
  if (j.is_object() && j.contains("rowCount")) {
    b.row_count = JsonGetInt64(j, "rowCount");
  }
}

// The counts in this list are written as JSON numbers, while pageRowCount goes out as text.
// JsonGetInt64 reads both forms, so either can be read back.
void to_json(nlohmann::json& j, PostQueryResults const& r) {
  j = nlohmann::json{{"kind", r.kind},
                     {"pageToken", r.page_token},
                     {"statementType", r.statement_type},
                     {"totalRows", r.total_rows},
                     {"totalBytesProcessed", r.total_bytes_processed},
                     {"numDmlAffectedRows", r.num_dml_affected_rows},
                     {"jobComplete", r.job_complete},
                     {"cacheHit", r.cache_hit},
                     {"schema", r.schema},
                     {"jobReference", r.job_reference},
                     {"rows", JsonArrayOf(ToRowData(r.rows))},
                     {"errors", ErrorProtoListToJson(r.errors)},
                     {"sessionInfo", r.session_info},
                     {"dmlStats", r.dml_stats}};
  if (!r.arrow_schema.serialized_schema.empty()) {
    j["arrowSchema"] = r.arrow_schema;
  }
  // The bytes alone decide: a batch with row_count 3 but no bytes is left out together with its
  // count.
  if (!r.arrow_record_batch.serialized_record_batch.empty()) {
    j["arrowRecordBatch"] = r.arrow_record_batch;
  }
  if (r.page_row_count > 0) {
    JsonSetInt64String(j, "pageRowCount", r.page_row_count);
  }
}

std::string PostQueryResults::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  // The formatter needs a name because DebugCounts takes it by non-const reference, which a
  // temporary cannot bind to.
  internal::DebugFormatter f(name, options, indent);
  f.Field("kind", kind)
      .Field("page_token", page_token)
      .Field("statement_type", statement_type);
  return DebugCounts(f, *this)
      .SubMessage("session_info", session_info)
      .SubMessage("dml_stats", dml_stats)
      .SubMessage("arrow_schema", arrow_schema)
      .SubMessage("arrow_record_batch", arrow_record_batch)
      .Field("page_row_count", page_row_count)
      .Build();
}

std::string GetQueryResults::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  internal::DebugFormatter f(name, options, indent);
  f.Field("kind", kind).Field("etag", etag).Field("page_token", page_token);
  return DebugCounts(f, *this)
      .SubMessage("arrow_schema", arrow_schema)
      .SubMessage("arrow_record_batch", arrow_record_batch)
      .Field("page_row_count", page_row_count)
      .Build();
}

StatusOr<QueryResponse> QueryResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  // The explicit copy is a temporary, so overload resolution picks the && version. Passing
  // http_response straight on would call this same function again without end.
  return BuildFromHttpResponse(TarnwellHttpResponse(http_response));
}

// The caller's answer is moved from only when everything has been read. If parsing or a member
// read fails, its payload is still intact.
StatusOr<QueryResponse> QueryResponse::BuildFromHttpResponse(
    TarnwellHttpResponse&& http_response) {
  auto payload = ParseQueryPayload(http_response.payload);
  // Returned before ReadResponse, so parse errors keep their own message and do not get the "Not a
  // valid Json PostQueryResults object" prefix.
  if (!payload) return std::move(payload).status();
  // The member readers report a wrong type by throwing, and ReadResponse turns that into an
  // INTERNAL status carrying the name given here. The error info is built outside the lambda; the
  // tests expect it to name BuildFromHttpResponse as the source function.
  return ReadResponse(
      "PostQueryResults", KV_RESPONSE_ERROR_INFO(),
      [&]() -> StatusOr<QueryResponse> {
        QueryResponse result;
        auto& r = result.query_results;
        auto const& j = payload->document;
        r.kind = StringMember(j, "kind");
        r.page_token = StringMember(j, "pageToken");
        JsonGetString(r.statement_type, j, "statementType");
        // Needs the payload itself, not just the document, because the rows are moved out of it.
        // The reads from j that follow are unaffected.
        ReadCommon(*payload, r);
        JsonGetRecord(r.session_info, j, "sessionInfo");
        JsonGetRecord(r.dml_stats, j, "dmlStats");
        // The rows are read out of the body: it moves, never copied.
        result.http_response = std::move(http_response);
        return result;
      });
}

std::string QueryResponse::DebugString(absl::string_view name,
                                       TracingOptions const& options,
                                       int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .SubMessage("http_response", http_response)
      .SubMessage("query_results", query_results)
      .Build();
}

StatusOr<GetQueryResultsResponse> GetQueryResultsResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  return BuildFromHttpResponse(TarnwellHttpResponse(http_response));
}

// Follows the same steps as the QueryResponse version but also reads "etag". Since the statement
// type, session and DML members are not looked at, a wrong type in them cannot refuse a page.
StatusOr<GetQueryResultsResponse> GetQueryResultsResponse::BuildFromHttpResponse(
    TarnwellHttpResponse&& http_response) {
  auto payload = ParseQueryPayload(http_response.payload);
  if (!payload) return std::move(payload).status();
  return ReadResponse(
      "GetQueryResults", KV_RESPONSE_ERROR_INFO(),
      [&]() -> StatusOr<GetQueryResultsResponse> {
        GetQueryResultsResponse result;
        auto& r = result.get_query_results;
        auto const& j = payload->document;
        r.kind = StringMember(j, "kind");
        r.etag = StringMember(j, "etag");
        r.page_token = StringMember(j, "pageToken");
        ReadCommon(*payload, r);
        // The rows are read out of the body: it moves, never copied.
        result.http_response = std::move(http_response);
        return result;
      });
}

std::string GetQueryResultsResponse::DebugString(absl::string_view name,
                                                 TracingOptions const& options,
                                                 int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .SubMessage("http_response", http_response)
      .SubMessage("get_query_results", get_query_results)
      .Build();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
