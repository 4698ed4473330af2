#include "testing/fake_service/grpc/fake_projects_service.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace lro = ::korvel::longrunning;

std::shared_ptr<FakeProjectsService> FakeProjectsService::Install(
    FakeGrpcServer& server, std::vector<rm::Project> projects) {
  auto self = std::make_shared<FakeProjectsService>();
  self->projects_ = std::move(projects);
  std::string const p = kProjectsService;
  std::string const o = kOperationsService;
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
    std::lock_guard<std::mutex> lk(self->mu_);
    for (auto const& project : self->projects_) {
      if (project.name() == r.name()) return FakeGrpcReply::Response(project);
    }
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "no project named " + r.name());
  });
  server.SetHandler(o + "GetOperation", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<lro::GetOperationRequest>();
    std::lock_guard<std::mutex> lk(self->mu_);
    for (auto const& op : self->operations_) {
      if (op.name() == r.name()) return FakeGrpcReply::Response(op);
    }
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "no operation named " + r.name());
  });
  server.SetHandler(o + "CancelOperation", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<lro::CancelOperationRequest>();
    std::lock_guard<std::mutex> lk(self->mu_);
    self->cancelled_.push_back(r.name());
    for (auto& op : self->operations_) {
      if (op.name() != r.name()) continue;
      if (!op.done()) {
        op.set_done(true);
        op.mutable_error()->set_code(static_cast<int>(grpc::StatusCode::CANCELLED));
        op.mutable_error()->set_message("operation cancelled");
      }
      return FakeGrpcReply::Response(google::protobuf::Empty{});
    }
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "no operation named " + r.name());
  });
  return self;
}

void FakeProjectsService::PutOperation(lro::Operation op) {
  std::lock_guard<std::mutex> lk(mu_);
  for (auto& existing : operations_) {
    if (existing.name() == op.name()) {
      existing = std::move(op);
      return;
    }
  }
  operations_.push_back(std::move(op));
}

std::vector<std::string> FakeProjectsService::Cancelled() const {
  std::lock_guard<std::mutex> lk(mu_);
  return cancelled_;
}

FakeGrpcReply FakeProjectsService::List(std::string const& parent,
                                        std::string const& query, bool search,
                                        std::string const& page_token,
                                        int page_size) const {
  std::vector<rm::Project> matches;
  {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto const& project : projects_) {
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
    if (!digits || page_token.size() > 9) {
      return FakeGrpcReply::Error(grpc::StatusCode::INVALID_ARGUMENT,
                                  "invalid page token");
    }
    start = std::min<std::size_t>(std::stoul(page_token), matches.size());
  }
  auto const size = page_size > 0 ? static_cast<std::size_t>(page_size)
                                  : matches.size();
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
