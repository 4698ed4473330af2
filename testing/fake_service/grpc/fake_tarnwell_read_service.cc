#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

#include <algorithm>
#include <exception>

#include "testing/fake_service/grpc/avro_row_encoder.h"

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

std::shared_ptr<FakeTarnwellReadService> FakeTarnwellReadService::Install(
    FakeGrpcServer& server, std::shared_ptr<FakeReadTables> tables) {
  auto self = Install(server);
  self->tables_ = std::move(tables);
  std::string const s = kTarnwellReadService;
  server.SetHandler(s + "CreateReadSession", [self](FakeGrpcCall const& call) {
    return self->CreateTableSession(call);
  });
  server.SetHandler(s + "ReadRows", [self](FakeGrpcCall const& call) {
    return self->ReadTableRows(call);
  });
  return self;
}

FakeGrpcReply FakeTarnwellReadService::CreateTableSession(FakeGrpcCall const& call) {
  auto r = call.RequestAs<storage::CreateReadSessionRequest>();
  tables_->Record("storage.CreateReadSession", r.read_session().table(), 0);
  storage::ReadSession session = r.read_session();
  if (session.data_format() == storage::ARROW) {
    return FakeGrpcReply::Error(grpc::StatusCode::FAILED_PRECONDITION,
                                "The ARROW data format is not served; ask for AVRO");
  }
  auto table = tables_->Find(session.table());
  if (!table) {
    return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                "Not found: Table " + session.table());
  }
  std::string schema;
  try {
    schema = AvroSchemaOfFields(table->fields);
  } catch (std::exception const& e) {
    return FakeGrpcReply::Error(grpc::StatusCode::INTERNAL, e.what());
  }
  int id = 0;
  {
    std::lock_guard<std::mutex> lk(mu_);
    id = ++sessions_;
  }
  session.set_name("sessions/" + std::to_string(id));
  session.set_data_format(storage::AVRO);
  session.mutable_avro_schema()->set_schema(schema);
  session.set_estimated_row_count(table->rows);
  auto count = std::clamp(r.max_stream_count(), 1, kFakeReadMaxStreams);
  // No empty streams beyond the first.
  count = static_cast<int>(std::min<std::int64_t>(count, std::max<std::int64_t>(table->rows, 1)));
  std::lock_guard<std::mutex> lk(mu_);
  for (int i = 0; i != count; ++i) {
    auto* stream = session.add_streams();
    stream->set_name(session.name() + "/streams/" + std::to_string(i));
    TableStream t;
    t.table = session.table();
    t.fields = table->fields;
    t.begin = table->rows * i / count;
    t.end = table->rows * (i + 1) / count;
    table_streams_[stream->name()] = std::move(t);
  }
  return FakeGrpcReply::Response(session);
}

FakeGrpcReply FakeTarnwellReadService::ReadTableRows(FakeGrpcCall const& call) {
  auto r = call.RequestAs<storage::ReadRowsRequest>();
  tables_->Record("storage.ReadRows", r.read_stream(), r.offset());
  TableStream stream;
  {
    std::lock_guard<std::mutex> lk(mu_);
    offsets_[r.read_stream()].push_back(r.offset());
    auto it = table_streams_.find(r.read_stream());
    if (it == table_streams_.end()) {
      return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                  "Not found: Stream " + r.read_stream());
    }
    stream = it->second;
  }
  if (r.offset() < 0 || r.offset() > stream.end - stream.begin) {
    return FakeGrpcReply::Error(grpc::StatusCode::OUT_OF_RANGE,
                                "The offset is beyond the stream's rows");
  }
  auto const fault = tables_->TakeStreamFault();
  struct Progress {
    std::shared_ptr<FakeReadTables> tables;
    TableStream stream;
    std::unique_ptr<AvroRowEncoder> encoder;
    std::int64_t at = 0;     // next row, from the stream's start
    std::int64_t limit = 0;  // where this opening stops
  };
  auto progress = std::make_shared<Progress>();
  progress->tables = tables_;
  progress->at = r.offset();
  progress->limit = stream.end - stream.begin;
  if (fault.after_rows >= 0) {
    progress->limit = std::min(progress->limit, progress->at + fault.after_rows);
  }
  try {
    progress->encoder = std::make_unique<AvroRowEncoder>(stream.fields);
  } catch (std::exception const& e) {
    return FakeGrpcReply::Error(grpc::StatusCode::INTERNAL, e.what());
  }
  progress->stream = std::move(stream);
  FakeGrpcReply reply;
  if (fault.after_rows >= 0) {
    if (fault.hang) {
      reply.hang = true;
    } else {
      reply.status = grpc::Status(fault.code, "Injected stream failure");
    }
  }
  reply.more = [progress](std::string& bytes, grpc::Status& status) {
    auto& p = *progress;
    if (p.at >= p.limit) return false;
    auto const to = std::min(p.limit, p.at + kFakeReadRowsPerBlock);
    std::string rows = "[";
    if (!p.tables->Rows(p.stream.table, p.stream.begin + p.at, p.stream.begin + to, rows)) {
      status = grpc::Status(grpc::StatusCode::NOT_FOUND,
                            "Not found: Table " + p.stream.table);
      return false;
    }
    rows += ']';
    auto const parsed = nlohmann::json::parse(rows, nullptr, false);
    if (!parsed.is_array()) {
      status = grpc::Status(grpc::StatusCode::INTERNAL, "rows unreadable");
      return false;
    }
    storage::ReadRowsResponse response;
    std::string* binary = response.mutable_avro_rows()->mutable_serialized_binary_rows();
    for (auto const& row : parsed) p.encoder->AppendRow(row, *binary);
    auto const count = static_cast<std::int64_t>(parsed.size());
    response.mutable_avro_rows()->set_row_count(count);
    response.set_row_count(count);
    bytes = response.SerializeAsString();
    p.at += count;
    if (count == 0) p.at = p.limit;
    return true;
  };
  return reply;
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
