#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

std::shared_ptr<FakeTarnwellReadService> FakeTarnwellReadService::Install(
    FakeGrpcServer& server, std::int64_t default_rows) {
  auto self = std::make_shared<FakeTarnwellReadService>();
  self->default_rows_ = default_rows;
  std::string const s = kTarnwellReadService;
  server.SetHandler(s + "CreateReadSession", [self](FakeGrpcCall const& call) {
    auto r = call.RequestAs<storage::CreateReadSessionRequest>();
    storage::ReadSession session = r.read_session();
    int id = 0;
    {
      std::lock_guard<std::mutex> lk(self->mu_);
      id = ++self->sessions_;
    }
    session.set_name("sessions/" + std::to_string(id));
    if (session.data_format() == storage::DATA_FORMAT_UNSPECIFIED) {
      session.set_data_format(storage::ARROW);
    }
    auto const count = std::clamp(r.max_stream_count(), 1, 4);
    for (int i = 0; i != count; ++i) {
      session.add_streams()->set_name(session.name() + "/streams/" +
                                      std::to_string(i));
    }
    return FakeGrpcReply::Response(session);
  });
  server.SetHandler(s + "SplitReadStream", [](FakeGrpcCall const& call) {
    auto r = call.RequestAs<storage::SplitReadStreamRequest>();
    storage::SplitReadStreamResponse response;
    response.mutable_primary_stream()->set_name(r.name() + "/p");
    response.mutable_remainder_stream()->set_name(r.name() + "/r");
    return FakeGrpcReply::Response(response);
  });
  server.SetHandler(s + "ReadRows", [self](FakeGrpcCall const& call) {
    return self->ReadRows(call);
  });
  return self;
}

void FakeTarnwellReadService::Script(std::string const& stream,
                                     std::vector<Opening> openings) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& queue = scripts_[stream];
  for (auto& o : openings) queue.push_back(std::move(o));
}

std::vector<std::int64_t> FakeTarnwellReadService::Offsets(
    std::string const& stream) const {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = offsets_.find(stream);
  return it == offsets_.end() ? std::vector<std::int64_t>{} : it->second;
}

std::string FakeTarnwellReadService::Payload(std::int64_t from,
                                             std::int64_t to) {
  return "rows " + std::to_string(from) + "-" + std::to_string(to);
}

FakeGrpcReply FakeTarnwellReadService::ReadRows(FakeGrpcCall const& call) {
  auto r = call.RequestAs<storage::ReadRowsRequest>();
  Opening opening;
  {
    std::lock_guard<std::mutex> lk(mu_);
    offsets_[r.read_stream()].push_back(r.offset());
    auto& queue = scripts_[r.read_stream()];
    if (!queue.empty()) {
      opening = std::move(queue.front());
      queue.pop_front();
    } else {
      for (auto at = std::max<std::int64_t>(r.offset(), 0); at < default_rows_;
           at += 10) {
        opening.row_counts.push_back(std::min<std::int64_t>(10, default_rows_ - at));
      }
    }
  }
  FakeGrpcReply reply;
  // Scripts may hold counts that overflow (to test the client): the row
  // numbers of the payloads wrap instead.
  auto at = static_cast<std::uint64_t>(r.offset());
  for (auto count : opening.row_counts) {
    auto const to = at + static_cast<std::uint64_t>(count);
    storage::ReadRowsResponse response;
    response.set_row_count(count);
    response.mutable_arrow_record_batch()->set_serialized_record_batch(
        Payload(static_cast<std::int64_t>(at), static_cast<std::int64_t>(to)));
    response.mutable_arrow_record_batch()->set_row_count(count);
    reply.responses.push_back(response.SerializeAsString());
    at = to;
  }
  reply.status = grpc::Status(opening.code, opening.message);
  reply.hang = opening.hang;
  return reply;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
