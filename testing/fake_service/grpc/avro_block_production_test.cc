// A stream's blocks produced ahead: in row order whatever encoder finishes
// first, paused on the byte bound until taken, the rows before a failing
// read served before its status, and the threads gone with the production.
#include "testing/fake_service/grpc/avro_block_production.h"

#include <avro.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

// Neither field names a mode, so both are nullable: in the Avro row each is a union, which `Ids`
// has to step into before it can read the number.
nlohmann::json const kFields = nlohmann::json::parse(
    R"([{"name": "id", "type": "INT64"}, {"name": "label", "type": "STRING"}])");

// Rows numbered from `first`, as many as asked; reads past `fail_at` fail.
struct Counting {
  // Atomic because the cursor threads count here while the test thread looks at the total.
  std::atomic<int> reads{0};
  // A row number, not a count of reads; negative means that no read fails.
  std::int64_t fail_at = -1;
};

// The readers of all cursors share one `counting`. The end of the part is ignored, as each read is
// told how many rows to add.
AvroBlockProduction::OpenRows NumberedRows(std::shared_ptr<Counting> counting) {
  return [counting](std::int64_t first, std::int64_t) -> AvroBlockProduction::ReadRows {
    // Kept on the heap because the lambda goes into a `std::function`, whose copies must advance
    // one common position.
    auto next = std::make_shared<std::int64_t>(first);
    return [counting, next](std::int64_t count, CellRows& out) {
      ++counting->reads;
      for (std::int64_t i = 0; i != count; ++i, ++*next) {
        // Failing in the middle of a block gives up the whole block: with `fail_at` 35 the read of
        // rows 30 to 39 has already added 30 to 34 when it returns false.
        if (counting->fail_at >= 0 && *next >= counting->fail_at) return false;
        auto const at = out.AddRow();
        out.SetInteger(at, *next);
        out.Set(at + 1) = "row " + std::to_string(*next);
      }
      return true;
    };
  };
}

// The ids of the rows of one serialised response.
std::vector<std::int64_t> Ids(std::string const& bytes) {
  storage::ReadRowsResponse response;
  EXPECT_TRUE(response.ParseFromString(bytes));
  std::vector<std::int64_t> ids;
  // The rows carry no schema of their own, so the reader takes the one that an encoder derives
  // from the same fields.
  auto const schema_json = AvroRowEncoder(kFields).schema();
  avro_schema_t schema = nullptr;
  EXPECT_EQ(avro_schema_from_json_length(schema_json.data(), schema_json.size(), &schema), 0);
  auto* iface = avro_generic_class_from_schema(schema);
  avro_value_t row;
  avro_generic_value_new(iface, &row);
  // The reader works on these bytes in place, so `response` has to outlive it.
  auto const& rows = response.avro_rows().serialized_binary_rows();
  auto reader = avro_reader_memory(rows.data(), static_cast<int64_t>(rows.size()));
  for (std::int64_t i = 0; i != response.row_count(); ++i) {
    // Leaves the loop at the first row that does not decode; the comparison of counts below then
    // reports the shortfall.
    if (avro_value_read(reader, &row) != 0) break;
    avro_value_t cell, id;
    avro_value_get_by_index(&row, 0, &cell, nullptr);
    avro_value_get_current_branch(&cell, &id);
    std::int64_t v = 0;
    avro_value_get_long(&id, &v);
    ids.push_back(v);
  }
  // The loop ran to the response's own row count, so this also checks that the two counts in the
  // message agree.
  EXPECT_EQ(static_cast<std::int64_t>(ids.size()), response.avro_rows().row_count());
  avro_reader_free(reader);
  avro_value_decref(&row);
  avro_value_iface_decref(iface);
  avro_schema_decref(schema);
  return ids;
}

// The ids of every row the production hands out, until its end (`status`).
std::vector<std::int64_t> AllIds(AvroBlockProduction& production, grpc::Status& status) {
  std::vector<std::int64_t> ids;
  std::string bytes;
  while (production.Next(bytes, status)) {
    auto block = Ids(bytes);
    ids.insert(ids.end(), block.begin(), block.end());
  }
  return ids;
}

// Ten rows to a block, so with one cursor block n starts at row `first` + 10n. Three encoders
// allow blocks to finish out of order, and `ahead_bytes` stays at its large default unless a test
// lowers it.
AvroBlockProduction::Config Rows(std::int64_t first, std::int64_t end) {
  AvroBlockProduction::Config config;
  config.fields = kFields;
  config.first = first;
  config.end = end;
  config.rows_per_block = 10;
  config.encoders = 3;
  config.unreadable = grpc::Status(grpc::StatusCode::NOT_FOUND, "gone");
  return config;
}

TEST(AvroBlockProductionTest, BlocksComeInRowOrderFromTheFirstRow) {
  for (int cursors : {1, 3}) {
    SCOPED_TRACE(cursors);
    auto counting = std::make_shared<Counting>();
    auto config = Rows(7, 1005);
    config.cursors = cursors;
    config.blocks_per_cursor = 2;
    AvroBlockProduction production(config, NumberedRows(counting));
    grpc::Status status;
    auto const ids = AllIds(production, status);
    EXPECT_TRUE(status.ok()) << status.error_message();
    // 1005 - 7 = 998 rows, not a multiple of ten, so a short block has to come through as well.
    ASSERT_EQ(ids.size(), 998u);
    for (std::size_t i = 0; i != ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int64_t>(i + 7));
  }
}

TEST(AvroBlockProductionTest, APartFarAheadNeverHoldsUpTheOneBeingRead) {
  // Each of the later parts fills the bound alone; the first still goes on.
  auto counting = std::make_shared<Counting>();
  auto config = Rows(0, 3000);
  config.cursors = 3;
  config.blocks_per_cursor = 1;
  // One encoded block of a later part is enough to reach this bound. If it also held back the
  // cursor whose block `Next` waits for, the loop below would hang.
  config.ahead_bytes = 1;
  AvroBlockProduction production(config, NumberedRows(counting));
  std::int64_t rows = 0;
  std::string bytes;
  grpc::Status status;
  while (production.Next(bytes, status)) {
    auto block = Ids(bytes);
    ASSERT_FALSE(block.empty());
    // The ids start at 0, so the number of rows taken so far is the id that must come next.
    ASSERT_EQ(block.front(), rows);
    rows += static_cast<std::int64_t>(block.size());
  }
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(rows, 3000);
}

TEST(AvroBlockProductionTest, ProductionPausesOnTheBoundUntilBlocksAreTaken) {
  auto counting = std::make_shared<Counting>();
  auto config = Rows(0, 100000);
  config.ahead_bytes = 1;  // one encoded block reaches it
  AvroBlockProduction production(config, NumberedRows(counting));
  production.WaitUntilIdle();
  // Each read fills one block, so this is also the number of blocks that can be taken without any
  // further read.
  auto const paused = counting->reads.load();
  // The block over the bound, and those already handed to the encoders
  // (two per encoder at most).
  EXPECT_GE(paused, 1);
  // One block that reaches the bound plus two for each of the three encoders: seven reads at most.
  EXPECT_LE(paused, 1 + 2 * 3);
  EXPECT_GT(production.ready_bytes(), 0u);

  // Taking what was produced lets production go on.
  std::string bytes;
  grpc::Status status;
  for (int i = 0; i != paused; ++i) {
    ASSERT_TRUE(production.Next(bytes, status));
    EXPECT_EQ(Ids(bytes).front(), 10 * i);
  }
  production.WaitUntilIdle();
  EXPECT_GT(counting->reads.load(), paused);
  // Taking the blocks makes room for one more round of the same size, again seven at most.
  EXPECT_LE(counting->reads.load(), paused + 1 + 2 * 3);
}

TEST(AvroBlockProductionTest, RowsBeforeAFailingReadComeFirstThenItsStatus) {
  for (int cursors : {1, 4}) {
    SCOPED_TRACE(cursors);
    auto counting = std::make_shared<Counting>();
    // Row 35 lies in the block 30 to 39, which is lost as a whole, so 30 rows remain and the last
    // id is 29. With four cursors a later part may fail first, yet the earliest failing block must
    // decide where the stream ends.
    counting->fail_at = 35;
    auto config = Rows(0, 100);
    config.cursors = cursors;
    config.blocks_per_cursor = 1;
    AvroBlockProduction production(config, NumberedRows(counting));
    grpc::Status status;
    auto const ids = AllIds(production, status);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
    ASSERT_EQ(ids.size(), 30u);
    EXPECT_EQ(ids.back(), 29);
  }
}

TEST(AvroBlockProductionTest, RowsThatCannotBeOpenedEndWithTheStatus) {
  // An empty `ReadRows` is the null reader of a source that cannot be opened, so the status has to
  // come without any row before it.
  AvroBlockProduction production(Rows(0, 100), [](std::int64_t, std::int64_t) { return AvroBlockProduction::ReadRows(); });
  std::string bytes;
  grpc::Status status;
  EXPECT_FALSE(production.Next(bytes, status));
  EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
}

TEST(AvroBlockProductionTest, StopEndsAWaitingReaderAndTheDestructorTheThreads) {
  auto counting = std::make_shared<Counting>();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto config = Rows(0, 1000000);
  config.ahead_bytes = 1;
  config.on_end = [ended] { *ended = true; };
  auto production = std::make_unique<AvroBlockProduction>(config, NumberedRows(counting));
  // With a million rows and a bound of one byte, production cannot have finished by itself here.
  // Blocks that are already encoded must not come out after this either.
  production->Stop(grpc::Status(grpc::StatusCode::CANCELLED, "stopped"));
  std::string bytes;
  grpc::Status status;
  EXPECT_FALSE(production->Next(bytes, status));
  EXPECT_EQ(status.error_code(), grpc::StatusCode::CANCELLED);
  // `on_end` belongs to the destructor: `Stop` alone must not call it.
  EXPECT_FALSE(*ended);
  production.reset();
  EXPECT_TRUE(*ended);
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
