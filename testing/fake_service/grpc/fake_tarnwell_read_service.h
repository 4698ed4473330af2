// Default handlers of the storage read service for a `FakeGrpcServer`.
//
// CreateReadSession answers a session "sessions/<n>" over the request's
// table with `max_stream_count` streams (at least one, at most four) named
// "<session>/streams/<i>". SplitReadStream answers the streams "<name>/p"
// and "<name>/r". ReadRows serves row blocks whose payloads are opaque
// bytes naming the rows they stand for ("rows <from>-<to>"); nothing
// decodes them. An opening of a stream follows the next script given for
// it (its row counts answered from the request's offset, then its status);
// unscripted openings serve the rows from the offset up to the default
// total in blocks of ten, then OK. The offset of every opening is recorded.
//
// Installed over `FakeReadTables` (the fake warehouse's destination tables)
// it serves real rows instead: CreateReadSession answers AVRO (also for
// DATA_FORMAT_UNSPECIFIED; ARROW is FAILED_PRECONDITION, an unknown table
// NOT_FOUND) with the table's Avro schema and splits its rows into up to
// `max_stream_count` contiguous streams (at most 16); ReadRows sends the
// stream's rows from the request's offset in Avro blocks encoded from the
// cells of the tables' row source. Every stream of a new session is
// produced at once from its start, ahead of its reader, up to
// `kFakeReadStreamAheadBytes` of blocks, so that a stream is ready by the
// time a client that reads the streams one after the other reaches it; an
// opening at another offset (a resume) is produced from there when it
// comes. An opening's production ends with its call; the productions not
// yet read end when the tables forget their table (a dropped result) or
// every table (a reset), when `kFakeReadSessionsProducedAhead` newer
// sessions have come, and with the service. The tables' stream fault,
// taken by each opening, cuts it after a number of rows with a status, or
// hangs it there until the client cancels.
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_TARNWELL_READ_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_TARNWELL_READ_SERVICE_H_

#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"
#include "testing/fake_service/grpc/avro_block_production.h"
#include "testing/fake_service/grpc/avro_row_encoder.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

inline constexpr char kTarnwellReadService[] =
    "/korvel.cloud.tarnwell.storage.v1.TarnwellRead/";

// Rows per ReadRows response of a served table.
inline constexpr std::int64_t kFakeReadRowsPerBlock = 4096;
// The most streams a session gets.
inline constexpr int kFakeReadMaxStreams = 16;
// The encoded blocks a stream holds ahead of its reader at most.
inline constexpr std::size_t kFakeReadStreamAheadBytes = std::size_t{256} << 20;
// The newest sessions whose streams are produced ahead; an older one's
// streams are produced when opened.
inline constexpr std::size_t kFakeReadSessionsProducedAhead = 4;
// Threads reading the rows of one long stream at once, each a part of it
// on a cursor of its own, and threads encoding its blocks, in sessions of
// at most `kFakeReadFewStreams` streams; the streams of larger sessions
// get one cursor and an encoder less.
inline constexpr int kFakeReadFewStreams = 2;
inline constexpr int kFakeReadCursorsPerStream = 2;
inline constexpr int kFakeReadEncodersPerStream = 3;

// What the read service serves rows from. Called from server threads.
class FakeReadTables {
 public:
  struct Table {
    nlohmann::json fields;  // the service schema's fields
    std::int64_t rows = 0;
  };
  // A fault of the next opened stream.
  struct StreamFault {
    std::int64_t after_rows = -1;  // none when negative
    grpc::StatusCode code = grpc::StatusCode::OK;
    bool hang = false;  // stall there instead of failing
    // The openings that take it: this many next ones (every one when
    // negative).
    int openings = 1;
  };

  virtual ~FakeReadTables() = default;
  // The table "projects/<p>/datasets/<d>/tables/<t>"; none when unknown
  // (or dropped).
  virtual std::optional<Table> Find(std::string const& table) = 0;
  // Appends the row JSON of rows [begin, end) joined by commas; false when
  // the table is gone.
  virtual bool Rows(std::string const& table, std::int64_t begin,
                    std::int64_t end, std::string& out) = 0;
  // The rows [begin, end) of a table read in order, block by block.
  class RowSource {
   public:
    virtual ~RowSource() = default;
    // Adds the cells of up to `count` next rows to `out` (reset to the
    // table's columns); false when the table is gone or its rows cannot be
    // read.
    virtual bool Next(std::int64_t count, CellRows& out) = 0;
  };
  // A source of the rows [begin, end) of `table`, used by one thread at a
  // time. By default it reads them through `Rows`; a table may read them
  // on its own, so that streams read at once do not wait on each other.
  virtual std::unique_ptr<RowSource> OpenRows(std::string const& table,
                                              std::int64_t begin, std::int64_t end);
  // The fault set for the next stream opening, taken once by each of the
  // openings it is for (and then cleared).
  virtual StreamFault TakeStreamFault() = 0;
  // Notes a call in the request record: its method name, target (table or
  // stream) and, for ReadRows, the offset.
  virtual void Record(std::string const& method, std::string const& target,
                      std::int64_t offset) = 0;
  // `forget` is called (on no lock of the tables) with a table that is
  // gone, or with "" when every table's reads are to end. By default it is
  // never called.
  virtual void OnForget(std::function<void(std::string const& table)> forget) {
    (void)forget;
  }
};

class FakeTarnwellReadService {
 public:
  // One opening of a stream.
  struct Opening {
    Opening() = default;
    Opening(std::vector<std::int64_t> rows,
            grpc::StatusCode c = grpc::StatusCode::OK, std::string m = {},
            bool h = false)
        : row_counts(std::move(rows)), code(c), message(std::move(m)), hang(h) {}

    std::vector<std::int64_t> row_counts;
    grpc::StatusCode code = grpc::StatusCode::OK;
    std::string message;
    // After the responses, no status until the client cancels.
    bool hang = false;
  };

  static std::shared_ptr<FakeTarnwellReadService> Install(
      FakeGrpcServer& server, std::int64_t default_rows = 100);
  // Serving the rows of `tables`.
  static std::shared_ptr<FakeTarnwellReadService> Install(
      FakeGrpcServer& server, std::shared_ptr<FakeReadTables> tables);

  // The next openings of `stream`, in order, after those scripted before.
  void Script(std::string const& stream, std::vector<Opening> openings);
  // The request offset of every opening of `stream` so far.
  std::vector<std::int64_t> Offsets(std::string const& stream) const;

  // The payload of the rows [from, to).
  static std::string Payload(std::int64_t from, std::int64_t to);

  // Stream productions alive now (produced ahead or serving a call).
  int LiveProductions() const;
  // Blocks until exactly `count` productions are alive; false only when
  // that does not happen within a minute (the test has failed by then).
  bool WaitForLiveProductions(int count) const;
  // Blocks until the stream's production ahead (if any) has paused on its
  // bound or produced the whole stream.
  void WaitUntilProducedAhead(std::string const& stream) const;
  // Ends the productions ahead of `table`'s streams (of every table when
  // empty).
  void Forget(std::string const& table);

 private:
  FakeGrpcReply ReadRows(FakeGrpcCall const& call);
  FakeGrpcReply CreateTableSession(FakeGrpcCall const& call);
  FakeGrpcReply ReadTableRows(FakeGrpcCall const& call);

  // A stream of a served table: its rows [begin, end).
  struct TableStream {
    std::string table;
    nlohmann::json fields;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    int streams = 1;  // of its session
  };
  // A production of the rows [first, end) of `stream` (offsets in it).
  std::unique_ptr<AvroBlockProduction> Produce(TableStream const& stream, std::int64_t first,
                                               std::int64_t end);

  struct ProductionCount {
    std::mutex mu;
    std::condition_variable cv;
    int live = 0;
  };
  std::shared_ptr<FakeReadTables> tables_;
  std::map<std::string, TableStream> table_streams_;
  // Productions from the start of streams no call has opened yet.
  std::map<std::string, std::shared_ptr<AvroBlockProduction>> ahead_;
  std::deque<std::string> produced_sessions_;  // oldest first
  std::shared_ptr<ProductionCount> productions_ = std::make_shared<ProductionCount>();

  mutable std::mutex mu_;
  std::int64_t default_rows_ = 100;
  int sessions_ = 0;
  std::map<std::string, std::deque<Opening>> scripts_;
  std::map<std::string, std::vector<std::int64_t>> offsets_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_FAKE_SERVICE_GRPC_FAKE_TARNWELL_READ_SERVICE_H_
