#include "testing/fake_service/grpc/fake_operations_service.h"

#include <google/protobuf/empty.pb.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace lro = ::korvel::longrunning;

std::shared_ptr<FakeOperationsService> FakeOperationsService::Install(
    FakeGrpcServer& server) {
  auto self = std::make_shared<FakeOperationsService>();
  std::string const o = kOperationsService;
  server.SetHandler(o + "GetOperation", [self](FakeGrpcCall const& call) {
    return self->Get(call.RequestAs<lro::GetOperationRequest>().name());
  });
  server.SetHandler(o + "CancelOperation", [self](FakeGrpcCall const& call) {
    return self->Cancel(call.RequestAs<lro::CancelOperationRequest>().name());
  });
  server.SetHandler(o + "ListOperations", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<lro::ListOperationsRequest>();
    return self->List(r.page_token(), r.page_size());
  });
  return self;
}

lro::Operation FakeOperationsService::Start(
    google::protobuf::Message const& metadata,
    google::protobuf::Message const& response, int polls) {
  lro::Operation pending;
  pending.mutable_metadata()->PackFrom(metadata);
  auto end = pending;
  end.set_done(true);
  end.mutable_response()->PackFrom(response);
  return Add(std::move(pending), std::move(end), polls);
}

lro::Operation FakeOperationsService::StartFailing(
    google::protobuf::Message const& metadata, korvel::rpc::Status error,
    int polls) {
  lro::Operation pending;
  pending.mutable_metadata()->PackFrom(metadata);
  auto end = pending;
  end.set_done(true);
  *end.mutable_error() = std::move(error);
  return Add(std::move(pending), std::move(end), polls);
}

lro::Operation FakeOperationsService::Add(lro::Operation pending,
                                          lro::Operation end, int polls) {
  std::lock_guard<std::mutex> lk(mu_);
  auto const name = "operations/" + std::to_string(next_id_++);
  pending.set_name(name);
  end.set_name(name);
  Entry e{std::move(pending), std::move(end), polls};
  if (polls <= 0) e.op = e.end;
  entries_.push_back(e);
  return e.op;
}

void FakeOperationsService::PutOperation(lro::Operation op) {
  std::lock_guard<std::mutex> lk(mu_);
  for (auto& e : entries_) {
    if (e.op.name() != op.name()) continue;
    e.op = std::move(op);
    e.end = e.op;
    e.polls_left = 0;
    return;
  }
  Entry e{op, op, 0};
  entries_.push_back(std::move(e));
}

void FakeOperationsService::set_default_polls(int polls) {
  std::lock_guard<std::mutex> lk(mu_);
  default_polls_ = polls;
}

int FakeOperationsService::default_polls() const {
  std::lock_guard<std::mutex> lk(mu_);
  return default_polls_;
}

std::vector<std::string> FakeOperationsService::Cancelled() const {
  std::lock_guard<std::mutex> lk(mu_);
  return cancelled_;
}

bool FakeOperationsService::WaitForCancelled(std::size_t count) const {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, std::chrono::minutes(1),
                      [&] { return cancelled_.size() >= count; });
}

FakeGrpcReply FakeOperationsService::Get(std::string const& name) {
  std::lock_guard<std::mutex> lk(mu_);
  for (auto& e : entries_) {
    if (e.op.name() != name) continue;
    if (!e.op.done() && --e.polls_left <= 0) e.op = e.end;
    return FakeGrpcReply::Response(e.op);
  }
  return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                              "no operation named " + name);
}

FakeGrpcReply FakeOperationsService::List(std::string const& page_token,
                                          int page_size) const {
  std::size_t start = 0;
  if (!page_token.empty()) {
    auto const digits = std::all_of(page_token.begin(), page_token.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || page_token.size() > 9) {
      return FakeGrpcReply::Error(grpc::StatusCode::INVALID_ARGUMENT,
                                  "invalid page token");
    }
    start = std::stoul(page_token);
  }
  lro::ListOperationsResponse response;
  std::lock_guard<std::mutex> lk(mu_);
  start = std::min(start, entries_.size());
  auto const size = page_size > 0 ? static_cast<std::size_t>(page_size)
                                  : entries_.size();
  auto const end = std::min(entries_.size(), start + size);
  for (auto i = start; i != end; ++i) *response.add_operations() = entries_[i].op;
  response.set_next_page_token(end < entries_.size() ? std::to_string(end)
                                                     : std::string());
  return FakeGrpcReply::Response(response);
}

FakeGrpcReply FakeOperationsService::Cancel(std::string const& name) {
  std::lock_guard<std::mutex> lk(mu_);
  cancelled_.push_back(name);
  cv_.notify_all();
  for (auto& e : entries_) {
    if (e.op.name() != name) continue;
    if (!e.op.done()) {
      e.op.set_done(true);
      e.op.mutable_error()->set_code(
          static_cast<int>(grpc::StatusCode::CANCELLED));
      e.op.mutable_error()->set_message("operation cancelled");
      e.end = e.op;
    }
    return FakeGrpcReply::Response(google::protobuf::Empty{});
  }
  return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                              "no operation named " + name);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
