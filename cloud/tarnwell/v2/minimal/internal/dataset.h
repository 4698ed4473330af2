// A dataset as the get-dataset call returns it, and the shorter entry of a
// dataset list page, with the access entries, tags and linked source they
// hold.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_H

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Has neither a reader nor a `DebugString` of its own; the functions of `Dataset` handle it
// inline, so a field added here must be added there too.
struct LinkedDatasetSource {
  DatasetReference source_dataset;
};

// A dataset granted access, with the kinds of object it may reach.
struct DatasetAccessEntry {
  DatasetReference dataset;
  std::vector<std::string> target_types;
};

// No field records which form of grantee the JSON carried. Forms that were absent stay empty, so
// code using an entry has to look for the one that is filled, and cannot tell an absent member
// from an empty text.
struct Access {
  std::string role;
  std::string user_by_email;
  std::string group_by_email;
  std::string domain;
  std::string special_group;
  std::string iam_member;
  TableReference view;
  RoutineReference routine;
  DatasetAccessEntry dataset;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void from_json(nlohmann::json const& j, Access& a);

struct ResourceTag {
  std::string tag_key;
  std::string tag_value;
};
void from_json(nlohmann::json const& j, ResourceTag& t);

// Defaults double as the mark of an absent member: after a read into a fresh record, `published`
// is false both when the service said so and when it said nothing.
struct Dataset {
  std::string kind;
  std::string etag;
  std::string id;
  std::string self_link;
  std::string friendly_name;
  std::string description;
  std::string type;
  std::string location;
  std::string default_collation;
  bool published = false;
  bool is_case_insensitive = false;
  // Zero results from a missing member, a negative one and an actual 0 alike.
  std::chrono::milliseconds default_table_expiration{0};
  std::chrono::milliseconds default_partition_expiration{0};
  // Without a value from the service this is the clock's epoch, not the current time.
  std::chrono::system_clock::time_point creation_time;
  std::chrono::system_clock::time_point last_modified_time;
  std::chrono::hours max_time_travel{0};
  std::map<std::string, std::string> labels;
  std::vector<Access> access;
  std::vector<ResourceTag> tags;
  DatasetReference dataset_reference;
  LinkedDatasetSource linked_dataset_source;
  RoundingMode default_rounding_mode;
  StorageBillingModel storage_billing_model;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// Pass a fresh `Dataset` unless merging is wanted, and discard it if the read throws, since it may
// be half filled.
void from_json(nlohmann::json const& j, Dataset& d);

// Carries no times, access entries or tags; those are found only in `Dataset`.
struct ListFormatDataset {
  std::string kind;
  std::string id;
  std::string friendly_name;
  std::string location;
  std::string type;
  DatasetReference dataset_reference;
  std::map<std::string, std::string> labels;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// The JSON library finds this pair by argument-dependent lookup, so both must stay in the
// namespace of the type for `get<ListFormatDataset>()` and `JsonArrayOf` to compile.
void to_json(nlohmann::json& j, ListFormatDataset const& d);
void from_json(nlohmann::json const& j, ListFormatDataset& d);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_H
