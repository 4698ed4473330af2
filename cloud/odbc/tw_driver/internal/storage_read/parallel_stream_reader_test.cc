// The parallel reader over the storage read client and the fake's read
// service: blocks in stream order, every row once across a resumed stream,
// permanent failures as records, and stops (SQLCancel, the query time-out,
// closing) that end stalled streams. Over streams of blocks made in the
// test: the decode pool keeps the order of many blocks per stream, holds
// no more than its bound of blocks per stream, and hands out a block that
// does not decode as its record at its place. Runs under ThreadSanitizer
// too.
#include "cloud/odbc/tw_driver/internal/storage_read/parallel_stream_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/process_threads.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_client.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_connection.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_options.h"
#include "cloud/internal/stream_range.h"
#include "testing/fake_service/grpc/avro_row_encoder.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::testing_util::AvroRowEncoder;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeReadTables;
using ::korvel::cloud::testing_util::FakeTarnwellReadService;
using ::testing::HasSubstr;

constexpr char kTable[] = "projects/p/datasets/d/tables/t";

// The columns of the rows both fakes serve: a required id and a label.
std::vector<tw::TableFieldSchema> IdLabelFields() {
  std::vector<tw::TableFieldSchema> fields(2);
  fields[0].name = "id";
  fields[0].type = "INT64";
  fields[0].mode = "REQUIRED";
  fields[1].name = "label";
  fields[1].type = "STRING";
  fields[1].mode = "NULLABLE";
  return fields;
}

// One table of `rows` rows (id 1.., label "n-<id>"), with a settable fault
// for the next stream.
class NumberTables : public FakeReadTables {
 public:
  explicit NumberTables(std::int64_t rows) : rows_(rows) {}
  std::optional<Table> Find(const std::string& table) override {
    if (table != kTable) return std::nullopt;
    return Table{nlohmann::json::parse(
                     R"([{"name":"id","type":"INT64","mode":"REQUIRED"},
                         {"name":"label","type":"STRING","mode":"NULLABLE"}])"),
                 rows_};
  }
  bool Rows(const std::string&, std::int64_t begin, std::int64_t end,
            std::string& out) override {
    for (auto i = begin; i < end; ++i) {
      if (i != begin) out += ',';
      out += R"({"f":[{"v":")" + std::to_string(i + 1) + R"("},{"v":"n-)" +
             std::to_string(i + 1) + R"("}]})";
    }
    return true;
  }
  StreamFault TakeStreamFault() override {
    std::lock_guard<std::mutex> lock(mu_);
    auto f = fault_;
    if (fault_.openings > 0 && --fault_.openings == 0) fault_ = StreamFault{};
    return f;
  }
  void Record(const std::string&, const std::string&, std::int64_t) override {}
  void SetFault(StreamFault f) {
    std::lock_guard<std::mutex> lock(mu_);
    fault_ = f;
  }

 private:
  std::int64_t rows_;
  std::mutex mu_;
  StreamFault fault_;
};

class NoBackoff : public internal::BackoffPolicy {
 public:
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    return std::make_unique<NoBackoff>();
  }
  std::chrono::milliseconds OnCompletion() override {
    return std::chrono::milliseconds(0);
  }
};

class ParallelStreamReaderTest : public ::testing::Test {
 protected:
  // `stall`: the streams' stall time-out (0: the default); `retry`: the
  // retry time of a failure episode (0: the default).
  void Start(std::int64_t rows, std::chrono::milliseconds stall = {},
             std::chrono::milliseconds retry = {}) {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    tables_ = std::make_shared<NumberTables>(rows);
    service_ = FakeTarnwellReadService::Install(*server_, tables_);
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    auto options =
        Options{}
            .set<EndpointOption>(server_->tls_address())
            .set<CARootsFilePathOption>(server_->ca_path())
            .set<GrpcChannelArgumentsNativeOption>(args)
            .set<UnifiedCredentialsOption>(std::make_shared<internal::AccessTokenConfig>(
                AccessToken{"t", std::chrono::system_clock::now()}))
            .set<tarnwell_storage_v1::TarnwellReadBackoffPolicyOption>(
                std::make_shared<NoBackoff>());
    if (stall.count() > 0) {
      options.set<tarnwell_storage_v1::TarnwellReadStreamStallTimeoutOption>(stall);
    }
    if (retry.count() > 0) {
      options.set<tarnwell_storage_v1::TarnwellReadRetryPolicyOption>(
          std::make_shared<tarnwell_storage_v1::TarnwellReadLimitedTimeRetryPolicy>(retry));
    }
    client_ = std::make_shared<tarnwell_storage_v1::TarnwellReadClient>(
        tarnwell_storage_v1::MakeTarnwellReadConnection(std::move(options)));
  }

  std::unique_ptr<ParallelStreamReader> Reader(int streams) {
    storage::CreateReadSessionRequest request;
    request.mutable_read_session()->set_table(kTable);
    request.mutable_read_session()->set_data_format(storage::AVRO);
    request.set_max_stream_count(streams);
    auto session = client_->CreateReadSession(request);
    EXPECT_TRUE(session.ok()) << session.status();
    if (!session.ok()) return nullptr;
    std::vector<std::string> names;
    for (const auto& s : session->streams()) names.push_back(s.name());
    streams_ = names;
    auto client = client_;
    return std::make_unique<ParallelStreamReader>(
        std::move(names),
        [client](const storage::ReadRowsRequest& r, Options o) {
          return client->ReadRows(r, std::move(o));
        },
        session->avro_schema().schema(), IdLabelFields(), 3);
  }

  // Every id handed out, in order, and the record that ended the read.
  static std::vector<std::int64_t> Drain(ParallelStreamReader& reader,
                                         odbc_internal::StatusRecord& ending) {
    std::vector<std::int64_t> ids;
    for (;;) {
      auto next = reader.Next(nullptr);
      if (!next.ok()) {
        ending = next.record_or_success();
        return ids;
      }
      if (!next->has_value()) return ids;
      for (const auto& row : (*next)->rows) {
        std::int64_t id = 0;
        std::memcpy(&id, row[0].data(), sizeof id);
        ids.push_back(id);
      }
    }
  }

  static std::vector<std::int64_t> Ids(std::int64_t n) {
    std::vector<std::int64_t> ids(n);
    for (std::int64_t i = 0; i != n; ++i) ids[i] = i + 1;
    return ids;
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<NumberTables> tables_;
  std::shared_ptr<FakeTarnwellReadService> service_;
  std::vector<std::string> streams_;
  std::shared_ptr<tarnwell_storage_v1::TarnwellReadClient> client_;
};

TEST_F(ParallelStreamReaderTest, BlocksComeInStreamOrder) {
  Start(50000);
  for (int streams : {1, 4, 8}) {
    SCOPED_TRACE(streams);
    auto reader = Reader(streams);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->stream_count(), static_cast<std::size_t>(streams));
    odbc_internal::StatusRecord ending;
    EXPECT_EQ(Drain(*reader, ending), Ids(50000));
    EXPECT_TRUE(ending.IsEmpty()) << ending.message;
  }
}

TEST_F(ParallelStreamReaderTest, ATransientFailureResumesAtItsOffset) {
  Start(20000);
  FakeReadTables::StreamFault fault;
  fault.after_rows = 5000;
  fault.code = grpc::StatusCode::UNAVAILABLE;
  tables_->SetFault(fault);
  auto reader = Reader(1);
  ASSERT_NE(reader, nullptr);
  odbc_internal::StatusRecord ending;
  EXPECT_EQ(Drain(*reader, ending), Ids(20000));
  EXPECT_TRUE(ending.IsEmpty()) << ending.message;
  EXPECT_THAT(service_->Offsets(streams_[0]), ::testing::ElementsAre(0, 5000));
}

TEST_F(ParallelStreamReaderTest, APermanentFailureIsARecordNamingTheService) {
  Start(20000);
  FakeReadTables::StreamFault fault;
  fault.after_rows = 0;
  fault.code = grpc::StatusCode::PERMISSION_DENIED;
  tables_->SetFault(fault);
  auto reader = Reader(1);
  ASSERT_NE(reader, nullptr);
  odbc_internal::StatusRecord ending;
  EXPECT_TRUE(Drain(*reader, ending).empty());
  EXPECT_FALSE(ending.IsEmpty());
  EXPECT_THAT(ending.message, HasSubstr("storage read service"));
}

TEST_F(ParallelStreamReaderTest, StopsEndStalledStreams) {
  Start(20000);
  struct Case {
    const char* name;
    std::uint64_t timeout_seconds;  // of the bound; 0: cancelled
    const char* sql_state;
  } const cases[] = {{"cancel", 0, "HY008"}, {"query time-out", 1, "HYT00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReadTables::StreamFault fault;
    fault.after_rows = 10;
    fault.hang = true;
    tables_->SetFault(fault);
    // One stream: the fault is the next opening's.
    auto reader = Reader(1);
    ASSERT_NE(reader, nullptr);
    auto first = reader->Next(nullptr);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->rows.size(), 10u);
    auto bound = odbc_tarnwell_client_interface::MakeCallBound(
        odbc_tarnwell_client_interface::BoundKind::kQuery, c.timeout_seconds);
    if (c.timeout_seconds == 0) bound->Cancel();
    auto next = reader->Next(bound);
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.record_or_success().sql_state, c.sql_state);
    // The readers are gone: stopping again returns at once.
    reader->Stop();
  }
}

// A stream that stalls (no query time-out, nobody cancels) is ended by its
// stall time-out and resumed at its offset: every row comes once. One that
// stalls at every opening ends, once the retries are spent, with 08S01
// naming the storage read service.
TEST_F(ParallelStreamReaderTest, AStalledStreamResumesOrEndsWith08S01) {
  // A stall bound well above the pauses of a loaded machine.
  Start(20000, std::chrono::seconds(2));
  FakeReadTables::StreamFault once;
  once.after_rows = 5000;
  once.hang = true;
  tables_->SetFault(once);
  auto reader = Reader(1);
  ASSERT_NE(reader, nullptr);
  odbc_internal::StatusRecord ending;
  EXPECT_EQ(Drain(*reader, ending), Ids(20000));
  EXPECT_TRUE(ending.IsEmpty()) << ending.message;
  const auto offsets = service_->Offsets(streams_[0]);
  ASSERT_GE(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 5000);
  reader.reset();

  // Every opening hangs before its first row: each stall counts.
  Start(20000, std::chrono::milliseconds(300), std::chrono::milliseconds(1500));
  FakeReadTables::StreamFault always;
  always.after_rows = 0;
  always.hang = true;
  always.openings = -1;
  tables_->SetFault(always);
  reader = Reader(1);
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(Drain(*reader, ending).empty());
  EXPECT_EQ(ending.sql_state, "08S01");
  EXPECT_THAT(ending.message, HasSubstr("storage read service"));
  EXPECT_THAT(ending.message, HasSubstr("sent nothing on the stream for 300 ms"));
  EXPECT_GE(service_->Offsets(streams_[0]).size(), 2u);
}

TEST_F(ParallelStreamReaderTest, TheStatementsStopReachesAWaitingNext) {
  Start(20000);
  FakeReadTables::StreamFault fault;
  fault.after_rows = 0;
  fault.hang = true;
  tables_->SetFault(fault);
  auto reader = Reader(1);
  ASSERT_NE(reader, nullptr);
  // SQLCancel from another thread cancels the reader's stop.
  std::thread canceller([stop = reader->stop()] { stop->Cancel(); });
  auto next = reader->Next(nullptr);
  canceller.join();
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.record_or_success().sql_state, "HY008");
}

TEST_F(ParallelStreamReaderTest, ClosingEarlyJoinsReadersOnFullQueues) {
  Start(200000);
  auto reader = Reader(4);
  ASSERT_NE(reader, nullptr);
  auto first = reader->Next(nullptr);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->has_value());
  reader.reset();  // the readers wait on full queues or on the network
}

// At process exit the reader's exit stop ends every receiver and decode
// thread: one in a stalled stream's read, those
// waiting on full queues and the decoders waiting for work. Run in a child
// process of its own, as the exit is final there.
TEST_F(ParallelStreamReaderTest, AnExitStopsEveryReaderThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Start(200000);
        FakeReadTables::StreamFault fault;
        fault.after_rows = 10;
        fault.hang = true;
        tables_->SetFault(fault);
        auto reader = Reader(4);
        if (reader == nullptr) std::_Exit(3);
        auto first = reader->Next(nullptr);
        if (!first.ok() || !first->has_value()) std::_Exit(4);
        // The reader's threads are the process's owned threads.
        if (internal::ProcessThreads::LiveThreadCount() <
            reader->stream_count() + reader->decode_thread_count()) {
          std::_Exit(2);
        }
        // Returns as soon as every thread has ended; the bound only limits
        // how long a thread that cannot be stopped is waited for.
        const bool stopped =
            internal::ProcessThreads::StopAllForExit(std::chrono::seconds(20));
        std::_Exit(stopped ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Streams "s0", "s1", ... of blocks encoded here: block b of stream s holds
// ids from s * kStreamIds + b * kRowsPerBlock + 1 on. Counts the blocks
// each stream has handed to its receiver.
class MadeStreams {
 public:
  static constexpr std::int64_t kRowsPerBlock = 50;
  static constexpr std::int64_t kStreamIds = 1000000;

  MadeStreams(int streams, int blocks_per_stream)
      : encoder_(nlohmann::json::parse(
            R"([{"name":"id","type":"INT64","mode":"REQUIRED"},
                {"name":"label","type":"STRING","mode":"NULLABLE"}])")),
        blocks_(streams) {
    for (int s = 0; s != streams; ++s) {
      for (int b = 0; b != blocks_per_stream; ++b) {
        std::string block;
        for (std::int64_t r = 0; r != kRowsPerBlock; ++r) {
          const auto id = s * kStreamIds + b * kRowsPerBlock + r + 1;
          encoder_.AppendRow(
              {{"f", {{{"v", std::to_string(id)}}, {{"v", "n-" + std::to_string(id)}}}}},
              block);
        }
        blocks_[s].push_back(std::move(block));
      }
    }
    served_.assign(streams, 0);
  }

  // Makes block `b` of stream `s` bytes that do not read.
  void Spoil(int s, int b) { blocks_[s][b] = std::string("\x02\x02\x01", 3); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (std::size_t s = 0; s != blocks_.size(); ++s) names.push_back("s" + std::to_string(s));
    return names;
  }

  ParallelStreamReader::Opener Opener() {
    return [this](const storage::ReadRowsRequest& request, Options) {
      const auto s = static_cast<std::size_t>(std::stoi(request.read_stream().substr(1)));
      auto next = std::make_shared<std::size_t>(0);
      return internal::MakeStreamRange<storage::ReadRowsResponse>(
          [this, s, next]() -> std::variant<Status, storage::ReadRowsResponse> {
            if (*next == blocks_[s].size()) return Status();
            storage::ReadRowsResponse response;
            response.mutable_avro_rows()->set_serialized_binary_rows(blocks_[s][*next]);
            response.mutable_avro_rows()->set_row_count(kRowsPerBlock);
            ++*next;
            std::lock_guard<std::mutex> lock(mu_);
            ++served_[s];
            served_changed_.notify_all();
            return response;
          });
    };
  }

  std::string schema() const { return encoder_.schema(); }
  std::size_t served(std::size_t s) {
    std::lock_guard<std::mutex> lock(mu_);
    return served_[s];
  }
  void WaitServed(std::size_t s, std::size_t count) {
    std::unique_lock<std::mutex> lock(mu_);
    served_changed_.wait(lock, [&] { return served_[s] >= count; });
  }

 private:
  AvroRowEncoder encoder_;
  std::vector<std::vector<std::string>> blocks_;
  std::mutex mu_;
  std::condition_variable served_changed_;
  std::vector<std::size_t> served_;
};

std::vector<std::int64_t> IdsOf(const ResultSet& block) {
  std::vector<std::int64_t> ids;
  for (const auto& row : block.rows) {
    std::int64_t id = 0;
    std::memcpy(&id, row[0].data(), sizeof id);
    ids.push_back(id);
  }
  return ids;
}

TEST(ParallelDecodeTest, ThePoolIsBoundedByTheBlocksWaitingAndTheCores) {
  struct Case {
    std::size_t asked, streams;
    unsigned cores;
    std::size_t started;
  } const cases[] = {
      {100000, 16, 15, 15},
      {2147483647, 16, 0, kBlocksInFlightOfStreamRead + 15 * kBlocksInFlight},
      {100000, 1, 64, kBlocksInFlightOfStreamRead},
      {3, 16, 15, 3},
      {0, 1, 4, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UsefulDecodeThreads(c.asked, c.streams, c.cores), c.started)
        << c.asked << " over " << c.streams << " streams on " << c.cores << " cores";
  }
  // A reader asked for MaxThreads=100000 decode threads starts the useful
  // ones only, and reads every row.
  MadeStreams made(2, 5);
  ParallelStreamReader reader(made.Names(), made.Opener(), made.schema(),
                              IdLabelFields(), 100000);
  EXPECT_EQ(reader.decode_thread_count(),
            UsefulDecodeThreads(100000, 2, std::thread::hardware_concurrency()));
  std::size_t rows = 0;
  for (;;) {
    auto next = reader.Next(nullptr);
    ASSERT_TRUE(next.ok()) << next.record_or_success().message;
    if (!next->has_value()) break;
    rows += (*next)->rows.size();
  }
  EXPECT_EQ(rows, 2u * 5u * MadeStreams::kRowsPerBlock);
}

TEST(ParallelDecodeTest, ManyBlocksPerStreamKeepTheirOrderOnEveryPoolSize) {
  constexpr int kStreams = 3;
  constexpr int kBlocks = 12;
  for (std::size_t threads : {1, 2, 5, 8}) {
    SCOPED_TRACE(threads);
    MadeStreams made(kStreams, kBlocks);
    ParallelStreamReader reader(made.Names(), made.Opener(), made.schema(),
                                IdLabelFields(), threads);
    std::vector<std::int64_t> ids;
    for (;;) {
      auto next = reader.Next(nullptr);
      ASSERT_TRUE(next.ok()) << next.record_or_success().message;
      if (!next->has_value()) break;
      for (auto id : IdsOf(**next)) ids.push_back(id);
    }
    std::vector<std::int64_t> expected;
    for (int s = 0; s != kStreams; ++s) {
      for (std::int64_t i = 1; i <= kBlocks * MadeStreams::kRowsPerBlock; ++i) {
        expected.push_back(s * MadeStreams::kStreamIds + i);
      }
    }
    EXPECT_EQ(ids, expected);
  }
}

TEST(ParallelDecodeTest, TablesHandedBackServeLaterBlocksWithTheirOwnRows) {
  constexpr int kStreams = 2;
  constexpr int kBlocks = 10;
  for (std::size_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    MadeStreams made(kStreams, kBlocks);
    ParallelStreamReader reader(made.Names(), made.Opener(), made.schema(),
                                IdLabelFields(), threads);
    std::vector<std::int64_t> ids;
    std::vector<std::string> labels;
    for (;;) {
      auto next = reader.Next(nullptr);
      ASSERT_TRUE(next.ok()) << next.record_or_success().message;
      if (!next->has_value()) break;
      ResultSet block = **std::move(next);
      for (auto id : IdsOf(block)) ids.push_back(id);
      for (const auto& row : block.rows) labels.push_back(std::string(row[1].text()));
      reader.Recycle(std::move(block.rows));
    }
    std::vector<std::int64_t> expected;
    std::vector<std::string> expected_labels;
    for (int s = 0; s != kStreams; ++s) {
      for (std::int64_t i = 1; i <= kBlocks * MadeStreams::kRowsPerBlock; ++i) {
        expected.push_back(s * MadeStreams::kStreamIds + i);
        expected_labels.push_back("n-" + std::to_string(expected.back()));
      }
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(labels, expected_labels);
  }
}

TEST(ParallelDecodeTest, AStreamHoldsAtMostItsBoundOfBlocks) {
  constexpr int kBlocks = 30;
  MadeStreams made(2, kBlocks);
  ParallelStreamReader reader(made.Names(), made.Opener(), made.schema(),
                              IdLabelFields(), 4);
  // Each stream fills its queue and its receiver holds one more block
  // while it waits for room; the stream being read has the larger queue.
  const std::size_t held_read = kBlocksInFlightOfStreamRead + 1;
  const std::size_t held_waiting = kBlocksInFlight + 1;
  made.WaitServed(0, held_read);
  made.WaitServed(1, held_waiting);
  for (std::size_t taken = 1; taken <= kBlocks; ++taken) {
    auto next = reader.Next(nullptr);
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(next->has_value());
    EXPECT_LE(made.served(0), std::min<std::size_t>(kBlocks, taken + held_read));
  }
  // The second stream was not read past its bound while the first was.
  EXPECT_EQ(made.served(1), held_waiting);
  // Once it is the stream read, it fills the larger queue, and no more.
  auto next = reader.Next(nullptr);
  ASSERT_TRUE(next.ok());
  ASSERT_TRUE(next->has_value());
  made.WaitServed(1, 1 + held_read);
  // Stopping joins the receivers: the count they leave is final, so the
  // bound is checked against what they read, not a moment of their reading.
  reader.Stop();
  EXPECT_EQ(made.served(1), 1 + held_read);
}

TEST(ParallelDecodeTest, ABlockThatDoesNotDecodeEndsTheReadAtItsPlace) {
  MadeStreams made(2, 6);
  made.Spoil(1, 3);
  ParallelStreamReader reader(made.Names(), made.Opener(), made.schema(),
                              IdLabelFields(), 4);
  std::size_t blocks = 0;
  odbc_internal::StatusRecord ending;
  for (;;) {
    auto next = reader.Next(nullptr);
    if (!next.ok()) {
      ending = next.record_or_success();
      break;
    }
    ASSERT_TRUE(next->has_value()) << "the read ended without the record";
    ++blocks;
  }
  // All of stream 0 and the three blocks of stream 1 before the spoilt one.
  EXPECT_EQ(blocks, 6u + 3u);
  EXPECT_EQ(ending.sql_state, "HY000");
  EXPECT_THAT(ending.message, HasSubstr("cannot be read"));
  // Nothing comes after the record.
  auto after = reader.Next(nullptr);
  EXPECT_TRUE(!after.ok() || !after->has_value());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
