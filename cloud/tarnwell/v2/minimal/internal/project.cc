/*
 * Converts a project entry to and from JSON and prints it as debug text. The reader and the writer
 * spell the member names separately, so a name changed in one must change in the other.
 */
#include "cloud/tarnwell/v2/minimal/internal/project.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string Project::DebugString(absl::string_view name,
                                 TracingOptions const& options,
                                 int indent) const {
  DebugFormatter f(name, options, indent);
  f.Field("kind", kind).Field("id", id).Field("friendly_name", friendly_name);
  // This block is built by its own formatter, started at the outer indent, and then appended as
  // finished text.
  f.Append(DebugFormatter("project_reference", options, f.indent())
               .Field("project_id", project_reference.project_id)
               .Build());
  f.Field("numeric_id", numeric_id);
  return f.Build();
}

void to_json(nlohmann::json& j, Project const& p) {
  j = nlohmann::json{{"kind", p.kind},
                     {"id", p.id},
                     {"friendlyName", p.friendly_name},
                     {"projectReference",
                      {{"projectId", p.project_reference.project_id}}}};
  // Has to follow the assignment above, which replaces all of j and would drop a member set
  // earlier.
  JsonSetInt64String(j, "numericId", p.numeric_id);
}

void from_json(nlohmann::json const& j, Project& p) {
  JsonGetString(p.kind, j, "kind");
  JsonGetString(p.id, j, "id");
  JsonGetString(p.friendly_name, j, "friendlyName");
  p.numeric_id = JsonGetInt64(j, "numericId");
  auto const* ref = FindMember(j, "projectReference");
  // A missing or null reference is no error: project_id keeps the value p came with, empty for a
  // new Project.
  if (ref != nullptr && !ref->is_null()) {
    JsonGetString(p.project_reference.project_id, *ref, "projectId");
  }
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
