// The long-running operations service (korvel.longrunning.Operations) of a
// `FakeGrpcServer`: one store of operations that every fake service on the
// server starts its long-running methods in (each fake is given the same
// store), and GetOperation and CancelOperation over that store.
//
// An operation started with `Start` stays pending for a given number of
// GetOperation calls; the call that uses up the count answers it done, with
// its response (or error). CancelOperation records the name and ends a
// pending operation with the error CANCELLED "operation cancelled"; unknown
// names get NOT_FOUND. ListOperations answers the stored operations in
// order, paged by `page_size` with the next index as the page token.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_OPERATIONS_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_OPERATIONS_SERVICE_H_

#include "korvel/longrunning/operations.pb.h"
#include "korvel/rpc/status.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"

#include <google/protobuf/message.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

inline constexpr char kOperationsService[] = "/korvel.longrunning.Operations/";

class FakeOperationsService {
 public:
  // Installs the handlers on `server`; they keep the store alive.
  static std::shared_ptr<FakeOperationsService> Install(FakeGrpcServer& server);

  // Starts an operation named "operations/<n>" whose metadata is
  // `metadata` and whose result, after `polls` GetOperation calls, is
  // `response` (packed). With `polls` 0 it is done at once. Returns the
  // operation as the start call answers it.
  korvel::longrunning::Operation Start(
      google::protobuf::Message const& metadata,
      google::protobuf::Message const& response, int polls);
  // The same, ending with `error` instead of a response.
  korvel::longrunning::Operation StartFailing(
      google::protobuf::Message const& metadata, korvel::rpc::Status error,
      int polls);

  // Adds or replaces an operation that GetOperation answers as it is.
  void PutOperation(korvel::longrunning::Operation op);

  // How many GetOperation calls new operations stay pending for, when the
  // service that starts them does not say (default 2).
  void set_default_polls(int polls);
  int default_polls() const;

  // Names CancelOperation was called for, in order.
  std::vector<std::string> Cancelled() const;
  // Blocks until CancelOperation has been called `count` times; false only
  // when that does not happen within a minute.
  bool WaitForCancelled(std::size_t count) const;

 private:
  struct Entry {
    korvel::longrunning::Operation op;   // as answered while pending
    korvel::longrunning::Operation end;  // as answered once done
    int polls_left = 0;
  };

  korvel::longrunning::Operation Add(korvel::longrunning::Operation pending,
                                     korvel::longrunning::Operation end,
                                     int polls);
  FakeGrpcReply Get(std::string const& name);
  FakeGrpcReply List(std::string const& page_token, int page_size) const;
  FakeGrpcReply Cancel(std::string const& name);

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Entry> entries_;
  std::vector<std::string> cancelled_;
  int next_id_ = 1;
  int default_polls_ = 2;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_OPERATIONS_SERVICE_H_
