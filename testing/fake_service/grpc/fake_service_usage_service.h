// Default handlers of the Service Usage service for a `FakeGrpcServer`,
// serving a fixed set of services (each named
// "projects/<project>/services/<service>", with its parent
// "projects/<project>") and its long-running methods.
//
// GetService finds a service by name (NOT_FOUND otherwise); ListServices
// answers the services of the request's parent, paged by `page_size` with
// the next index as the page token; BatchGetServices those of the
// request's names under its parent. The long-running methods change the stored
// services at once and start an operation (metadata `OperationMetadata`
// naming the services) in the server's operations store, which answers the
// response once polled the store's default number of times: EnableService
// and DisableService set the named service's state (NOT_FOUND for an
// unknown one); BatchEnableServices enables each listed id under the
// parent and reports unknown ids as failures. GetOperation, CancelOperation
// and ListOperations are the store's (`FakeOperationsService`).
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_SERVICE_USAGE_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_SERVICE_USAGE_SERVICE_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvel/api/serviceusage/v1/service_usage.pb.h"
#include "korvel/longrunning/operations.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_operations_service.h"

namespace korvel {
namespace cloud {
namespace testing_util {

inline constexpr char kServiceUsageService[] =
    "/korvel.api.serviceusage.v1.ServiceUsage/";

class FakeServiceUsageService {
 public:
  // The service entry of `service_name` in `project_id`.
  static korvel::api::serviceusage::v1::Service MakeService(
      std::string const& project_id, std::string const& service_name,
      korvel::api::serviceusage::v1::Service::State state);

  // Installs the handlers on `server`; they keep this object alive. The
  // operations go to `operations` (shared with the server's other fakes);
  // without one a store is installed for this fake.
  static std::shared_ptr<FakeServiceUsageService> Install(
      FakeGrpcServer& server,
      std::vector<korvel::api::serviceusage::v1::Service> services,
      std::shared_ptr<FakeOperationsService> operations = nullptr);

  FakeOperationsService& operations() const { return *operations_; }
  // Shorthand for the operations store's.
  void PutOperation(korvel::longrunning::Operation op);

 private:
  FakeGrpcReply GetService(std::string const& name) const;
  FakeGrpcReply ListServices(std::string const& parent,
                             std::string const& page_token,
                             int page_size) const;
  FakeGrpcReply BatchGetServices(
      korvel::api::serviceusage::v1::BatchGetServicesRequest const& r) const;
  FakeGrpcReply SetState(std::string const& name,
                         korvel::api::serviceusage::v1::Service::State state,
                         bool enable);
  FakeGrpcReply BatchEnable(
      korvel::api::serviceusage::v1::BatchEnableServicesRequest const& r);

  mutable std::mutex mu_;
  std::vector<korvel::api::serviceusage::v1::Service> services_;
  std::shared_ptr<FakeOperationsService> operations_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_SERVICE_USAGE_SERVICE_H_
