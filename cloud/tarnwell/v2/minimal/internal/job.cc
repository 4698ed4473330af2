#include "cloud/tarnwell/v2/minimal/internal/job.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string JobStatus::DebugString(absl::string_view name,
                                   TracingOptions const& options,
                                   int indent) const {
  DebugFormatter f(name, options, indent);
  DebugErrorProtoList(f, "errors", errors);
  return f.Field("state", state)
      .SubMessage("error_result", error_result)
      .Build();
}

void to_json(nlohmann::json& j, JobStatus const& s) {
  j = nlohmann::json{{"errorResult", s.error_result},
                     {"errors", ErrorProtoListToJson(s.errors)},
                     {"state", s.state}};
}

void from_json(nlohmann::json const& j, JobStatus& s) {
  JsonGetRecord(s.error_result, j, "errorResult");
  JsonGetVector(s.errors, j, "errors");
  JsonGetString(s.state, j, "state");
}

std::string JobConfiguration::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("job_type", job_type)
      .FieldBool("dry_run", dry_run)
      .Field("job_timeout", job_timeout)
      .FieldMap("labels", labels)
      .SubMessage("query_config", query)
      .Build();
}

void to_json(nlohmann::json& j, JobConfiguration const& c) {
  j = nlohmann::json{{"jobType", c.job_type},
                     {"query", c.query},
                     {"dryRun", c.dry_run},
                     {"labels", c.labels}};
  JsonSetInt64String(j, "jobTimeoutMs", c.job_timeout);
}

void from_json(nlohmann::json const& j, JobConfiguration& c) {
  JsonGetString(c.job_type, j, "jobType");
  JsonGetRecord(c.query, j, "query");
  JsonGetBool(c.dry_run, j, "dryRun");
  JsonGetMap(c.labels, j, "labels");
  JsonGetNonNegative(c.job_timeout, j, "jobTimeoutMs");
}

std::string Job::DebugString(absl::string_view name,
                             TracingOptions const& options, int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("etag", etag)
      .Field("kind", kind)
      .Field("self_link", self_link)
      .Field("id", id)
      .SubMessage("configuration", configuration)
      .SubMessage("reference", job_reference)
      .SubMessage("status", status)
      .SubMessage("statistics", statistics)
      .Build();
}

void to_json(nlohmann::json& j, Job const& job) {
  j = nlohmann::json{{"kind", job.kind},
                     {"etag", job.etag},
                     {"id", job.id},
                     {"selfLink", job.self_link},
                     {"user_email", job.user_email},
                     {"status", job.status},
                     {"jobReference", job.job_reference},
                     {"configuration", job.configuration},
                     {"statistics", job.statistics}};
}

void from_json(nlohmann::json const& j, Job& job) {
  JsonGetString(job.kind, j, "kind");
  JsonGetString(job.etag, j, "etag");
  JsonGetString(job.id, j, "id");
  JsonGetString(job.self_link, j, "selfLink");
  JsonGetString(job.user_email, j, "user_email");
  JsonGetRecord(job.status, j, "status");
  JsonGetRecord(job.job_reference, j, "jobReference");
  JsonGetRecord(job.configuration, j, "configuration");
  JsonGetRecord(job.statistics, j, "statistics");
}

std::string ListFormatJob::DebugString(absl::string_view name,
                                       TracingOptions const& options,
                                       int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("id", id)
      .Field("kind", kind)
      .Field("state", state)
      .SubMessage("configuration", configuration)
      .SubMessage("reference", job_reference)
      .SubMessage("status", status)
      .SubMessage("statistics", statistics)
      .SubMessage("error_result", error_result)
      .Build();
}

void to_json(nlohmann::json& j, ListFormatJob const& job) {
  j = nlohmann::json{{"id", job.id},
                     {"kind", job.kind},
                     {"user_email", job.user_email},
                     {"state", job.state},
                     {"principal_subject", job.principal_subject},
                     {"jobReference", job.job_reference},
                     {"configuration", job.configuration},
                     {"status", job.status},
                     {"statistics", job.statistics},
                     {"errorResult", job.error_result}};
}

void from_json(nlohmann::json const& j, ListFormatJob& job) {
  JsonGetString(job.id, j, "id");
  JsonGetString(job.kind, j, "kind");
  JsonGetString(job.user_email, j, "user_email");
  JsonGetString(job.state, j, "state");
  JsonGetString(job.principal_subject, j, "principal_subject");
  JsonGetRecord(job.job_reference, j, "jobReference");
  JsonGetRecord(job.configuration, j, "configuration");
  JsonGetRecord(job.status, j, "status");
  JsonGetRecord(job.statistics, j, "statistics");
  JsonGetRecord(job.error_result, j, "errorResult");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
