/*
 * Checks that RequestKeptByStatement keeps a request whole apart from its query parameters. It
 * passes in a request filled with non-default values and compares the result with a copy whose
 * parameters were cleared.
 */
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// A request with every member set to something other than its default.
tw::PostQueryRequest EveryMemberSet() {
  tw::PostQueryRequest post;
  post.project_id = "p";
  post.json_keys_to_omit = {"dryRun"};
  tw::QueryRequest& r = post.query_request;
  r.query = "SELECT ?";
  r.kind = "k";
  r.parameter_mode = "POSITIONAL";
  r.location = "l";
  r.request_id = "id";
  r.query_results_format = "f";
  r.dry_run = r.preserve_nulls = r.use_query_cache = true;
  r.use_legacy_sql = r.create_session = true;
  r.max_results = 7;
  r.maximum_bytes_billed = 9;
  r.timeout = std::chrono::milliseconds(11);
  r.connection_properties.push_back({});
  r.connection_properties.back().key = "session_id";
  r.connection_properties.back().value = "s";
  r.labels = {{"a", "1"}};
  r.default_dataset.project_id = "dp";
  r.default_dataset.dataset_id = "dd";
  r.format_options.use_int64_timestamp = true;
  r.job_creation_mode.value = "JOB_CREATION_OPTIONAL";
  tw::QueryParameter parameter;
  parameter.parameter_type.type = "STRING";
  parameter.parameter_value.value = "a large value";
  // Two parameters go in, so an empty list in the kept request proves they were dropped.
  r.query_parameters = {parameter, parameter};
  return post;
}

TEST(RequestKeptByStatementTest, KeepsEveryMemberButTheParameters) {
  const tw::PostQueryRequest sent = EveryMemberSet();
  tw::PostQueryRequest expected = sent;
  expected.query_request.query_parameters.clear();
  const tw::PostQueryRequest kept = RequestKeptByStatement(sent);
  EXPECT_TRUE(kept.query_request.query_parameters.empty());
  // One comparison covers the printed members together: a member left uncopied would show its
  // default on one side and the value set above on the other. This works only while EveryMemberSet
  // gives each new member a non-default value.
  EXPECT_EQ(kept.DebugString("r"), expected.DebugString("r"));
  // Compared directly, so that this member does not depend on what the debug string prints.
  EXPECT_EQ(kept.json_keys_to_omit, sent.json_keys_to_omit);
  EXPECT_EQ(kept.query_request.connection_properties.size(), 1u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
