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
#ifndef TW_TESTING_FAKE_SERVICE_GRPC_FAKE_TARNWELL_READ_SERVICE_H_
#define TW_TESTING_FAKE_SERVICE_GRPC_FAKE_TARNWELL_READ_SERVICE_H_

#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

inline constexpr char kTarnwellReadService[] =
    "/korvel.cloud.tarnwell.storage.v1.TarnwellRead/";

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

  // The next openings of `stream`, in order, after those scripted before.
  void Script(std::string const& stream, std::vector<Opening> openings);
  // The request offset of every opening of `stream` so far.
  std::vector<std::int64_t> Offsets(std::string const& stream) const;

  // The payload of the rows [from, to).
  static std::string Payload(std::int64_t from, std::int64_t to);

 private:
  FakeGrpcReply ReadRows(FakeGrpcCall const& call);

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
