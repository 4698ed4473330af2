#include "cloud/tarnwell/v2/minimal/internal/dataset.h"

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/model_test_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/project.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using testing_helpers::J;
using testing_helpers::ReadInto;
using ::testing::EndsWith;
using ::testing::HasSubstr;

TEST(Dataset, Reader) {
  struct Case {
    char const* in;
    char const* error;  // ending of the error text, "" for none
    char const* debug_part;  // expected in the debug text
  } const cases[] = {
      {R"({"defaultTableExpirationMs":"3600000"})", "",
       R"(default_table_expiration { "1h" })"},
      {R"({"maxTimeTravelHours":"168"})", "", R"(max_time_travel { "168h" })"},
      {R"({"creationTime":"1700000000123"})", "",
       R"(creation_time { "2023-11-14T22:13:20.123Z" })"},
      {R"({"access":[{"role":"READER","specialGroup":"projectReaders"}]})", "",
       R"(access { role: "READER" user_by_email: "" group_by_email: "" domain: "" special_group: "projectReaders" iam_member: "" view { project_id: "" dataset_id: "" table_id: "" } routine { project_id: "" dataset_id: "" routine_id: "" } dataset { dataset { project_id: "" dataset_id: "" } } })"},
      {R"({"access":[{"dataset":{"dataset":{"datasetId":"x"},"targetTypes":["VIEWS"]}}]})", "",
       R"(dataset { dataset { project_id: "" dataset_id: "x" } target_types: "VIEWS" })"},
      {R"({"linkedDatasetSource":null})", "",
       R"(linked_dataset_source { source_dataset { project_id: "p0" dataset_id: "d0" } })"},
      {R"({"linkedDatasetSource":{"sourceDataset":{"datasetId":"d1"}}})", "",
       R"(source_dataset { project_id: "p0" dataset_id: "d1" })"},
      {R"({"tags":[{"tagKey":"k","tagValue":"v"}],"storageBillingModel":"LOGICAL"})", "",
       R"(tags { tag_key: "k" tag_value: "v" } dataset_reference { project_id: "" dataset_id: "" } linked_dataset_source { source_dataset { project_id: "p0" dataset_id: "d0" } } default_rounding_mode { value: "" } storage_billing_model { storage_billing_model_value: "LOGICAL" } })"},
      {R"({"access":{}})", "type must be array, but is object", ""},
      {R"({"tags":"x"})", "type must be array, but is string", ""},
      {R"({"access":[{"dataset":{"targetTypes":{}}}]})", "type must be array, but is object", ""},
      {R"({"labels":[]})", "type must be object, but is array", ""},
      {R"({"published":"yes"})", "type must be boolean, but is string", ""},
      {R"({"creationTime":null})", "type must be number, but is null", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    Dataset d;
    d.linked_dataset_source.source_dataset = {"d0", "p0"};
    EXPECT_THAT(ReadInto(d, c.in), EndsWith(c.error));
    if (*c.error == '\0') {
      EXPECT_THAT(d.DebugString("dataset"), HasSubstr(c.debug_part));
    }
  }
  Dataset d;
  ASSERT_EQ(ReadInto(d, R"({"defaultPartitionExpirationMs":-5,"id":"i"})"), "");
  EXPECT_EQ(d.default_partition_expiration, std::chrono::milliseconds(0));
  EXPECT_EQ(d.id, "i");
}

TEST(ListFormatDataset, ReadWriteDebug) {
  ListFormatDataset d;
  EXPECT_EQ(nlohmann::json(d), J(R"({"kind":"","id":"","friendlyName":"","location":"",
      "type":"","datasetReference":{"datasetId":"","projectId":""},"labels":{}})"));
  auto const in = J(R"({"kind":"k","id":"p:d","friendlyName":"f","location":"EU","type":"DEFAULT",
      "datasetReference":{"datasetId":"d","projectId":"p"},"labels":{"a":"b"}})");
  from_json(in, d);
  EXPECT_EQ(nlohmann::json(d), in);
  EXPECT_EQ(d.DebugString("datasets"),
            R"(datasets { kind: "k" id: "p:d" friendly_name: "f" location: "EU" type: "DEFAULT" dataset_reference { project_id: "p" dataset_id: "d" } labels { key: "a" value: "b" } })");
}

TEST(Project, ReadWriteDebug) {
  struct Case {
    char const* in;
    char const* error;
    char const* out;
  } const cases[] = {
      {R"({"id":"p"})", "",
       R"({"kind":"","id":"p","friendlyName":"","numericId":"-1","projectReference":{"projectId":"old"}})"},
      {R"({"numericId":"1234","projectReference":null})", "",
       R"({"kind":"","id":"","friendlyName":"","numericId":"1234","projectReference":{"projectId":"old"}})"},
      {R"({"numericId":1234,"projectReference":{}})", "",
       R"({"kind":"","id":"","friendlyName":"","numericId":"1234","projectReference":{"projectId":"old"}})"},
      {R"({"projectReference":{"projectId":"n"},"numericId":true})", "type must be number, but is boolean",
       R"({"kind":"","id":"","friendlyName":"","numericId":"0","projectReference":{"projectId":"old"}})"},
      {R"({"kind":1})", "type must be string, but is number",
       R"({"kind":"","id":"","friendlyName":"","numericId":"0","projectReference":{"projectId":"old"}})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    Project p;
    p.project_reference.project_id = "old";
    EXPECT_THAT(ReadInto(p, c.in), EndsWith(c.error));
    EXPECT_EQ(nlohmann::json(p), J(c.out));
  }
  Project const p{"k", "i", "f", 42, {"r"}};
  EXPECT_EQ(p.DebugString("project"),
            R"(project { kind: "k" id: "i" friendly_name: "f" project_reference { project_id: "r" } numeric_id: 42 })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
