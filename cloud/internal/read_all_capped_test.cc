#include "cloud/internal/read_all_capped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// Gives its body in pieces of at most `piece` bytes, then an optional error;
// keeps the size of the largest buffer it was given in `*largest`.
class PiecePayload : public HttpPayload {
 public:
  PiecePayload(std::string body, std::size_t piece, Status error = Status(),
               std::size_t* largest = nullptr)
      : body_(std::move(body)),
        piece_(piece),
        error_(std::move(error)),
        largest_(largest) {}
  bool HasUnreadData() const override { return offset_ < body_.size(); }
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override {
    if (largest_) *largest_ = std::max(*largest_, buffer.size());
    auto const n = std::min({buffer.size(), piece_, body_.size() - offset_});
    if (n == 0 && !error_.ok()) return error_;
    std::memcpy(buffer.data(), body_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  HttpResponseHeaders Headers() const override { return {}; }

 private:
  std::string body_;
  std::size_t piece_;
  Status error_;
  std::size_t* largest_;
  std::size_t offset_ = 0;
};

TEST(ReadAllCappedTest, Limits) {
  struct Case {
    std::size_t size;
    std::size_t piece;
    std::size_t limit;
    std::size_t read_size;
    bool ok;
  } const cases[] = {
      {0, 1, 10, 4, true},     {10, 3, 10, 4, true},  {11, 3, 10, 4, false},
      {11, 100, 10, 100, false}, {10, 100, 10, 100, true},
      {5000, 7, 5000, 1024, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.limit));
    std::string const body(c.size, 'x');
    auto read = ReadAllCapped(std::make_unique<PiecePayload>(body, c.piece),
                              c.limit, c.read_size);
    ASSERT_EQ(read.ok(), c.ok) << read.status();
    if (c.ok) {
      EXPECT_EQ(*read, body);
    } else {
      EXPECT_TRUE(IsResponseTooLarge(read.status())) << read.status();
    }
  }
  Status const broken(StatusCode::kUnavailable, "connection reset");
  auto read =
      ReadAllCapped(std::make_unique<PiecePayload>("abc", 2, broken), 10);
  EXPECT_EQ(read.status(), broken);
}

// A short answer is read into room that grows with it, not into a buffer
// of the limit's size (a token answer cost a megabyte per connection).
TEST(ReadAllCappedTest, RoomFollowsTheBody) {
  struct Case {
    std::size_t size;
    std::size_t largest;
  } const cases[] = {
      {300, kFirstReadSize},
      {100 * 1024, 128 * 1024},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.size);
    std::string const body(c.size, 'x');
    std::size_t largest = 0;
    auto read = ReadAllCapped(
        std::make_unique<PiecePayload>(body, 4096, Status(), &largest),
        kMaxTokenResponseBytes);
    ASSERT_TRUE(read.ok()) << read.status();
    EXPECT_EQ(*read, body);
    EXPECT_LE(largest, c.largest);
  }
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
