#include "testing/client/in_process_grpc_server.h"

#include "korvel/longrunning/operations.grpc.pb.h"
#include "korvel/testing/test_service.grpc.pb.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace korvel {
namespace cloud {
namespace testing_util {

struct InProcessGrpcServer::State {
  struct PendingOperation {
    korvel::longrunning::Operation operation;
    int polls_left = 0;
    korvel::longrunning::Operation final_state;
  };

  mutable std::mutex mu;
  // Signalled when a Slow call starts or ends by cancellation.
  mutable std::condition_variable slow_cv;
  std::map<std::string, PendingOperation> operations;
  std::vector<std::string> cancelled;
  int next_operation = 0;
  int get_operation_count = 0;
  int slow_cancelled = 0;
  int slow_started = 0;
};

namespace {

using State = InProcessGrpcServer::State;

std::vector<std::string> SortedMetadata(grpc::ServerContext const& context) {
  std::vector<std::string> entries;
  for (auto const& kv : context.client_metadata()) {
    entries.push_back(std::string(kv.first.data(), kv.first.size()) + ": " +
                      std::string(kv.second.data(), kv.second.size()));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class TestServiceImpl final : public korvel::testing::TestService::Service {
 public:
  explicit TestServiceImpl(std::shared_ptr<State> state)
      : state_(std::move(state)) {}

  grpc::Status Echo(grpc::ServerContext* context,
                    korvel::testing::EchoRequest const* request,
                    korvel::testing::EchoResponse* response) override {
    response->set_message(request->message());
    auto authority = context->ExperimentalGetAuthority();
    response->set_authority(std::string(authority.data(), authority.size()));
    context->AddInitialMetadata("x-echo-header", "header-value");
    context->AddTrailingMetadata("x-echo-bin", std::string("\0\xff", 2));
    for (auto& entry : SortedMetadata(*context)) {
      response->add_metadata(std::move(entry));
    }
    return grpc::Status::OK;
  }

  grpc::Status Fail(grpc::ServerContext*,
                    korvel::testing::FailRequest const* request,
                    korvel::testing::EchoResponse*) override {
    auto const& status = request->status();
    std::string details = request->raw_error_details().empty()
                              ? status.SerializeAsString()
                              : request->raw_error_details();
    // A status code of 0 cannot be sent as a failure; the details still
    // travel and decide the outcome on the client.
    auto code = status.code() == 0 ? grpc::StatusCode::UNKNOWN
                                   : static_cast<grpc::StatusCode>(status.code());
    return grpc::Status(code, status.message(), std::move(details));
  }

  grpc::Status Slow(grpc::ServerContext* context,
                    korvel::testing::SlowRequest const* request,
                    korvel::testing::EchoResponse* response) override {
    auto const delay = std::chrono::seconds(request->delay().seconds()) +
                       std::chrono::nanoseconds(request->delay().nanos());
    auto const deadline = std::chrono::steady_clock::now() + delay;
    {
      std::lock_guard<std::mutex> lk(state_->mu);
      ++state_->slow_started;
    }
    state_->slow_cv.notify_all();
    while (std::chrono::steady_clock::now() < deadline) {
      if (context->IsCancelled()) {
        {
          std::lock_guard<std::mutex> lk(state_->mu);
          ++state_->slow_cancelled;
        }
        state_->slow_cv.notify_all();
        return grpc::Status(grpc::StatusCode::CANCELLED, "cancelled by client");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    response->set_message("slow");
    return grpc::Status::OK;
  }

  grpc::Status StartOperation(
      grpc::ServerContext*, korvel::testing::StartOperationRequest const* request,
      korvel::longrunning::Operation* response) override {
    State::PendingOperation pending;
    std::lock_guard<std::mutex> lk(state_->mu);
    auto name = "operations/op-" + std::to_string(++state_->next_operation);
    pending.operation.set_name(name);
    pending.polls_left = std::max(0, request->polls_before_done());
    pending.final_state.set_name(name);
    pending.final_state.set_done(true);
    if (request->has_error()) {
      *pending.final_state.mutable_error() = request->error();
    } else {
      korvel::testing::EchoResponse echo;
      echo.set_message(request->message());
      pending.final_state.mutable_response()->PackFrom(echo);
    }
    if (pending.polls_left == 0) pending.operation = pending.final_state;
    *response = pending.operation;
    state_->operations[name] = std::move(pending);
    return grpc::Status::OK;
  }

 private:
  std::shared_ptr<State> state_;
};

class OperationsImpl final : public korvel::longrunning::Operations::Service {
 public:
  explicit OperationsImpl(std::shared_ptr<State> state)
      : state_(std::move(state)) {}

  grpc::Status ListOperations(
      grpc::ServerContext*, korvel::longrunning::ListOperationsRequest const*,
      korvel::longrunning::ListOperationsResponse* response) override {
    std::lock_guard<std::mutex> lk(state_->mu);
    for (auto const& kv : state_->operations) {
      *response->add_operations() = kv.second.operation;
    }
    return grpc::Status::OK;
  }

  grpc::Status GetOperation(
      grpc::ServerContext*, korvel::longrunning::GetOperationRequest const* request,
      korvel::longrunning::Operation* response) override {
    std::lock_guard<std::mutex> lk(state_->mu);
    ++state_->get_operation_count;
    auto it = state_->operations.find(request->name());
    if (it == state_->operations.end()) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND,
                          "no operation named " + request->name());
    }
    auto& pending = it->second;
    if (!pending.operation.done() && --pending.polls_left <= 0) {
      pending.operation = pending.final_state;
    }
    *response = pending.operation;
    return grpc::Status::OK;
  }

  grpc::Status CancelOperation(
      grpc::ServerContext*,
      korvel::longrunning::CancelOperationRequest const* request,
      google::protobuf::Empty*) override {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->cancelled.push_back(request->name());
    auto it = state_->operations.find(request->name());
    if (it == state_->operations.end()) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND,
                          "no operation named " + request->name());
    }
    auto& op = it->second.operation;
    if (!op.done()) {
      op.set_done(true);
      op.mutable_error()->set_code(static_cast<int>(grpc::StatusCode::CANCELLED));
      op.mutable_error()->set_message("operation cancelled");
    }
    return grpc::Status::OK;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<InProcessGrpcServer> InProcessGrpcServer::Start() {
  std::unique_ptr<InProcessGrpcServer> server(new InProcessGrpcServer);
  server->state_ = std::make_shared<State>();
  server->services_.push_back(std::make_unique<TestServiceImpl>(server->state_));
  server->services_.push_back(std::make_unique<OperationsImpl>(server->state_));

  grpc::ServerBuilder builder;
  int port = 0;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(),
                           &port);
  for (auto& service : server->services_) builder.RegisterService(service.get());
  server->server_ = builder.BuildAndStart();
  if (!server->server_ || port == 0) return nullptr;
  server->address_ = "127.0.0.1:" + std::to_string(port);
  return server;
}

InProcessGrpcServer::~InProcessGrpcServer() { Shutdown(); }

std::shared_ptr<grpc::Channel> InProcessGrpcServer::MakeChannel() const {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  return grpc::CreateCustomChannel(address_, grpc::InsecureChannelCredentials(),
                                   args);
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
  std::lock_guard<std::mutex> lk(state_->mu);
  return state_->slow_cancelled;
}

bool InProcessGrpcServer::WaitForSlowCallsStarted(int count) const {
  std::unique_lock<std::mutex> lk(state_->mu);
  return state_->slow_cv.wait_for(lk, std::chrono::minutes(1), [&] {
    return state_->slow_started >= count;
  });
}

bool InProcessGrpcServer::WaitForSlowCallsCancelled(int count) const {
  std::unique_lock<std::mutex> lk(state_->mu);
  return state_->slow_cv.wait_for(lk, std::chrono::minutes(1), [&] {
    return state_->slow_cancelled >= count;
  });
}

void InProcessGrpcServer::Shutdown() {
  if (!server_) return;
  server_->Shutdown(std::chrono::system_clock::now() +
                    std::chrono::milliseconds(100));
  server_->Wait();
  server_.reset();
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
