/*
 * Serves the read API in two ways, chosen by the Install overload. The plain one answers ReadRows
 * with scripted or default batches of placeholder payloads. The table-backed one splits a table
 * into streams when a session is created and starts producing Avro blocks for each, and a later
 * ReadRows call takes over that production or starts its own. mu_ guards the sessions, streams,
 * scripts and recorded offsets, while the count of live productions has its own mutex. Productions
 * are moved out of the maps under mu_ but destroyed after its release, because that waits for
 * their threads.
 */
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <thread>

#include "testing/fake_service/grpc/avro_block_production.h"
#include "testing/fake_service/grpc/avro_row_encoder.h"

namespace korvel {
namespace cloud {
namespace testing_util {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

namespace {

// Rows read through `FakeReadTables::Rows`: their row JSON as cells.
class RowsThroughTables : public FakeReadTables::RowSource {
 public:
  // Reads the half-open range from begin to end. The tables are held by reference and have to
  // outlive this source.
  RowsThroughTables(FakeReadTables& tables, std::string table, std::int64_t begin,
                    std::int64_t end)
      : tables_(tables), table_(std::move(table)), at_(begin), end_(end) {}

  // Returns false only when the table cannot be read or its JSON is not an array, and then no row
  // has been added to out. At the end of the range it returns true and adds nothing.
  bool Next(std::int64_t count, CellRows& out) override {
    // For the range 10 to 25 and a count of 10, the calls read 10-20 and 20-25, and the third
    // finds nothing left.
    auto const to = std::min(end_, at_ + count);
    if (to <= at_) return true;
    std::string rows = "[";
    if (!tables_.Rows(table_, at_, to, rows)) return false;
    rows += ']';
    // The false argument turns exceptions off: malformed text gives a discarded value, which the
    // is_array check rejects.
    auto const parsed = nlohmann::json::parse(rows, nullptr, false);
    if (!parsed.is_array()) return false;
    for (auto const& row : parsed) {
      // The row is added before its JSON is checked, so a malformed one still counts and later
      // rows keep their positions. Its cells are just left unset.
      auto const first = out.AddRow();
      if (!row.is_object()) continue;
      auto f = row.find("f");
      if (f == row.end() || !f->is_array()) continue;
      // Bounded by both sizes: surplus cells are ignored, and a short row leaves its remaining
      // columns unset.
      for (std::size_t i = 0; i < f->size() && i < out.columns(); ++i) {
        auto const& cell = (*f)[i];
        if (!cell.is_object()) continue;
        auto v = cell.find("v");
        if (v == cell.end() || v->is_null()) continue;
        // A string is taken as it is, because dump would put quotes around it. Other values become
        // their JSON text, so the number 5 becomes "5".
        if (v->is_string()) {
          out.Set(first + i) = v->get_ref<std::string const&>();
        } else {
          out.Set(first + i) = v->dump();
        }
      }
    }
    at_ = to;
    return true;
  }

 private:
  FakeReadTables& tables_;
  std::string table_;
  std::int64_t at_;
  std::int64_t end_;
};

}  // namespace

std::unique_ptr<FakeReadTables::RowSource> FakeReadTables::OpenRows(
    std::string const& table, std::int64_t begin, std::int64_t end) {
  return std::make_unique<RowsThroughTables>(*this, table, begin, end);
}

// The variant without tables: CreateReadSession accepts any table name, and ReadRows plays scripts
// or up to default_rows rows.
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
      // Incremented under the lock, so concurrent sessions get different names. The first is
      // "sessions/1".
      id = ++self->sessions_;
    }
    session.set_name("sessions/" + std::to_string(id));
    // ReadRows of this variant fills Arrow record batches, so a request that names no format is
    // told ARROW.
    if (session.data_format() == storage::DATA_FORMAT_UNSPECIFIED) {
      session.set_data_format(storage::ARROW);
    }
    // A request for 0 streams gets 1 and a request for 10 gets 4.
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
  // Starts from the plain variant, whose SplitReadStream handler stays in use, and registers the
  // other two paths again below. The tables must not be null, as they are used right away.
  auto self = Install(server);
  self->tables_ = std::move(tables);
  // The service owns the tables, so a strong pointer in their callback would form a cycle and
  // neither would ever be freed.
  std::weak_ptr<FakeTarnwellReadService> weak = self;
  self->tables_->OnForget([weak](std::string const& table) {
    if (auto service = weak.lock()) service->Forget(table);
  });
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
  // Recorded before any check, so refused requests are recorded too.
  tables_->Record("storage.CreateReadSession", r.read_session().table(), 0);
  storage::ReadSession session = r.read_session();
  // Only an explicit ARROW is refused. An unspecified format passes and is set to AVRO further
  // down.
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
  // With 3 rows a session gets at most 3 streams, however many the client asks for. An empty table
  // still gets one stream, so the client has something to open.
  auto count = std::clamp(r.max_stream_count(), 1, kFakeReadMaxStreams);
  // No empty streams beyond the first.
  count = static_cast<int>(std::min<std::int64_t>(count, std::max<std::int64_t>(table->rows, 1)));
  // Every stream is produced from its start at once, ahead of its reader.
  std::map<std::string, std::shared_ptr<AvroBlockProduction>> ahead;
  std::vector<std::pair<std::string, TableStream>> streams;
  for (int i = 0; i != count; ++i) {
    auto* stream = session.add_streams();
    stream->set_name(session.name() + "/streams/" + std::to_string(i));
    TableStream t;
    t.table = session.table();
    t.fields = table->fields;
    // Multiplying before dividing makes each end equal the next begin, so no row is lost or read
    // twice. 10 rows in 3 streams give 0-3, 3-6 and 6-10.
    t.begin = table->rows * i / count;
    t.end = table->rows * (i + 1) / count;
    t.streams = count;
    try {
      // Offsets are relative to the stream here. If this throws, no stream of the session has been
      // stored in the members yet, and the local map destroys the productions already started.
      ahead[stream->name()] = Produce(t, 0, t.end - t.begin);
    } catch (std::exception const& e) {
      return FakeGrpcReply::Error(grpc::StatusCode::INTERNAL, e.what());
    }
    streams.emplace_back(stream->name(), std::move(t));
  }
  // Destroying a production waits for its threads. Doing that under mu_ would hold up the other
  // calls that need the lock, so they are collected here first.
  std::vector<std::shared_ptr<AvroBlockProduction>> gone;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Both maps are filled before the reply goes out, so the client can open its streams
    // immediately. Entries in table_streams_ outlive those in ahead_, so a stream of an old
    // session stays readable and is then produced on demand.
    for (auto& s : streams) table_streams_[s.first] = std::move(s.second);
    for (auto& a : ahead) ahead_[a.first] = std::move(a.second);
    // Sessions whose client went away keep their streams produced ahead
    // only until newer sessions come: memory stays bounded.
    produced_sessions_.push_back(session.name());
    while (produced_sessions_.size() > kFakeReadSessionsProducedAhead) {
      // The slash after the session number keeps "sessions/1" from matching "sessions/10". Keys
      // with the same prefix are adjacent in the sorted map, so the loop starts at lower_bound and
      // stops at the first other key.
      auto const prefix = produced_sessions_.front() + "/streams/";
      produced_sessions_.pop_front();
      for (auto it = ahead_.lower_bound(prefix);
           it != ahead_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
        gone.push_back(std::move(it->second));
        it = ahead_.erase(it);
      }
    }
  }
  gone.clear();  // joined outside the lock
  return FakeGrpcReply::Response(session);
}

// The range from first to end counts from the start of the stream, and open adds the stream's
// begin. For a stream over table rows 3-6, first 1 and end 3 read the table rows 4-6.
std::unique_ptr<AvroBlockProduction> FakeTarnwellReadService::Produce(
    TableStream const& stream, std::int64_t first, std::int64_t end) {
  AvroBlockProduction::Config config;
  config.fields = stream.fields;
  config.first = first;
  config.end = end;
  config.rows_per_block = kFakeReadRowsPerBlock;
  config.ahead_bytes = kFakeReadStreamAheadBytes;
  // The streams of a larger session are produced at once already: more
  // threads would only contend for the cores.
  bool const few = stream.streams <= kFakeReadFewStreams;
  config.cursors = few ? kFakeReadCursorsPerStream : 1;
  config.encoders = few ? kFakeReadEncodersPerStream : kFakeReadEncodersPerStream - 1;
  config.unreadable = grpc::Status(grpc::StatusCode::NOT_FOUND, "Not found: Table " + stream.table);
  {
    std::lock_guard<std::mutex> lk(productions_->mu);
    // Counted before the production is constructed, so on_end cannot lower the count ahead of this
    // increment.
    ++productions_->live;
  }
  // Captures the shared counter and not this, so a production that ends touches no member of the
  // service.
  config.on_end = [productions = productions_] {
    std::lock_guard<std::mutex> lk(productions->mu);
    --productions->live;
    productions->cv.notify_all();
  };
  // The tables pointer and the stream are captured by value, because the production keeps open
  // after this function and its caller's locals are gone.
  auto tables = tables_;
  auto open = [tables, stream](std::int64_t from, std::int64_t to) -> AvroBlockProduction::ReadRows {
    // Shared and not unique, so that the lambda returned below, which owns the source, can be
    // copied.
    std::shared_ptr<FakeReadTables::RowSource> source =
        tables->OpenRows(stream.table, stream.begin + from, stream.begin + to);
    if (!source) return nullptr;
    return [source](std::int64_t count, CellRows& out) { return source->Next(count, out); };
  };
  try {
    return std::make_unique<AvroBlockProduction>(std::move(config), std::move(open));
  } catch (...) {
    // No production exists after a throw, so the count is taken back here. The callers turn the
    // exception into an INTERNAL reply.
    std::lock_guard<std::mutex> lk(productions_->mu);
    --productions_->live;
    throw;
  }
}

// Drops the blocks produced ahead for one table, or for all tables when the name is empty. The
// stream entries stay, so a later ReadRows produces its blocks from the table as it is then.
// Productions already handed to a call are not affected.
void FakeTarnwellReadService::Forget(std::string const& table) {
  std::vector<std::shared_ptr<AvroBlockProduction>> gone;
  {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto it = ahead_.begin(); it != ahead_.end();) {
      auto s = table_streams_.find(it->first);
      if (table.empty() || (s != table_streams_.end() && s->second.table == table)) {
        gone.push_back(std::move(it->second));
        it = ahead_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined here, outside the lock.
  gone.clear();
}

// Counts the productions waiting in ahead_ as well as those owned by running calls, until on_end
// has run for them.
int FakeTarnwellReadService::LiveProductions() const {
  std::lock_guard<std::mutex> lk(productions_->mu);
  return productions_->live;
}

// Gives up after one minute and returns false. The count has to be equal to the argument, so a
// lower one does not satisfy the wait either.
bool FakeTarnwellReadService::WaitForLiveProductions(int count) const {
  std::unique_lock<std::mutex> lk(productions_->mu);
  return productions_->cv.wait_for(lk, std::chrono::minutes(1),
                                   [&] { return productions_->live == count; });
}

// The pointer is copied under mu_, and the wait happens without it so that other calls can go on.
// The copy also keeps the production alive if a reader takes it meanwhile. A stream with nothing
// produced ahead returns at once.
void FakeTarnwellReadService::WaitUntilProducedAhead(std::string const& stream) const {
  std::shared_ptr<AvroBlockProduction> production;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = ahead_.find(stream);
    if (it != ahead_.end()) production = it->second;
  }
  if (production) production->WaitUntilIdle();
}

FakeGrpcReply FakeTarnwellReadService::ReadTableRows(FakeGrpcCall const& call) {
  auto r = call.RequestAs<storage::ReadRowsRequest>();
  tables_->Record("storage.ReadRows", r.read_stream(), r.offset());
  TableStream stream;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Noted before the lookup, so Offsets also shows openings of unknown streams and those refused
    // for their offset.
    offsets_[r.read_stream()].push_back(r.offset());
    auto it = table_streams_.find(r.read_stream());
    if (it == table_streams_.end()) {
      return FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND,
                                  "Not found: Stream " + r.read_stream());
    }
    stream = it->second;
  }
  // An offset equal to the length is valid and reads no rows, as when a client resumes after the
  // last row. For a stream over table rows 3-6, offsets 0 to 3 pass and 4 is refused.
  if (r.offset() < 0 || r.offset() > stream.end - stream.begin) {
    return FakeGrpcReply::Error(grpc::StatusCode::OUT_OF_RANGE,
                                "The offset is beyond the stream's rows");
  }
  // Asked for only after the checks above, so a refused opening does not take a fault.
  auto const fault = tables_->TakeStreamFault();
  auto const length = stream.end - stream.begin;
  auto limit = length;
  // The fault counts rows from this opening's offset: with 100 rows, offset 40 and after_rows 20,
  // production stops at 60. A negative after_rows means no fault.
  if (fault.after_rows >= 0) limit = std::min(limit, r.offset() + fault.after_rows);
  // The blocks produced ahead serve an opening at their start that runs to
  // the stream's end; any other opening is produced now from its offset.
  std::shared_ptr<AvroBlockProduction> production;
  std::shared_ptr<AvroBlockProduction> unused;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = ahead_.find(r.read_stream());
    if (it != ahead_.end()) {
      // A production serves a single opening. It leaves the map whether it fits or not, so opening
      // the same stream again produces the blocks anew.
      if (it->second->first() == r.offset() && limit == length) {
        production = std::move(it->second);
      } else {
        unused = std::move(it->second);
      }
      ahead_.erase(it);
    }
  }
  // Destroyed before a replacement is started, and outside the lock because it waits for threads.
  unused.reset();
  if (!production) {
    try {
      production = Produce(stream, r.offset(), limit);
    } catch (std::exception const& e) {
      return FakeGrpcReply::Error(grpc::StatusCode::INTERNAL, e.what());
    }
  }
  FakeGrpcReply reply;
  // Applies once the limited rows have been sent. A fault at or beyond the stream's end leaves the
  // limit unchanged, so blocks produced ahead may be served and the call still hangs or fails
  // after them.
  if (fault.after_rows >= 0) {
    if (fault.hang) {
      reply.hang = true;
    } else {
      reply.status = grpc::Status(fault.code, "Injected stream failure");
    }
  }
  // The call owns its production: when the call ends (done, cancelled,
  // the server shut down) its threads and blocks go with it.
  reply.more = [owned = std::move(production)](std::string& bytes, grpc::Status& status) {
    return owned->Next(bytes, status);
  };
  return reply;
}

// Appends to what is already queued. Each ReadRows call on the stream uses up one opening, and the
// default rows come back when the queue is empty.
void FakeTarnwellReadService::Script(std::string const& stream,
                                     std::vector<Opening> openings) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& queue = scripts_[stream];
  for (auto& o : openings) queue.push_back(std::move(o));
}

std::vector<std::int64_t> FakeTarnwellReadService::Offsets(
    std::string const& stream) const {
  std::lock_guard<std::mutex> lk(mu_);
  // Uses find because operator[] would insert an entry, which a const method cannot do. A stream
  // that was never opened gives an empty list.
  auto it = offsets_.find(stream);
  return it == offsets_.end() ? std::vector<std::int64_t>{} : it->second;
}

std::string FakeTarnwellReadService::Payload(std::int64_t from,
                                             std::int64_t to) {
  return "rows " + std::to_string(from) + "-" + std::to_string(to);
}

// Answers from the next scripted opening, or from the default rows if none is queued. The whole
// reply is built here, with one serialized response for each row count.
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
      // Batches of ten up to default_rows_: with 25 rows, offset 0 gives 10, 10 and 5, and offset
      // 20 gives 5. An offset at or past the end gives no batch.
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
    // Computed unsigned, because overflow of a signed integer is undefined behaviour while
    // unsigned arithmetic wraps.
    auto const to = at + static_cast<std::uint64_t>(count);
    storage::ReadRowsResponse response;
    response.set_row_count(count);
    response.mutable_arrow_record_batch()->set_serialized_record_batch(
        Payload(static_cast<std::int64_t>(at), static_cast<std::int64_t>(to)));
    response.mutable_arrow_record_batch()->set_row_count(count);
    reply.responses.push_back(response.SerializeAsString());
    at = to;
  }
  // Status and hang describe how the call ends after its batches, so a script can deliver some
  // rows first and then fail or stall.
  reply.status = grpc::Status(opening.code, opening.message);
  reply.hang = opening.hang;
  return reply;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
