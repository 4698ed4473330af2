/*
 * Runs a fake test service and a fake long-running operations service on one FakeGrpcServer. Start
 * registers a handler for each method path; a handler builds the reply and, for operations, reads
 * or changes the shared State under its mutex. StartOperation stores an operation next to its
 * final form, GetOperation counts down to that form and CancelOperation can end it early. Tests
 * then read what happened: operation data from State, slow-call data from the fake server's own
 * record of calls.
 */
#include "testing/client/in_process_grpc_server.h"

#include "korvel/longrunning/operations.grpc.pb.h"
#include "korvel/testing/test_service.grpc.pb.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace {
// Both prefixes end in a slash, so that appending a method name gives the full gRPC path, as in
// "/korvel.testing.TestService/Echo".
constexpr char kTestService[] = "/korvel.testing.TestService/";
constexpr char kOperations[] = "/korvel.longrunning.Operations/";
}  // namespace

struct InProcessGrpcServer::State {
  struct PendingOperation {
    korvel::longrunning::Operation operation;
    int polls_left = 0;
    korvel::longrunning::Operation final_state;
  };

  mutable std::mutex mu;
  std::map<std::string, PendingOperation> operations;
  std::vector<std::string> cancelled;
  int next_operation = 0;
  int get_operation_count = 0;
};

namespace {

using State = InProcessGrpcServer::State;

FakeGrpcReply Echo(FakeGrpcCall const& call) {
  auto request = call.RequestAs<korvel::testing::EchoRequest>();
  korvel::testing::EchoResponse response;
  response.set_message(request.message());
  response.set_authority(call.authority);
  std::vector<std::string> entries;
  for (auto const& kv : call.metadata) entries.push_back(kv.first + ": " + kv.second);
  // Sorted, so that tests can compare the entries without depending on the order of the call's
  // metadata.
  std::sort(entries.begin(), entries.end());
  for (auto& e : entries) response.add_metadata(std::move(e));
  auto reply = FakeGrpcReply::Response(response);
  reply.initial_metadata.emplace("x-echo-header", "header-value");
  // gRPC allows arbitrary bytes only under a key that ends in "-bin". The length is given because
  // the value starts with a zero byte, at which a plain C string would end.
  reply.trailing_metadata.emplace("x-echo-bin", std::string("\0\xff", 2));
  return reply;
}

FakeGrpcReply Fail(FakeGrpcCall const& call) {
  auto request = call.RequestAs<korvel::testing::FailRequest>();
  if (request.raw_error_details().empty()) {
    return FakeGrpcReply::ErrorWithDetails(request.status());
  }
  auto const& status = request.status();
  // Code 0 means OK in gRPC, so a status without a code is sent as UNKNOWN to keep the call a
  // failure.
  auto code = status.code() == 0 ? grpc::StatusCode::UNKNOWN
                                 : static_cast<grpc::StatusCode>(status.code());
  return FakeGrpcReply::ErrorWithRawDetails(code, status.message(),
                                            request.raw_error_details());
}

FakeGrpcReply Slow(FakeGrpcCall const& call) {
  auto request = call.RequestAs<korvel::testing::SlowRequest>();
  // The sum keeps nanoseconds and is cut to whole milliseconds only at the end: 1 s and 1500000 ns
  // give 1001 ms.
  auto const delay = std::chrono::seconds(request.delay().seconds()) +
                     std::chrono::nanoseconds(request.delay().nanos());
  korvel::testing::EchoResponse response;
  response.set_message("slow");
  // The fake answers CANCELLED as soon as the client cancels.
  return FakeGrpcReply::Response(response).After(
      std::chrono::duration_cast<std::chrono::milliseconds>(delay));
}

FakeGrpcReply StartOperation(State& state, FakeGrpcCall const& call) {
  auto request = call.RequestAs<korvel::testing::StartOperationRequest>();
  State::PendingOperation pending;
  std::lock_guard<std::mutex> lk(state.mu);
  auto name = "operations/op-" + std::to_string(++state.next_operation);
  pending.operation.set_name(name);
  pending.polls_left = std::max(0, request.polls_before_done());
  pending.final_state.set_name(name);
  pending.final_state.set_done(true);
  if (request.has_error()) {
    *pending.final_state.mutable_error() = request.error();
  } else {
    korvel::testing::EchoResponse echo;
    echo.set_message(request.message());
    pending.final_state.mutable_response()->PackFrom(echo);
  }
  // With 0 polls asked for, or a negative number raised to 0, the first reply already is the
  // finished operation.
  if (pending.polls_left == 0) pending.operation = pending.final_state;
  // The reply is built before pending is moved into the map, as the move may leave it empty.
  auto reply = FakeGrpcReply::Response(pending.operation);
  state.operations[name] = std::move(pending);
  return reply;
}

FakeGrpcReply ListOperations(State& state, FakeGrpcCall const&) {
  korvel::longrunning::ListOperationsResponse response;
  std::lock_guard<std::mutex> lk(state.mu);
  // Listing does not count as a poll. The map sorts names as text, so op-10 comes before op-2.
  for (auto const& kv : state.operations) {
    *response.add_operations() = kv.second.operation;
  }
  return FakeGrpcReply::Response(response);
}

FakeGrpcReply GetOperation(State& state, FakeGrpcCall const& call) {
  auto request = call.RequestAs<korvel::longrunning::GetOperationRequest>();
  std::lock_guard<std::mutex> lk(state.mu);
  ++state.get_operation_count;
  auto it = state.operations.find(request.name());
  if (it == state.operations.end()) {
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "no operation named " + request.name());
  }
  auto& pending = it->second;
  // The last poll itself returns the result: with polls_left at 2, the first call leaves 1 and
  // returns the operation pending, the second reaches 0 and returns the final state. A done
  // operation, cancelled or not, skips the countdown, so final_state can't overwrite a
  // cancellation.
  if (!pending.operation.done() && --pending.polls_left <= 0) {
    pending.operation = pending.final_state;
  }
  return FakeGrpcReply::Response(pending.operation);
}

FakeGrpcReply CancelOperation(State& state, FakeGrpcCall const& call) {
  auto request = call.RequestAs<korvel::longrunning::CancelOperationRequest>();
  std::lock_guard<std::mutex> lk(state.mu);
  // Recorded before the lookup, so CancelledOperations() also shows cancels of unknown names, and
  // repeated ones.
  state.cancelled.push_back(request.name());
  auto it = state.operations.find(request.name());
  if (it == state.operations.end()) {
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "no operation named " + request.name());
  }
  auto& op = it->second.operation;
  // An operation that is already done keeps its result, and the cancel is still answered with OK.
  if (!op.done()) {
    op.set_done(true);
    op.mutable_error()->set_code(static_cast<int>(grpc::StatusCode::CANCELLED));
    op.mutable_error()->set_message("operation cancelled");
  }
  return FakeGrpcReply::Response(google::protobuf::Empty{});
}

}  // namespace

std::unique_ptr<InProcessGrpcServer> InProcessGrpcServer::Start() {
  std::unique_ptr<InProcessGrpcServer> server(new InProcessGrpcServer);
  server->fake_ = FakeGrpcServer::Start();
  // On this path the destructor runs with fake_ null, which is why Shutdown checks it.
  if (!server->fake_) return nullptr;
  // The operation handlers share ownership of State, so it lives as long as any of them, even past
  // this object.
  auto state = std::make_shared<State>();
  server->state_ = state;
  auto& fake = *server->fake_;
  std::string const t = kTestService;
  std::string const o = kOperations;
  fake.SetHandler(t + "Echo", Echo);
  fake.SetHandler(t + "Fail", Fail);
  fake.SetHandler(t + "Slow", Slow);
  fake.SetHandler(t + "StartOperation", [state](FakeGrpcCall const& call) {
    return StartOperation(*state, call);
  });
  fake.SetHandler(o + "ListOperations", [state](FakeGrpcCall const& call) {
    return ListOperations(*state, call);
  });
  fake.SetHandler(o + "GetOperation", [state](FakeGrpcCall const& call) {
    return GetOperation(*state, call);
  });
  fake.SetHandler(o + "CancelOperation", [state](FakeGrpcCall const& call) {
    return CancelOperation(*state, call);
  });
  server->address_ = fake.plain_address();
  return server;
}

InProcessGrpcServer::~InProcessGrpcServer() { Shutdown(); }

std::shared_ptr<grpc::Channel> InProcessGrpcServer::MakeChannel() const {
  return fake_->MakePlainChannel();
}

std::vector<std::string> InProcessGrpcServer::CancelledOperations() const {
  std::lock_guard<std::mutex> lk(state_->mu);
  return state_->cancelled;
}

int InProcessGrpcServer::GetOperationCount() const {
  std::lock_guard<std::mutex> lk(state_->mu);
  return state_->get_operation_count;
}

int InProcessGrpcServer::SlowCallsCancelled() const {
  int n = 0;
  for (auto const& c : fake_->Calls(std::string(kTestService) + "Slow")) {
    n += c.cancelled ? 1 : 0;
  }
  return n;
}

bool InProcessGrpcServer::WaitForSlowCallsStarted(int count) const {
  // count must not be negative, as the cast would turn -1 into the largest size_t.
  return fake_->WaitForCalls(std::string(kTestService) + "Slow",
                             static_cast<std::size_t>(count));
}

bool InProcessGrpcServer::WaitForSlowCallsCancelled(int count) const {
  return fake_->WaitForCancelled(std::string(kTestService) + "Slow",
                                 static_cast<std::size_t>(count));
}

void InProcessGrpcServer::Shutdown() {
  if (fake_) fake_->Shutdown();
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
