/*
 * Fills dataset records from service JSON and prints them as nested debug text. Each `from_json`
 * hands one key per field to the shared readers, which store straight into the record, so a wrong
 * type throws with the earlier fields already changed. Lists of access entries and tags come back
 * into this code through the element conversion in `JsonGetVector`. The debug methods chain calls
 * on one formatter and append separately built blocks for nested records that have no
 * `DebugString`. List entries can also be written back to JSON.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string Access::DebugString(absl::string_view name,
                                TracingOptions const& options,
                                int indent) const {
  DebugFormatter f(name, options, indent);
  f.Field("role", role)
      .Field("user_by_email", user_by_email)
      .Field("group_by_email", group_by_email)
      .Field("domain", domain)
      .Field("special_group", special_group)
      .Field("iam_member", iam_member)
      .SubMessage("view", view)
      .SubMessage("routine", routine);
  // `DatasetAccessEntry` has no `DebugString`, so its block is built by hand and appended as
  // finished text. The outer "dataset" is the entry and the inner one its reference. Passing
  // `options` and `f.indent()` keeps the block formatted like the rest.
  f.Append(DebugFormatter("dataset", options, f.indent())
               .SubMessage("dataset", dataset.dataset)
               .FieldVector("target_types", dataset.target_types)
               .Build());
  return f.Build();
}

// Does not check that exactly one grantee is given: an entry with only "role" and "domain" fills
// those two fields and leaves the others as they were.
void from_json(nlohmann::json const& j, Access& a) {
  JsonGetString(a.role, j, "role");
  JsonGetString(a.user_by_email, j, "userByEmail");
  JsonGetString(a.group_by_email, j, "groupByEmail");
  JsonGetString(a.domain, j, "domain");
  JsonGetString(a.special_group, j, "specialGroup");
  JsonGetString(a.iam_member, j, "iamMember");
  JsonGetRecord(a.view, j, "view");
  JsonGetRecord(a.routine, j, "routine");
  // Unpacked here because the entry type has no `from_json`. The key occurs at two levels, as in
  // {"dataset":{"dataset":{...},"targetTypes":["a"]}}: the outer one holds the entry, the inner
  // one the reference.
  auto const* entry = FindMember(j, "dataset");
  if (entry != nullptr && !entry->is_null()) {
    JsonGetRecord(a.dataset.dataset, *entry, "dataset");
    JsonGetVector(a.dataset.target_types, *entry, "targetTypes");
  }
}

// Reached through `get<ResourceTag>()` on a newly made tag, so a missing key leaves that half
// empty instead of failing the list.
void from_json(nlohmann::json const& j, ResourceTag& t) {
  JsonGetString(t.tag_key, j, "tagKey");
  JsonGetString(t.tag_value, j, "tagValue");
}

// The text follows the order of the calls, so moving a line changes the output.
std::string Dataset::DebugString(absl::string_view name,
                                 TracingOptions const& options,
                                 int indent) const {
  DebugFormatter f(name, options, indent);
  f.Field("kind", kind)
      .Field("etag", etag)
      .Field("id", id)
      .Field("self_link", self_link)
      .Field("friendly_name", friendly_name)
      .Field("description", description)
      .Field("type", type)
      .Field("location", location)
      .Field("default_collation", default_collation)
      .FieldBool("published", published)
      .FieldBool("is_case_insensitive", is_case_insensitive)
      .Field("default_table_expiration", default_table_expiration)
      .Field("default_partition_expiration", default_partition_expiration)
      .FieldTime("creation_time", creation_time)
      .FieldTime("last_modified_time", last_modified_time)
      .Field("max_time_travel", max_time_travel)
      .FieldMap("labels", labels);
  DebugRecords(f, "access", access);
  // `DebugRecords` needs elements with a `DebugString`, which tags lack, so each tag gets its own
  // block named "tags". An empty list adds nothing.
  for (auto const& t : tags) {
    f.Append(DebugFormatter("tags", options, f.indent())
                 .Field("tag_key", t.tag_key)
                 .Field("tag_value", t.tag_value)
                 .Build());
  }
  f.SubMessage("dataset_reference", dataset_reference);
  f.Append(DebugFormatter("linked_dataset_source", options, f.indent())
               .SubMessage("source_dataset", linked_dataset_source.source_dataset)
               .Build());
  f.SubMessage("default_rounding_mode", default_rounding_mode)
      .SubMessage("storage_billing_model", storage_billing_model);
  return f.Build();
}

// Updates `d` in place and is not all-or-nothing: {"kind":"k","published":"true"} stores the kind,
// then throws because the flag is text. Keys missing from `j` keep what `d` held before.
void from_json(nlohmann::json const& j, Dataset& d) {
  JsonGetString(d.kind, j, "kind");
  JsonGetString(d.etag, j, "etag");
  JsonGetString(d.id, j, "id");
  JsonGetString(d.self_link, j, "selfLink");
  JsonGetString(d.friendly_name, j, "friendlyName");
  JsonGetString(d.description, j, "description");
  JsonGetString(d.type, j, "type");
  JsonGetString(d.location, j, "location");
  JsonGetString(d.default_collation, j, "defaultCollation");
  JsonGetBool(d.published, j, "published");
  JsonGetBool(d.is_case_insensitive, j, "isCaseInsensitive");
  // Labels, access entries and tags are each replaced whole when present: an empty "labels" object
  // clears the map, while a missing one keeps it.
  JsonGetMap(d.labels, j, "labels");
  JsonGetVector(d.access, j, "access");
  JsonGetVector(d.tags, j, "tags");
  JsonGetRecord(d.dataset_reference, j, "datasetReference");
  // The reference sits one level down, under "sourceDataset", and is read straight into the nested
  // field.
  auto const* linked = FindMember(j, "linkedDatasetSource");
  if (linked != nullptr && !linked->is_null()) {
    JsonGetRecord(d.linked_dataset_source.source_dataset, *linked,
                  "sourceDataset");
  }
  // The JSON holds plain text although the field is a record, so the text goes directly into its
  // string member. Any name is accepted and kept as received; the billing model below works the
  // same way.
  JsonGetString(d.default_rounding_mode.value, j, "defaultRoundingMode");
  JsonGetString(d.storage_billing_model.storage_billing_model_value, j,
                "storageBillingModel");
  // These members may be numbers or decimal text: "3600000" becomes one hour. A missing or
  // negative value leaves the field alone, but an explicit null throws, unlike for the text fields
  // above.
  JsonGetNonNegative(d.default_table_expiration, j, "defaultTableExpirationMs");
  JsonGetNonNegative(d.default_partition_expiration, j,
                     "defaultPartitionExpirationMs");
  JsonGetNonNegative(d.creation_time, j, "creationTime");
  JsonGetNonNegative(d.last_modified_time, j, "lastModifiedTime");
  // The number counts hours, not milliseconds as in the expirations: "168" is seven days.
  JsonGetNonNegative(d.max_time_travel, j, "maxTimeTravelHours");
}

std::string ListFormatDataset::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("kind", kind)
      .Field("id", id)
      .Field("friendly_name", friendly_name)
      .Field("location", location)
      .Field("type", type)
      .SubMessage("dataset_reference", dataset_reference)
      .FieldMap("labels", labels)
      .Build();
}

// Replaces whatever `j` held. All seven keys are written even when their fields are empty, so a
// reader of the result sees "" or {} and not a missing key.
void to_json(nlohmann::json& j, ListFormatDataset const& d) {
  j = nlohmann::json{{"kind", d.kind},
                     {"id", d.id},
                     {"friendlyName", d.friendly_name},
                     {"location", d.location},
                     {"type", d.type},
                     {"datasetReference", d.dataset_reference},
                     {"labels", d.labels}};
}

// Reads the same seven keys that `to_json` writes; a new field needs its key in both, or it is
// lost when an entry is written and read again.
void from_json(nlohmann::json const& j, ListFormatDataset& d) {
  JsonGetString(d.kind, j, "kind");
  JsonGetString(d.id, j, "id");
  JsonGetString(d.friendly_name, j, "friendlyName");
  JsonGetString(d.location, j, "location");
  JsonGetString(d.type, j, "type");
  JsonGetRecord(d.dataset_reference, j, "datasetReference");
  JsonGetMap(d.labels, j, "labels");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
