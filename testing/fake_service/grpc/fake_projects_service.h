// Default handlers of the Projects and Operations services for a
// `FakeGrpcServer`, serving a fixed set of projects and a store of
// long-running operations.
//
// ListProjects answers the projects whose parent equals the request's
// parent (every project for an empty parent), SearchProjects those whose
// project id or display name contains the query (every project for an
// empty query); both page by `page_size` with the next index as the page
// token. GetProject finds a project by name. GetOperation answers a stored
// operation, CancelOperation records the name and marks a pending stored
// operation done with CANCELLED; unknown names give NOT_FOUND.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_PROJECTS_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_PROJECTS_SERVICE_H_

#include "korvel/cloud/resourcemanager/v3/projects.pb.h"
#include "korvel/longrunning/operations.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_operations_service.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

inline constexpr char kProjectsService[] = "/korvel.cloud.resourcemanager.v3.Projects/";

class FakeProjectsService {
 public:
  // Installs the handlers on `server`; they keep this object alive. The
  // operations go to `operations` (shared with the server's other fakes);
  // without one a store is installed for this fake.
  static std::shared_ptr<FakeProjectsService> Install(
      FakeGrpcServer& server,
      std::vector<korvel::cloud::resourcemanager::v3::Project> projects,
      std::shared_ptr<FakeOperationsService> operations = nullptr);

  FakeOperationsService& operations() const { return *operations_; }
  // Shorthands for the operations store's.
  void PutOperation(korvel::longrunning::Operation op);
  std::vector<std::string> Cancelled() const;

 private:
  // Applies `change` to the project named `name` and starts an operation
  // whose metadata is `metadata` and response the changed project.
  template <typename Change>
  FakeGrpcReply ChangeProject(std::string const& name,
                              google::protobuf::Message const& metadata,
                              Change change);
  FakeGrpcReply Create(korvel::cloud::resourcemanager::v3::Project project);

  FakeGrpcReply List(std::string const& parent, std::string const& query,
                     bool search, std::string const& page_token,
                     int page_size) const;

  mutable std::mutex mu_;
  std::vector<korvel::cloud::resourcemanager::v3::Project> projects_;
  std::shared_ptr<FakeOperationsService> operations_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_PROJECTS_SERVICE_H_
