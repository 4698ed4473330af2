// A job of the service, the entry of a job list page, and the status and
// configuration records they hold.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_H

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/job_configuration_query.h"
#include "cloud/tarnwell/v2/minimal/internal/job_statistics.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct JobStatus {
  ErrorProto error_result;
  std::vector<ErrorProto> errors;
  std::string state;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, JobStatus const& s);
void from_json(nlohmann::json const& j, JobStatus& s);

struct JobConfiguration {
  std::string job_type;
  bool dry_run = false;
  std::chrono::milliseconds job_timeout{0};
  std::map<std::string, std::string> labels;
  JobConfigurationQuery query;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, JobConfiguration const& c);
void from_json(nlohmann::json const& j, JobConfiguration& c);

// "user_email" is snake_case on the wire and never printed; a job
// resource's "principal_subject" is not read.
struct Job {
  std::string kind;
  std::string etag;
  std::string id;
  std::string self_link;
  std::string user_email;
  JobStatus status;
  JobReference job_reference;
  JobConfiguration configuration;
  JobStatistics statistics;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, Job const& job);
void from_json(nlohmann::json const& j, Job& job);

// "user_email" and "principal_subject" are snake_case on the wire and never
// printed.
struct ListFormatJob {
  std::string id;
  std::string kind;
  std::string user_email;
  std::string state;
  std::string principal_subject;
  JobReference job_reference;
  JobConfiguration configuration;
  JobStatus status;
  JobStatistics statistics;
  ErrorProto error_result;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ListFormatJob const& job);
void from_json(nlohmann::json const& j, ListFormatJob& job);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_H
