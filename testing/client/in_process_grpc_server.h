// An in-process gRPC server for the client library's tests.
//
// It is a `FakeGrpcServer` (plain port on 127.0.0.1, chosen by the system)
// with default handlers for the
// test service (korvel.testing.TestService: an echo, a method that fails
// with serialised status details, a slow method that notices cancellation,
// and a method that starts a long-running operation) together with the
// long-running operations service (korvel.longrunning.Operations). Echo
// answers with the request metadata and authority it saw, the initial
// metadata "x-echo-header: header-value" and the binary trailer
// "x-echo-bin" holding the bytes 0 and 255. Tests
// use it to drive real asynchronous calls, cancellation and operation
// polling without leaving the process.
#ifndef TW_TESTING_CLIENT_IN_PROCESS_GRPC_SERVER_H_
#define TW_TESTING_CLIENT_IN_PROCESS_GRPC_SERVER_H_

#include "testing/fake_service/grpc/fake_grpc_server.h"

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

class InProcessGrpcServer {
 public:
  // Starts a server; returns null when it cannot listen.
  static std::unique_ptr<InProcessGrpcServer> Start();

  ~InProcessGrpcServer();
  InProcessGrpcServer(InProcessGrpcServer const&) = delete;
  InProcessGrpcServer& operator=(InProcessGrpcServer const&) = delete;

  // "127.0.0.1:<port>".
  std::string const& address() const { return address_; }

  // An insecure channel to the server that ignores proxy settings of the
  // environment.
  std::shared_ptr<grpc::Channel> MakeChannel() const;

  // Names of the operations CancelOperation was called for, in order.
  std::vector<std::string> CancelledOperations() const;
  // Number of GetOperation calls served.
  int GetOperationCount() const;
  // Number of Slow calls that ended because the client cancelled them.
  int SlowCallsCancelled() const;
  // Blocks until `count` Slow calls have reached the server (started), or
  // until `count` of them have ended by the client's cancellation. False
  // only when that does not happen within a minute (the test has failed).
  bool WaitForSlowCallsStarted(int count) const;
  bool WaitForSlowCallsCancelled(int count) const;

  // The underlying server: its call records and reply queues.
  FakeGrpcServer& fake() { return *fake_; }

  // Stops serving; in-flight calls are cancelled. Called by the destructor.
  void Shutdown();

  struct State;

 private:
  InProcessGrpcServer() = default;

  std::shared_ptr<State> state_;
  std::unique_ptr<FakeGrpcServer> fake_;
  std::string address_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_CLIENT_IN_PROCESS_GRPC_SERVER_H_
