// The storage read service over the fake warehouse's destination tables:
// sessions split a query's result into streams of Avro rows, faults cut or
// stall a stream, the calls join the request record, and results beyond
// the memory bound are dropped oldest first.
#include <avro.h>
#include <gmock/gmock.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korvel/cloud/tarnwell/storage/v1/storage.grpc.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"
#include "testing/fake_service/rest/fake_clients.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeTarnwellReadService;

// The "id" column (the first, a nullable long) of the `count` Avro rows of
// `bytes`.
std::vector<std::int64_t> Ids(std::string const& schema_json, std::string const& bytes,
                              std::int64_t count) {
  // A schema that does not parse returns here, before a row, reader or interface has been made.
  // `Read` then also fails its row count check, since an empty list comes back for a block that
  // has rows.
  avro_schema_t schema = nullptr;
  std::vector<std::int64_t> ids;
  if (avro_schema_from_json_length(schema_json.data(), schema_json.size(), &schema) != 0) {
    ADD_FAILURE() << avro_strerror();
    return ids;
  }
  // One generic value is made from the schema and reused: each read overwrites it, so an id must
  // be copied out before the next row is decoded.
  auto* iface = avro_generic_class_from_schema(schema);
  avro_value_t row;
  avro_generic_value_new(iface, &row);
  auto reader = avro_reader_memory(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The rows stand back to back in `bytes` with nothing marking their number, so `count` ends the
  // loop. After a row that fails to decode the reader's position means nothing, hence the break,
  // which keeps the ids read so far.
  for (std::int64_t i = 0; i != count; ++i) {
    if (avro_value_read(reader, &row) != 0) {
      ADD_FAILURE() << avro_strerror();
      break;
    }
    avro_value_t cell, id;
    avro_value_get_by_index(&row, 0, &cell, nullptr);
    // A nullable column is a union in Avro, so `cell` is the union and its current branch holds
    // the long. Reading the long from `cell` itself would not work.
    avro_value_get_current_branch(&cell, &id);
    std::int64_t v = 0;
    avro_value_get_long(&id, &v);
    ids.push_back(v);
  }
  // The break above also ends up here, so these releases cover a block that decoded only in part.
  avro_reader_free(reader);
  avro_value_decref(&row);
  avro_value_iface_decref(iface);
  avro_schema_decref(schema);
  return ids;
}

// Puts a gRPC read service in front of a `FakeWarehouse`: a test makes a result with `Numbers`,
// names its destination table with `Table`, opens it with `Session` and reads streams with `Read`.
// Queries, jobs and knobs go over REST, the rows over gRPC, both against the same `fake_`.
class ReadTablesTest : public ::testing::Test {
 protected:
  explicit ReadTablesTest(std::size_t memory = kDefaultResultMemoryBytes)
      : fake_(Config(memory)) {
    grpc_ = FakeGrpcServer::Start();
    // The service takes its tables from `fake_`, so a result dropped there is gone for the streams
    // too. The pointer is kept so that tests can ask about productions.
    service_ = FakeTarnwellReadService::Install(*grpc_, fake_.ReadTables());
    stub_ = storage::TarnwellRead::NewStub(grpc_->MakePlainChannel());
  }
  static FakeWarehouse::Config Config(std::size_t memory) {
    FakeWarehouse::Config c;
    c.result_memory_bytes = memory;
    return c;
  }

  FakeReply Call(std::string const& method, std::string const& path,
                 std::string const& body = {}) const {
    // Paths are relative to the project. The fake's own "_fake/..." paths lie outside it and need
    // `RawCall`.
    return RawCall(method, "tarnwell/v2/projects/demo-project/" + path, body);
  }
  FakeReply RawCall(std::string const& method, std::string const& path,
                    std::string const& body = {}) const {
    auto client = FakeTransport(FakeEndpointOptions(fake_, false));
    return CallFake(*client, method, path, body);
  }
  // Runs a SELECT of ids 1..rows; its job id.
  std::string Numbers(int rows) {
    // The recursion adds 1 while i is below `rows`: 3 gives 1, 2, 3. The id is the row's position
    // plus one, which lets the tests tell from the ids alone which rows a stream served. The first
    // SELECT yields its row regardless, so 0 would still give one row.
    auto reply = Call("POST", "queries",
                      nlohmann::json{{"query", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                               "SELECT i + 1 FROM n WHERE i < " +
                                               std::to_string(rows) +
                                               ") SELECT i AS id, 'n-' || i AS label FROM n"},
                                     {"useLegacySql", false}}
                          .dump());
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.body["jobReference"].value("jobId", std::string());
  }
  std::string Table(std::string const& job_id) {
    // The query's answer is used only for its job id; the destination table is read from the job's
    // configuration. This needs the job to be still kept, so take the name before another query
    // can drop it.
    auto job = Call("GET", "jobs/" + job_id);
    EXPECT_EQ(job.status, 200) << job.body;
    auto const& t = job.body["configuration"]["query"]["destinationTable"];
    return "projects/" + t.value("projectId", std::string()) + "/datasets/" +
           t.value("datasetId", std::string()) + "/tables/" + t.value("tableId", std::string());
  }
  grpc::Status Session(std::string const& table, int streams, storage::ReadSession& out,
                       storage::DataFormat format = storage::AVRO) {
    storage::CreateReadSessionRequest request;
    request.set_parent("projects/demo-project");
    request.mutable_read_session()->set_table(table);
    request.mutable_read_session()->set_data_format(format);
    request.set_max_stream_count(streams);
    grpc::ClientContext context;
    // The status is returned, not checked, because some tests expect a refusal.
    return stub_->CreateReadSession(&context, request, &out);
  }
  // The ids of one opening of `stream` from `offset`, and its status.
  grpc::Status Read(storage::ReadSession const& session, std::string const& stream,
                    std::int64_t offset, std::vector<std::int64_t>& ids) {
    // Ids are appended to `ids` and never cleared, so several streams, or a cut stream and its
    // reopening, can be gathered in one list. Clear it between unrelated reads.
    storage::ReadRowsRequest request;
    request.set_read_stream(stream);
    request.set_offset(offset);
    grpc::ClientContext context;
    auto reader = stub_->ReadRows(&context, request);
    storage::ReadRowsResponse response;
    // `Read` turns false both at a proper end and at a failure; only `Finish` tells them apart.
    // Rows received before a failure stay in `ids`.
    while (reader->Read(&response)) {
      auto got = Ids(session.avro_schema().schema(), response.avro_rows().serialized_binary_rows(),
                     response.avro_rows().row_count());
      // The block's count decides how many rows are decoded and the response carries its own, so
      // this holds the two counts and the decoded rows to one number.
      EXPECT_EQ(static_cast<std::int64_t>(got.size()), response.row_count());
      ids.insert(ids.end(), got.begin(), got.end());
    }
    return reader->Finish();
  }

  // Members are destroyed in reverse order, so the warehouse outlives the server and the service
  // that read from it.
  FakeWarehouse fake_;
  std::unique_ptr<FakeGrpcServer> grpc_;
  std::shared_ptr<FakeTarnwellReadService> service_;
  std::unique_ptr<storage::TarnwellRead::Stub> stub_;
};

TEST_F(ReadTablesTest, StreamsSplitTheResultInOrder) {
  auto const job = Numbers(10000);
  storage::ReadSession session;
  ASSERT_TRUE(Session(Table(job), 4, session).ok());
  EXPECT_EQ(session.data_format(), storage::AVRO);
  EXPECT_THAT(session.avro_schema().schema(), ::testing::HasSubstr("\"label\""));
  ASSERT_EQ(session.streams_size(), 4);
  std::vector<std::int64_t> ids;
  // The four streams are read one after another into one list. Finding id i + 1 at index i then
  // shows that the streams hold consecutive parts, without gaps or overlap, in the order the
  // session lists them.
  for (auto const& s : session.streams()) {
    EXPECT_TRUE(Read(session, s.name(), 0, ids).ok());
  }
  EXPECT_TRUE(fake_.ResultKept("demo-project", job));
  ASSERT_EQ(ids.size(), 10000u);
  for (std::size_t i = 0; i != ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int64_t>(i + 1));

  std::vector<std::string> endpoints;
  std::vector<std::int64_t> offsets;
  // The record also holds the REST calls made by `Numbers` and `Table`; the "storage." prefix
  // leaves those out.
  for (auto const& c : fake_.Calls()) {
    if (c.endpoint.rfind("storage.", 0) == 0) endpoints.push_back(c.endpoint);
    if (c.endpoint == "storage.ReadRows") offsets.push_back(c.offset);
  }
  EXPECT_THAT(endpoints, ::testing::ElementsAre("storage.CreateReadSession", "storage.ReadRows",
                                                "storage.ReadRows", "storage.ReadRows",
                                                "storage.ReadRows"));
  EXPECT_THAT(offsets, ::testing::Each(0));
}

TEST_F(ReadTablesTest, SessionAnswers) {
  auto const table = Table(Numbers(20));
  struct Case {
    std::string name;
    std::string table;
    int streams;
    storage::DataFormat format;
    grpc::StatusCode code;
    int stream_count;
  } const cases[] = {
      {"one stream when asked for one", table, 1, storage::AVRO, grpc::StatusCode::OK, 1},
      {"at most sixteen", table, 100, storage::AVRO, grpc::StatusCode::OK, 16},
      {"unspecified answers AVRO", table, 2, storage::DATA_FORMAT_UNSPECIFIED, grpc::StatusCode::OK, 2},
      {"ARROW refused", table, 2, storage::ARROW, grpc::StatusCode::FAILED_PRECONDITION, 0},
      {"unknown table", table + "x", 2, storage::AVRO, grpc::StatusCode::NOT_FOUND, 0},
  };
  // A request for 100 streams gets 16 even though the table has only 20 rows, so the stream count
  // follows the request and its cap.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    storage::ReadSession session;
    auto status = Session(c.table, c.streams, session, c.format);
    EXPECT_EQ(status.error_code(), c.code) << status.error_message();
    // A refused session has no format or streams to compare.
    if (!status.ok()) continue;
    EXPECT_EQ(session.data_format(), storage::AVRO);
    EXPECT_EQ(session.streams_size(), c.stream_count);
  }
}

TEST_F(ReadTablesTest, FaultsCutOrStallTheNextStream) {
  auto const table = Table(Numbers(5000));
  storage::ReadSession session;
  ASSERT_TRUE(Session(table, 1, session).ok());
  auto const& stream = session.streams(0).name();

  // The knob applies to the next opening of a stream and is used up by it, so it has to be set
  // before each read that should fail.
  auto knob = RawCall("POST", "_fake/knobs",
                      R"({"read_stream": {"fail_after_rows": 100, "code": "UNAVAILABLE"}})");
  ASSERT_EQ(knob.status, 200) << knob.body;
  std::vector<std::int64_t> ids;
  auto status = Read(session, stream, 0, ids);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE);
  ASSERT_EQ(ids.size(), 100u);
  // Once: the reopening from the offset reads the rest.
  EXPECT_TRUE(Read(session, stream, 100, ids).ok());
  // The first opening gave 100 rows and the second the 4900 from offset 100 on. The id check below
  // would show a row repeated or lost at the seam.
  ASSERT_EQ(ids.size(), 5000u);
  for (std::size_t i = 0; i != ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int64_t>(i + 1));
  // A cut past the first block: the blocks before it, then the rows up to it.
  knob = RawCall("POST", "_fake/knobs",
                 R"({"read_stream": {"fail_after_rows": 4100, "code": "PERMISSION_DENIED"}})");
  ASSERT_EQ(knob.status, 200) << knob.body;
  ids.clear();
  // The fault counts rows from the opening's offset, not from the stream's start: offset 10 begins
  // at id 11, and 4100 rows later the last id is 4110.
  status = Read(session, stream, 10, ids);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::PERMISSION_DENIED);
  ASSERT_EQ(ids.size(), 4100u);
  EXPECT_EQ(ids.front(), 11);
  EXPECT_EQ(ids.back(), 4110);

  // With `hang` the stream sends its ten rows and then neither continues nor ends. The reader is
  // driven by hand here, as `Read` would wait forever for the end.
  fake_.SetReadStreamFault(10, 0, /*hang=*/true);
  storage::ReadRowsRequest request;
  request.set_read_stream(stream);
  grpc::ClientContext context;
  auto reader = stub_->ReadRows(&context, request);
  storage::ReadRowsResponse response;
  ASSERT_TRUE(reader->Read(&response));
  EXPECT_EQ(response.row_count(), 10);
  // The cancel must come before the second `Read`, which would otherwise block on the stalled
  // stream.
  context.TryCancel();
  EXPECT_FALSE(reader->Read(&response));
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
}

TEST_F(ReadTablesTest, AnOpeningAtAnOffsetGetsExactlyTheRowsFromThere) {
  // Two streams of 6000 rows; blocks of 4096 rows.
  auto const table = Table(Numbers(12000));
  struct Case {
    std::string name;
    int stream;
    std::int64_t offset;
  } const cases[] = {
      {"the start", 0, 0},
      {"one row in", 0, 1},
      {"a block's end", 1, 4095},
      {"a block's start", 1, 4096},
      {"the last row", 0, 5999},
      {"the end", 1, 6000},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so that each opening meets a stream produced ahead but not yet
    // read.
    storage::ReadSession session;
    ASSERT_TRUE(Session(table, 2, session).ok());
    auto const& stream = session.streams(c.stream).name();
    // The stream has been produced ahead from its start by now.
    service_->WaitUntilProducedAhead(stream);
    std::vector<std::int64_t> ids;
    ASSERT_TRUE(Read(session, stream, c.offset, ids).ok());
    std::vector<std::int64_t> expected;
    // Stream 1 at offset 4095 starts at id 6000 + 4095 + 1 = 10096 and runs to 12000. At offset
    // 6000 the first id would be 12001, so the list is empty and the read must still end OK.
    for (std::int64_t id = c.stream * 6000 + c.offset + 1; id <= (c.stream + 1) * 6000; ++id) {
      expected.push_back(id);
    }
    EXPECT_EQ(ids, expected);
  }
}

TEST_F(ReadTablesTest, EveryStreamIsProducedAheadUntilReadOrReset) {
  auto const table = Table(Numbers(9000));
  storage::ReadSession session;
  ASSERT_TRUE(Session(table, 3, session).ok());
  EXPECT_EQ(service_->LiveProductions(), 3);
  // Stream 2 is read last, from what was produced before its opening.
  service_->WaitUntilProducedAhead(session.streams(2).name());
  std::vector<std::int64_t> ids;
  ASSERT_TRUE(Read(session, session.streams(2).name(), 0, ids).ok());
  ASSERT_EQ(ids.size(), 3000u);
  // 9000 rows over three streams are 3000 each, so stream 2 starts at 6001.
  EXPECT_EQ(ids.front(), 6001);
  // A wait and not a plain comparison, since the production may end a little after the client has
  // seen its stream finish.
  ASSERT_TRUE(service_->WaitForLiveProductions(2));

  // A reset ends the productions nobody has opened; the streams are still
  // served, produced when opened.
  ASSERT_EQ(RawCall("POST", "_fake/reset", "{}").status, 200);
  ASSERT_TRUE(service_->WaitForLiveProductions(0));
  ids.clear();
  ASSERT_TRUE(Read(session, session.streams(0).name(), 0, ids).ok());
  ASSERT_EQ(ids.size(), 3000u);
  EXPECT_EQ(ids.back(), 3000);
}

TEST_F(ReadTablesTest, OnlyTheNewestSessionsAreProducedAhead) {
  auto const table = Table(Numbers(100));
  // One session more than are produced ahead. Each has a single stream, so live productions and
  // sessions can be compared one to one.
  std::vector<storage::ReadSession> sessions(testing_util::kFakeReadSessionsProducedAhead + 1);
  for (auto& session : sessions) ASSERT_TRUE(Session(table, 1, session).ok());
  EXPECT_EQ(service_->LiveProductions(),
            static_cast<int>(testing_util::kFakeReadSessionsProducedAhead));
  // The oldest is still served, produced when opened.
  std::vector<std::int64_t> ids;
  ASSERT_TRUE(Read(sessions.front(), sessions.front().streams(0).name(), 0, ids).ok());
  EXPECT_EQ(ids.size(), 100u);
}

TEST_F(ReadTablesTest, ACancelledOpeningReleasesItsProduction) {
  auto const table = Table(Numbers(50000));
  storage::ReadSession session;
  ASSERT_TRUE(Session(table, 1, session).ok());
  // A client whose flow-control window stays small: the stream (far larger)
  // cannot all be sent before the cancel, so its call, which owns the
  // production, is still open then.
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  // Without the bandwidth probe gRPC does not enlarge the window by itself, so the small lookahead
  // set below stays in force.
  args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
  args.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 16 * 1024);
  auto small_window = storage::TarnwellRead::NewStub(grpc::CreateCustomChannel(
      grpc_->plain_address(), grpc::InsecureChannelCredentials(), args));
  storage::ReadRowsRequest request;
  request.set_read_stream(session.streams(0).name());
  grpc::ClientContext context;
  auto reader = small_window->ReadRows(&context, request);
  storage::ReadRowsResponse response;
  ASSERT_TRUE(reader->Read(&response));
  EXPECT_EQ(response.row_count(), 4096);
  EXPECT_EQ(service_->LiveProductions(), 1);
  context.TryCancel();
  // Blocks that arrived before the cancel may still be delivered; they are read off until `Read`
  // turns false, after which `Finish` has the status.
  while (reader->Read(&response)) {
  }
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
  // The server learns of the cancel on its own time, so both this check and the next one wait for
  // it.
  EXPECT_TRUE(service_->WaitForLiveProductions(0));
  EXPECT_TRUE(grpc_->WaitForCancelled(std::string(testing_util::kTarnwellReadService) + "ReadRows", 1));
}

TEST_F(ReadTablesTest, TheServiceEndsWithItsServerWhateverItProducesAhead) {
  storage::ReadSession session;
  ASSERT_TRUE(Session(Table(Numbers(20000)), 2, session).ok());
  EXPECT_EQ(service_->LiveProductions(), 2);
  // Nothing the productions hold keeps the service (and so them) alive.
  std::weak_ptr<FakeTarnwellReadService> weak = service_;
  service_.reset();
  stub_.reset();
  grpc_.reset();
  EXPECT_TRUE(weak.expired());
}

// With a bound of one byte any result of these tests is over it. The newest is kept all the same,
// so each new query drops the one before.
class BoundedReadTablesTest : public ReadTablesTest {
 protected:
  BoundedReadTablesTest() : ReadTablesTest(1) {}
};

TEST_F(BoundedReadTablesTest, TheOldestResultIsDroppedTheNewestKept) {
  auto const first = Numbers(3000);
  // The name must be read before the second query runs, because the first job answers 404
  // afterwards.
  auto const first_table = Table(first);
  auto const second = Numbers(3000);
  EXPECT_FALSE(fake_.ResultKept("demo-project", first));
  EXPECT_TRUE(fake_.ResultKept("demo-project", second));
  EXPECT_EQ(Call("GET", "queries/" + first).status, 404);
  EXPECT_EQ(Call("GET", "jobs/" + first).status, 404);
  storage::ReadSession session;
  EXPECT_EQ(Session(first_table, 1, session).error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_TRUE(Session(Table(second), 1, session).ok());
  EXPECT_EQ(Call("GET", "queries/" + second).status, 200);
}

TEST_F(BoundedReadTablesTest, ADroppedResultEndsTheProductionOfItsStreams) {
  auto const first = Numbers(3000);
  storage::ReadSession session;
  // The session is opened while the first result is still kept, so its two productions are running
  // when the next query drops it.
  ASSERT_TRUE(Session(Table(first), 2, session).ok());
  EXPECT_EQ(service_->LiveProductions(), 2);
  auto const second = Numbers(3000);
  EXPECT_FALSE(fake_.ResultKept("demo-project", first));
  EXPECT_TRUE(service_->WaitForLiveProductions(0));
  std::vector<std::int64_t> ids;
  // The stream's name comes from a session that was granted, yet the opening is refused: a session
  // does not keep a dropped result alive.
  EXPECT_EQ(Read(session, session.streams(0).name(), 0, ids).error_code(),
            grpc::StatusCode::NOT_FOUND);
  EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
