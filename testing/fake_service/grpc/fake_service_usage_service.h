// Default handlers of the Service Usage service for a `FakeGrpcServer`,
// serving a fixed set of services (each named
// "projects/<project>/services/<service>", with its parent
// "projects/<project>") and a store of long-running operations.
//
// GetService finds a service by name (NOT_FOUND otherwise); ListServices
// answers the services of the request's parent and BatchGetServices those
// of the request's names under its parent. ListOperations answers the
// stored operations. The two lists page by `page_size` with the next index
// as the page token. On the Operations service it also serves
// GetOperation and CancelOperation over its own store (replacing those of
// another fake installed earlier on the same server), as the Projects fake
// does.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_SERVICE_USAGE_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_SERVICE_USAGE_SERVICE_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvel/api/serviceusage/v1/service_usage.pb.h"
#include "korvel/longrunning/operations.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"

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

  // Installs the handlers on `server`; they keep this object alive.
  static std::shared_ptr<FakeServiceUsageService> Install(
      FakeGrpcServer& server,
      std::vector<korvel::api::serviceusage::v1::Service> services);

  // Adds or replaces an operation that ListOperations and GetOperation
  // answer.
  void PutOperation(korvel::longrunning::Operation op);

 private:
  FakeGrpcReply GetService(std::string const& name) const;
  FakeGrpcReply ListServices(std::string const& parent,
                             std::string const& page_token,
                             int page_size) const;
  FakeGrpcReply BatchGetServices(
      korvel::api::serviceusage::v1::BatchGetServicesRequest const& r) const;
  FakeGrpcReply ListOperations(std::string const& page_token,
                               int page_size) const;
  FakeGrpcReply GetOperation(std::string const& name) const;
  FakeGrpcReply CancelOperation(std::string const& name);

  mutable std::mutex mu_;
  std::vector<korvel::api::serviceusage::v1::Service> services_;
  std::vector<korvel::longrunning::Operation> operations_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_SERVICE_USAGE_SERVICE_H_
