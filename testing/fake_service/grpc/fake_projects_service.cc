/*
 * Serves the Projects methods from one in-memory vector of projects guarded by mu_. Install fills
 * the vector and registers one handler per method on the server. Reads answer straight from the
 * stored projects, while writes go through Create or ChangeProject. Those two edit the vector
 * first and then hand a copy of the project to the operations store, whose operation becomes the
 * reply. A change is therefore visible to the next GetProject at once, whether or not anybody
 * polls the operation.
 */
#include "testing/fake_service/grpc/fake_projects_service.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace lro = ::korvel::longrunning;

std::shared_ptr<FakeProjectsService> FakeProjectsService::Install(
    FakeGrpcServer& server, std::vector<rm::Project> projects,
    std::shared_ptr<FakeOperationsService> operations) {
  auto self = std::make_shared<FakeProjectsService>();
  self->projects_ = std::move(projects);
  // The handlers use operations_ without a null check, so it has to be set before the first
  // SetHandler call below.
  self->operations_ = operations ? std::move(operations)
                                 : FakeOperationsService::Install(server);
  // The constant ends in a slash, so a handler's key is the full method path, such as
  // "/korvel.cloud.resourcemanager.v3.Projects/GetProject".
  std::string const p = kProjectsService;
  server.SetHandler(p + "ListProjects", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::ListProjectsRequest>();
    return self->List(r.parent(), {}, false, r.page_token(), r.page_size());
  });
  server.SetHandler(p + "SearchProjects", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::SearchProjectsRequest>();
    return self->List({}, r.query(), true, r.page_token(), r.page_size());
  });
  server.SetHandler(p + "GetProject", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::GetProjectRequest>();
    // The reply is built from a reference into projects_, so the lock has to cover the Response
    // call and not only the search.
    std::lock_guard<std::mutex> lk(self->mu_);
    for (auto const& project : self->projects_) {
      if (project.name() == r.name()) return FakeGrpcReply::Response(project);
    }
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "no project named " + r.name());
  });
  server.SetHandler(p + "CreateProject", [self](FakeGrpcCall const& call) {
    return self->Create(call.RequestAs<rm::CreateProjectRequest>().project());
  });
  server.SetHandler(p + "UpdateProject", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::UpdateProjectRequest>();
    // The lambda may capture the local r by reference because ChangeProject runs it before
    // returning and does not keep it.
    return self->ChangeProject(r.project().name(), rm::UpdateProjectMetadata{},
                               [&](rm::Project& project) {
                                 // Both fields are replaced whole by the request's values: an
                                 // empty display name clears the stored one, and labels the
                                 // request leaves out are dropped.
                                 project.set_display_name(
                                     r.project().display_name());
                                 *project.mutable_labels() =
                                     r.project().labels();
                               });
  });
  server.SetHandler(p + "MoveProject", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::MoveProjectRequest>();
    return self->ChangeProject(r.name(), rm::MoveProjectMetadata{},
                               [&](rm::Project& project) {
                                 // Only the parent changes. The name is the lookup key and stays,
                                 // so the project is still found by name but is listed under its
                                 // new parent.
                                 project.set_parent(r.destination_parent());
                               });
  });
  server.SetHandler(p + "DeleteProject", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::DeleteProjectRequest>();
    return self->ChangeProject(r.name(), rm::DeleteProjectMetadata{},
                               [](rm::Project& project) {
                                 // The project stays in the vector with a new state, so it is
                                 // still listed and UndeleteProject can find it again.
                                 project.set_state(rm::Project::DELETE_REQUESTED);
                               });
  });
  server.SetHandler(p + "UndeleteProject", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<rm::UndeleteProjectRequest>();
    return self->ChangeProject(r.name(), rm::UndeleteProjectMetadata{},
                               [](rm::Project& project) {
                                 project.set_state(rm::Project::ACTIVE);
                               });
  });
  return self;
}

// Takes the project by value because it completes the name and state before storing it. With
// project_id "demo" and no name, the name becomes "projects/demo".
FakeGrpcReply FakeProjectsService::Create(rm::Project project) {
  if (project.name().empty()) project.set_name("projects/" + project.project_id());
  project.set_state(rm::Project::ACTIVE);
  {
    // The duplicate check and the insertion share one lock, so two concurrent calls with the same
    // name cannot both add a project.
    std::lock_guard<std::mutex> lk(mu_);
    for (auto const& existing : projects_) {
      if (existing.name() == project.name()) {
        return FakeGrpcReply::Error(grpc::StatusCode::ALREADY_EXISTS,
                                    project.name() + " already exists");
      }
    }
    projects_.push_back(project);
  }
  rm::CreateProjectMetadata metadata;
  metadata.set_gettable(true);
  // mu_ is released by now, so the operations store never runs under this lock. The project was
  // copied into the vector, so the local one is still intact here.
  return FakeGrpcReply::Response(operations_->Start(
      metadata, project, operations_->default_polls()));
}

template <typename Change>
FakeGrpcReply FakeProjectsService::ChangeProject(
    std::string const& name, google::protobuf::Message const& metadata,
    Change change) {
  // A copy taken under the lock lets the operation be started after the lock is released, with the
  // project exactly as this change left it.
  rm::Project changed;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = std::find_if(projects_.begin(), projects_.end(),
                           [&](rm::Project const& p) { return p.name() == name; });
    if (it == projects_.end()) {
      return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                  "no project named " + name);
    }
    // Runs with mu_ held, and std::mutex is not recursive, so a change must not call anything that
    // locks mu_ again.
    change(*it);
    changed = *it;
  }
  return FakeGrpcReply::Response(
      operations_->Start(metadata, changed, operations_->default_polls()));
}

void FakeProjectsService::PutOperation(lro::Operation op) {
  operations_->PutOperation(std::move(op));
}

std::vector<std::string> FakeProjectsService::Cancelled() const {
  return operations_->Cancelled();
}

// Serves both listing methods: search selects the filter and the response type. Matches are copied
// under the lock and paged after it is released. A page token is an index into the filtered
// matches, so pages line up only while the filter and the projects stay the same.
FakeGrpcReply FakeProjectsService::List(std::string const& parent,
                                        std::string const& query, bool search,
                                        std::string const& page_token,
                                        int page_size) const {
  std::vector<rm::Project> matches;
  {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto const& project : projects_) {
      // The query is a case-sensitive substring match on either field, while the parent has to be
      // equal as a whole.
      bool const keep =
          search ? (query.empty() ||
                    project.project_id().find(query) != std::string::npos ||
                    project.display_name().find(query) != std::string::npos)
                 : (parent.empty() || project.parent() == parent);
      if (keep) matches.push_back(project);
    }
  }
  std::size_t start = 0;
  if (!page_token.empty()) {
    auto const digits = std::all_of(page_token.begin(), page_token.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    // At most nine digits means at most 999999999, which fits even a 32-bit unsigned long, so
    // std::stoul below cannot throw.
    if (!digits || page_token.size() > 9) {
      return FakeGrpcReply::Error(grpc::StatusCode::INVALID_ARGUMENT,
                                  "invalid page token");
    }
    // A token past the end is clamped, which gives an empty last page rather than an error.
    start = std::min<std::size_t>(std::stoul(page_token), matches.size());
  }
  // A zero or negative page size asks for everything from start on.
  auto const size = page_size > 0 ? static_cast<std::size_t>(page_size)
                                  : matches.size();
  // With 5 matches and a page size of 2, token "2" gives start 2 and end 4 and the next token "4".
  // That one gives the single match 4 and an empty token, which ends the paging.
  auto const end = std::min(matches.size(), start + size);
  std::string next = end < matches.size() ? std::to_string(end) : std::string();
  if (search) {
    rm::SearchProjectsResponse response;
    for (auto i = start; i != end; ++i) *response.add_projects() = matches[i];
    response.set_next_page_token(next);
    return FakeGrpcReply::Response(response);
  }
  rm::ListProjectsResponse response;
  for (auto i = start; i != end; ++i) *response.add_projects() = matches[i];
  response.set_next_page_token(next);
  return FakeGrpcReply::Response(response);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
