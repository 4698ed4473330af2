/*
 * Serves the Service Usage methods from one in-memory vector of services guarded by mu_. Install
 * fills the vector and connects each method path to a member function. Reads answer from the
 * vector, with ListServices paged by the local Page helper. SetState and BatchEnable change the
 * stored state under the lock, then release it and start an operation that carries the finished
 * response. Lookups compare full resource names, so entries have to follow the format that
 * MakeService produces.
 */
#include "testing/fake_service/grpc/fake_service_usage_service.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace su = ::korvel::api::serviceusage::v1;
namespace lro = ::korvel::longrunning;

namespace {

// The first index of a page: 0 for an empty token, else the token's value.
std::optional<std::size_t> PageStart(std::string const& token,
                                     std::size_t size) {
  // Zero here is a real index. A bad token gives nullopt instead, and Page tells the two apart.
  if (token.empty()) return 0;
  auto const digits = std::all_of(token.begin(), token.end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
  // Nine digits always fit an unsigned long, so the std::stoul below cannot throw for a long
  // token.
  if (!digits || token.size() > 9) return std::nullopt;
  // Clamping keeps the start at or below the size, which the loop in Page needs because it runs
  // until the index equals the end.
  return std::min<std::size_t>(std::stoul(token), size);
}

// Fills `response` with the page of `items` starting at `token`.
template <typename Response, typename Item, typename Add>
FakeGrpcReply Page(std::vector<Item> const& items, std::string const& token,
                   int page_size, Add add) {
  // Response has to be named by the caller, as it cannot be deduced from the arguments. The add
  // callback appends an empty element to the response and returns a pointer to it, so this code
  // need not know the name of the repeated field.
  auto start = PageStart(token, items.size());
  if (!start) {
    return FakeGrpcReply::Error(grpc::StatusCode::INVALID_ARGUMENT,
                                "invalid page token");
  }
  auto const size =
      page_size > 0 ? static_cast<std::size_t>(page_size) : items.size();
  // With 7 items and a page size of 3, the tokens "", "3" and "6" give the items 0-2, 3-5 and 6.
  // The last page carries an empty next token.
  auto const end = std::min(items.size(), *start + size);
  Response response;
  for (auto i = *start; i != end; ++i) *add(response) = items[i];
  response.set_next_page_token(end < items.size() ? std::to_string(end)
                                                  : std::string());
  return FakeGrpcReply::Response(response);
}

}  // namespace

// Name and parent must keep this shape: ListServices compares the parent, and BatchEnable rebuilds
// the name as parent + "/services/" + id. For "demo" and "x.test" the name is
// "projects/demo/services/x.test".
su::Service FakeServiceUsageService::MakeService(
    std::string const& project_id, std::string const& service_name,
    su::Service::State state) {
  su::Service s;
  s.set_name("projects/" + project_id + "/services/" + service_name);
  s.set_parent("projects/" + project_id);
  s.set_state(state);
  s.mutable_config()->set_name(service_name);
  return s;
}

std::shared_ptr<FakeServiceUsageService> FakeServiceUsageService::Install(
    FakeGrpcServer& server, std::vector<su::Service> services,
    std::shared_ptr<FakeOperationsService> operations) {
  auto self = std::make_shared<FakeServiceUsageService>();
  self->services_ = std::move(services);
  // Set before the handlers are registered, since SetState and BatchEnable use the store without
  // checking for null.
  self->operations_ = operations ? std::move(operations)
                                 : FakeOperationsService::Install(server);
  std::string const s = kServiceUsageService;
  server.SetHandler(s + "GetService", [self](FakeGrpcCall const& call) {
    return self->GetService(call.RequestAs<su::GetServiceRequest>().name());
  });
  server.SetHandler(s + "ListServices", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<su::ListServicesRequest>();
    return self->ListServices(r.parent(), r.page_token(), r.page_size());
  });
  server.SetHandler(s + "BatchGetServices", [self](FakeGrpcCall const& call) {
    return self->BatchGetServices(
        call.RequestAs<su::BatchGetServicesRequest>());
  });
  server.SetHandler(s + "EnableService", [self](FakeGrpcCall const& call) {
    // The last argument selects the type of the operation's response, so it has to agree with the
    // state passed before it.
    return self->SetState(call.RequestAs<su::EnableServiceRequest>().name(),
                          su::Service::ENABLED, true);
  });
  server.SetHandler(s + "DisableService", [self](FakeGrpcCall const& call) {
    return self->SetState(call.RequestAs<su::DisableServiceRequest>().name(),
                          su::Service::DISABLED, false);
  });
  server.SetHandler(s + "BatchEnableServices",
                    [self](FakeGrpcCall const& call) {
                      return self->BatchEnable(
                          call.RequestAs<su::BatchEnableServicesRequest>());
                    });
  return self;
}

void FakeServiceUsageService::PutOperation(lro::Operation op) {
  operations_->PutOperation(std::move(op));
}

// The stored state changes right away, and the operation only reports it later. The old state is
// not looked at, so enabling a service that is already enabled starts an operation too.
FakeGrpcReply FakeServiceUsageService::SetState(std::string const& name,
                                                su::Service::State state,
                                                bool enable) {
  su::Service changed;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = std::find_if(services_.begin(), services_.end(),
                           [&](su::Service const& s) { return s.name() == name; });
    if (it == services_.end()) {
      return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                  "no service named " + name);
    }
    it->set_state(state);
    // Copied under the lock so that the response can be built after its release, when another call
    // may already be changing the entry.
    changed = *it;
  }
  su::OperationMetadata metadata;
  metadata.add_resource_names(name);
  auto const polls = operations_->default_polls();
  if (enable) {
    // Enabling and disabling answer with different message types, and a client unpacks the one its
    // method declares, hence the two branches.
    su::EnableServiceResponse response;
    *response.mutable_service() = changed;
    return FakeGrpcReply::Response(operations_->Start(metadata, response, polls));
  }
  su::DisableServiceResponse response;
  *response.mutable_service() = changed;
  return FakeGrpcReply::Response(operations_->Start(metadata, response, polls));
}

// Unknown ids do not fail the call. They are collected in the response, and an operation is
// started even when no id was found.
FakeGrpcReply FakeServiceUsageService::BatchEnable(
    su::BatchEnableServicesRequest const& r) {
  su::OperationMetadata metadata;
  su::BatchEnableServicesResponse response;
  {
    // One lock spans the whole batch, so other calls see the services either before or after all
    // of its changes.
    std::lock_guard<std::mutex> lk(mu_);
    for (auto const& id : r.service_ids()) {
      auto const name = r.parent() + "/services/" + id;
      // Added before the lookup, so the metadata names every requested service, including those
      // that end up as failures.
      metadata.add_resource_names(name);
      auto it =
          std::find_if(services_.begin(), services_.end(),
                       [&](su::Service const& s) { return s.name() == name; });
      if (it == services_.end()) {
        auto* failure = response.add_failures();
        failure->set_service_id(id);
        failure->set_error_message("no service named " + name);
        continue;
      }
      // The state is set before the entry is copied into the response, so the copy shows ENABLED.
      // An id listed twice appears twice.
      it->set_state(su::Service::ENABLED);
      *response.add_services() = *it;
    }
  }
  return FakeGrpcReply::Response(
      operations_->Start(metadata, response, operations_->default_polls()));
}

FakeGrpcReply FakeServiceUsageService::GetService(
    std::string const& name) const {
  // Held until the reply is built, because service refers to an element of the vector.
  std::lock_guard<std::mutex> lk(mu_);
  for (auto const& service : services_) {
    if (service.name() == name) return FakeGrpcReply::Response(service);
  }
  return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                              "no service named " + name);
}

FakeGrpcReply FakeServiceUsageService::ListServices(
    std::string const& parent, std::string const& page_token,
    int page_size) const {
  // Matches are copied so that paging runs without the lock. An unknown parent gives an empty
  // page, not an error.
  std::vector<su::Service> matches;
  {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto const& service : services_) {
      if (service.parent() == parent) matches.push_back(service);
    }
  }
  return Page<su::ListServicesResponse>(
      matches, page_token, page_size,
      [](su::ListServicesResponse& r) { return r.add_services(); });
}

// All or nothing: the first name that is not found turns the whole reply into NOT_FOUND. Otherwise
// the services come in the order of the request, with repeated names repeated.
FakeGrpcReply FakeServiceUsageService::BatchGetServices(
    su::BatchGetServicesRequest const& r) const {
  su::BatchGetServicesResponse response;
  std::lock_guard<std::mutex> lk(mu_);
  for (auto const& name : r.names()) {
    auto it = std::find_if(services_.begin(), services_.end(),
                           [&](su::Service const& s) {
                             // The parent has to match as well, so an existing service of another
                             // project counts as not found.
                             return s.name() == name &&
                                    s.parent() == r.parent();
                           });
    if (it == services_.end()) {
      return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                  "no service named " + name);
    }
    *response.add_services() = *it;
  }
  return FakeGrpcReply::Response(response);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
