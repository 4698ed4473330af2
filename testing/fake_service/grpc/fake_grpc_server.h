// A scriptable gRPC server for tests, on 127.0.0.1 with a plain and a TLS
// port (both chosen by the system).
//
// Every method is served generically: a call takes the next reply queued
// for its method, else the method's default handler, else UNIMPLEMENTED.
// A reply is a response (one or several, for a server stream), a status
// (with serialised `korvel.rpc.Status` details, with arbitrary detail
// bytes, or none), optionally after a delay, or a hang that ends only when
// the client cancels. Each call is recorded (method, metadata, authority,
// peer, request bytes, port kind, cancellation) so tests can check what was
// sent; the `WaitFor*` functions block until the server has seen an event.
//
// The TLS port presents a certificate of the default test CA whose names
// hold "localhost", 127.0.0.1 and the default hosts of the gRPC services,
// so calls that override their authority pass gRPC's host check. Clients
// accept keepalive pings without data.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_GRPC_SERVER_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_GRPC_SERVER_H_

#include "korvel/rpc/status.pb.h"

#include <google/protobuf/message.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

// One call as the server saw it.
struct FakeGrpcCall {
  std::string method;  // "/package.Service/Method"
  std::multimap<std::string, std::string> metadata;
  std::string authority;
  std::string peer;
  std::string request;  // the serialised request message
  bool tls = false;     // arrived on the TLS port
  bool cancelled = false;

  // The request parsed as `M`; a default `M` when it does not parse.
  template <typename M>
  M RequestAs() const {
    M m;
    m.ParseFromString(request);
    return m;
  }
  // The first value of a metadata key, or "" when absent.
  std::string Header(std::string const& key) const;
  bool HasHeader(std::string const& key) const;
};

// What the server answers to one call.
struct FakeGrpcReply {
  std::vector<std::string> responses;  // serialised; sent before `status`
  // Further responses made one at a time after `responses`, each when the
  // one before it has been written, so that a long stream is never held
  // whole: sets its argument to the next serialised response and returns
  // true, or returns false when there are no more (it may then set the
  // status the call ends with).
  std::function<bool(std::string&, grpc::Status&)> more;
  grpc::Status status;
  std::chrono::milliseconds delay{0};
  bool hang = false;
  std::multimap<std::string, std::string> initial_metadata;
  std::multimap<std::string, std::string> trailing_metadata;

  static FakeGrpcReply Response(google::protobuf::Message const& m);
  static FakeGrpcReply Responses(
      std::vector<google::protobuf::Message const*> const& ms);
  // A failure without details.
  static FakeGrpcReply Error(grpc::StatusCode code, std::string message);
  // A failure whose code and message are the details' own, with the
  // details serialised into the call's error details.
  static FakeGrpcReply ErrorWithDetails(korvel::rpc::Status const& details);
  // A failure with arbitrary bytes as its error details.
  static FakeGrpcReply ErrorWithRawDetails(grpc::StatusCode code,
                                           std::string message,
                                           std::string raw_details);
  // No answer until the client cancels (or the server shuts down).
  static FakeGrpcReply Hang();

  // The responses, then no status until the client cancels.
  FakeGrpcReply ThenHang() &&;
  FakeGrpcReply After(std::chrono::milliseconds d) &&;
};

using FakeGrpcHandler = std::function<FakeGrpcReply(FakeGrpcCall const&)>;

// The DNS names a TLS certificate of the fake needs: "localhost" and the
// default hosts of the gRPC services.
std::vector<std::string> FakeGrpcServerNames();

class FakeGrpcServer {
 public:
  struct Config {
    // PEM texts of the TLS port's key and certificate; empty: a
    // certificate of `TestPki::Default()`'s CA made for this server.
    std::string key_pem;
    std::string certificate_pem;
    // Addresses to listen on; "127.0.0.1:0" picks a free port.
    std::string plain_address = "127.0.0.1:0";
    std::string tls_address = "127.0.0.1:0";
  };

  // Returns null when the server cannot listen.
  static std::unique_ptr<FakeGrpcServer> Start();
  static std::unique_ptr<FakeGrpcServer> Start(Config config);

  ~FakeGrpcServer();
  FakeGrpcServer(FakeGrpcServer const&) = delete;
  FakeGrpcServer& operator=(FakeGrpcServer const&) = delete;

  // "127.0.0.1:<port>" of each port.
  std::string const& plain_address() const { return plain_address_; }
  std::string const& tls_address() const { return tls_address_; }
  int plain_port() const { return plain_port_; }
  int tls_port() const { return tls_port_; }
  // The PEM of the CA that signed the TLS port's certificate (empty when
  // the caller supplied the certificate).
  std::string const& ca_pem() const { return ca_pem_; }
  std::string const& ca_path() const { return ca_path_; }

  // Channels that ignore proxy settings of the environment.
  std::shared_ptr<grpc::Channel> MakePlainChannel() const;
  std::shared_ptr<grpc::Channel> MakeTlsChannel() const;

  // The next call of `method` gets `reply` (replies queue up in order).
  void Queue(std::string const& method, FakeGrpcReply reply);
  // Calls of `method` with nothing queued go to `handler`. The handler runs
  // on a server thread and must be thread-safe.
  void SetHandler(std::string const& method, FakeGrpcHandler handler);

  std::vector<FakeGrpcCall> Calls() const;
  std::vector<FakeGrpcCall> Calls(std::string const& method) const;
  // Forgets the calls recorded so far.
  void ClearCalls();

  // Blocks until `count` calls of `method` have arrived, or have been
  // cancelled by their client. False only when that does not happen within
  // a minute (the test has failed by then).
  bool WaitForCalls(std::string const& method, std::size_t count) const;
  bool WaitForCancelled(std::string const& method, std::size_t count) const;

  // Stops serving; pending calls are cancelled. Called by the destructor.
  void Shutdown();

  struct State;

 private:
  FakeGrpcServer() = default;

  std::shared_ptr<State> state_;
  std::vector<std::unique_ptr<grpc::CallbackGenericService>> services_;
  std::unique_ptr<grpc::Server> server_;
  std::string plain_address_;
  std::string tls_address_;
  int plain_port_ = 0;
  int tls_port_ = 0;
  std::string ca_pem_;
  std::string ca_path_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_GRPC_SERVER_H_
