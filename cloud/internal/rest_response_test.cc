/*
 * Checks how a response body is drained and how an HTTP code and a body become a `Status`, without
 * a network. `FakePayload` scripts the reads and a final failure, and `FakeResponse` pairs such a
 * payload with a code, so the functions under test run over controlled input. The read counters
 * live in the test, because `ReadAll` takes ownership of the payload and it cannot be asked
 * afterwards.
 */
#include "cloud/internal/rest_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// A payload that hands out `body` in reads of at most `step` bytes, then
// fails with `error` if one is given. It counts the reads and keeps the
// largest buffer it was given, when asked to.
class FakePayload : public HttpPayload {
 public:
  // `reads` and `largest` are borrowed and may be null; when given, they must outlive the payload.
  // With an OK `error` the body ends normally, by a read of zero bytes.
  FakePayload(std::string body, std::size_t step, Status error = {},
              int* reads = nullptr, std::size_t* largest = nullptr)
      : body_(std::move(body)), step_(step), error_(std::move(error)),
        reads_(reads), largest_(largest) {}
  bool HasUnreadData() const override { return offset_ < body_.size(); }
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override {
    if (reads_) ++*reads_;
    if (largest_) *largest_ = std::max(*largest_, buffer.size());
    // The smallest of three bounds wins: with a step of 3, a buffer of 8 and 1 byte left, one byte
    // is handed out.
    auto n = std::min({step_, buffer.size(), body_.size() - offset_});
    // The error waits until the body is used up, so a reader of a non-empty body has already
    // collected bytes when it fails.
    if (n == 0 && !error_.ok()) return error_;
    std::memcpy(buffer.data(), body_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  HttpResponseHeaders Headers() const override { return headers; }
  // Public so that a test can add headers before it gives the payload away.
  HttpResponseHeaders headers;

 private:
  std::string body_;
  std::size_t step_;
  std::size_t offset_ = 0;
  Status error_;
  int* reads_;
  std::size_t* largest_;
};

class FakeResponse : public RestResponse {
 public:
  FakeResponse(int code, std::unique_ptr<HttpPayload> p)
      : code_(code), payload_(std::move(p)) {}
  int StatusCode() const override { return code_; }
  HttpResponseHeaders Headers() const override { return {}; }
  std::unique_ptr<HttpPayload> ExtractPayload() && override {
    return std::move(payload_);
  }

 private:
  int code_;
  std::unique_ptr<HttpPayload> payload_;
};

// A read of zero bytes marks the end, so one more read follows the data: ten bytes in chunks of
// four arrive as 4, 4 and 2, then 0, which makes four reads.
TEST(ReadAll, DrainsInChunks) {
  struct Case {
    std::string body;
    std::size_t chunk;
    int reads;
  } const cases[] = {
      {"", 4, 1},
      {"abcd", 4, 2},
      {"abcdefghij", 4, 4},
  };
  for (auto const& c : cases) {
    int reads = 0;
    auto r = ReadAll(std::make_unique<FakePayload>(c.body, c.chunk, Status(),
                                                   &reads),
                     c.chunk);
    ASSERT_TRUE(r) << r.status();
    EXPECT_EQ(*r, c.body);
    EXPECT_EQ(reads, c.reads) << c.body.size();
  }
}

// Bodies larger than the first read, given in pieces of every size, come
// back whole, and never through a read larger than the chunk size; the
// string keeps spare capacity for a parser's padding.
TEST(ReadAll, GrowsTheBodyInPlace) {
  // The rows cover a body that ends exactly at the first read's size, one that arrives in many
  // pieces, and one where the chunk of 7, not the piece of 5000, limits the reads.
  struct Case {
    std::size_t size, piece, chunk;
  } const cases[] = {
      {kFirstReadSize, kFirstReadSize, kDefaultReadSize},
      {3 * 1024 * 1024 + 7, 100000, kDefaultReadSize},
      {5000, 5000, 7},
  };
  for (auto const& c : cases) {
    std::string body(c.size, '\0');
    // A counting pattern, repeating after 256 bytes, exposes pieces that were lost or written at a
    // wrong offset, which a uniform body could hide.
    for (std::size_t i = 0; i != c.size; ++i) body[i] = static_cast<char>(i);
    std::size_t largest = 0;
    auto r = ReadAll(std::make_unique<FakePayload>(body, c.piece, Status(),
                                                   nullptr, &largest),
                     c.chunk);
    ASSERT_TRUE(r) << r.status();
    EXPECT_EQ(*r, body) << c.size;
    EXPECT_LE(largest, c.chunk) << c.size;
    EXPECT_GE(r->capacity(), r->size() + kReadAllSpareCapacity) << c.size;
  }
}

// A declared length sizes the string ahead; a wrong or absurd one changes
// nothing but the sizing.
TEST(ReadAll, TrustsTheDeclaredLengthOnlyForSizing) {
  std::string const body(300000, 'y');
  // In order: exact, too small, too large, not a number, and far beyond the real size.
  for (std::string declared :
       {"300000", "10", "900000", "not a number", "99999999999999"}) {
    auto payload = std::make_unique<FakePayload>(body, 70000);
    payload->headers.emplace("content-length", declared);
    auto r = ReadAll(std::move(payload));
    ASSERT_TRUE(r) << r.status();
    EXPECT_EQ(*r, body) << declared;
    EXPECT_GE(r->capacity(), r->size() + kReadAllSpareCapacity) << declared;
  }
}

TEST(ReadAll, ErrorDropsCollectedBytes) {
  auto error = internal::UnavailableError("gone", {});
  // The reads give 2 bytes, then 1, then the error; the three bytes are dropped and the caller
  // gets the error unchanged.
  auto r = ReadAll(std::make_unique<FakePayload>("abc", 2, error), 8);
  EXPECT_EQ(r.status(), error);
  EXPECT_EQ(ReadAll(nullptr).status().code(), StatusCode::kInvalidArgument);
}

TEST(IsHttpError, Boundaries) {
  for (int code : {0, 100, 199, 300, 404, 500}) EXPECT_TRUE(IsHttpError(code));
  for (int code : {200, 204, 299}) EXPECT_FALSE(IsHttpError(code));
  // A null payload is enough here, since only the status code is looked at.
  EXPECT_TRUE(IsHttpError(FakeResponse(404, nullptr)));
}

// The rows sit on both sides of the range limits (99 and 100, 299 and 300, 399 and 400, 499 and
// 500, 599 and 600) and include codes that fall to a default, such as 402 and 501.
TEST(AsStatus, CodeTable) {
  struct Case {
    int http;
    StatusCode code;
  } const cases[] = {
      {0, StatusCode::kUnknown},
      {99, StatusCode::kUnknown},
      {100, StatusCode::kOk},
      {200, StatusCode::kOk},
      {299, StatusCode::kOk},
      {300, StatusCode::kUnknown},
      {304, StatusCode::kFailedPrecondition},
      {307, StatusCode::kUnknown},
      {308, StatusCode::kFailedPrecondition},
      {399, StatusCode::kUnknown},
      {400, StatusCode::kInvalidArgument},
      {401, StatusCode::kUnauthenticated},
      {402, StatusCode::kInvalidArgument},
      {403, StatusCode::kPermissionDenied},
      {404, StatusCode::kNotFound},
      {405, StatusCode::kPermissionDenied},
      {408, StatusCode::kUnavailable},
      {409, StatusCode::kAborted},
      {410, StatusCode::kNotFound},
      {411, StatusCode::kInvalidArgument},
      {412, StatusCode::kFailedPrecondition},
      {413, StatusCode::kOutOfRange},
      {416, StatusCode::kOutOfRange},
      {429, StatusCode::kUnavailable},
      {499, StatusCode::kInvalidArgument},
      {500, StatusCode::kUnavailable},
      {501, StatusCode::kInternal},
      {502, StatusCode::kUnavailable},
      {503, StatusCode::kUnavailable},
      {504, StatusCode::kUnavailable},
      {505, StatusCode::kInternal},
      {599, StatusCode::kInternal},
      {600, StatusCode::kUnknown},
  };
  for (auto const& c : cases) {
    auto s = AsStatus(c.http, "");
    EXPECT_EQ(s.code(), c.code) << c.http;
    if (c.code == StatusCode::kOk) continue;
    auto const text = std::to_string(c.http);
    EXPECT_EQ(s.message(), "Received HTTP status code: " + text);
    EXPECT_EQ(s.error_info(), ErrorInfo("", "", {{"http_status_code", text}}));
  }
}

TEST(AsStatus, Bodies) {
  auto const error_body =
      R"({"error": {"message": "m", "details": [{"reason": "R", "domain": "D"}]}})";
  // Compare the bodies of the 400 and 403 rows: without `details` the whole body becomes the
  // message, while a `details` that is an object instead of an array still yields "m" but leaves
  // the error info empty.
  struct Case {
    int http;
    std::string body;
    StatusCode code;
    std::string message;
    ErrorInfo info;
  } const cases[] = {
      {200, error_body, StatusCode::kOk, "", {}},
      {502, "<html>bad gateway</html>", StatusCode::kUnavailable,
       "<html>bad gateway</html>", {}},
      {400, R"({"error": {"message": "m"}})", StatusCode::kInvalidArgument,
       R"({"error": {"message": "m"}})", {}},
      {404, error_body, StatusCode::kNotFound, "m",
       ErrorInfo("R", "D", {{"http_status_code", "404"}})},
      {403, R"({"error": {"message": "m", "details": {}}})",
       StatusCode::kPermissionDenied, "m", {}},
  };
  for (auto const& c : cases) {
    auto s = AsStatus(c.http, c.body);
    EXPECT_EQ(s.code(), c.code) << c.body;
    EXPECT_EQ(s.message(), c.message) << c.body;
    EXPECT_EQ(s.error_info(), c.info) << c.body;
  }
}

TEST(AsStatus, FromResponseReadsBodyAndSwallowsReadErrors) {
  // Here the reason comes from an `errors` array instead of `details`, and the body arrives five
  // bytes at a time.
  auto s = AsStatus(std::make_unique<FakeResponse>(
      404, std::make_unique<FakePayload>(
               R"({"error": {"message": "m", "errors": [{"reason": "R", "domain": "D"}]}})",
               5)));
  EXPECT_EQ(s.code(), StatusCode::kNotFound);
  EXPECT_EQ(s.message(), "m");
  EXPECT_EQ(s.error_info().reason(), "R");

  auto failed = AsStatus(std::make_unique<FakeResponse>(
      503, std::make_unique<FakePayload>(
               "partial", 3, internal::UnavailableError("reset", {}))));
  EXPECT_EQ(failed.code(), StatusCode::kUnavailable);
  // The code cannot tell which source won, as 503 and the read error both give UNAVAILABLE; the
  // message shows that the HTTP code was used and the bytes of "partial" were dropped.
  EXPECT_EQ(failed.message(), "Received HTTP status code: 503");
  EXPECT_THAT(failed.error_info().metadata(),
              UnorderedElementsAre(Pair("http_status_code", "503")));

  auto ok = AsStatus(std::make_unique<FakeResponse>(
      204, std::make_unique<FakePayload>("", 1)));
  EXPECT_TRUE(ok.ok());
  EXPECT_THAT(ok.message(), IsEmpty());
}

TEST(AsStatus, ErrorBodyPastTheLimitGivesTheLimit) {
  auto s = AsStatus(std::make_unique<FakeResponse>(
      503, std::make_unique<FakePayload>("partial", 3,
                                         ResponseTooLargeError(4096))));
  EXPECT_TRUE(IsResponseTooLarge(s)) << s;
  // 503 by itself would map to UNAVAILABLE; the size limit replaces it.
  EXPECT_EQ(s.code(), StatusCode::kOutOfRange);
}

TEST(AsHttpErrorStatus, NeverOk) {
  for (int code : {100, 101, 150, 199}) {
    // The "m" of the body must not appear: `AsStatus` gives OK for these codes and ignores the
    // body, so the fixed text takes over.
    auto from_code = AsHttpErrorStatus(code, R"({"error": {"message": "m"}})");
    EXPECT_EQ(from_code.code(), StatusCode::kUnknown) << code;
    EXPECT_EQ(from_code.message(),
              "Unexpected HTTP status code: " + std::to_string(code));
    auto from_response = AsHttpErrorStatus(std::make_unique<FakeResponse>(
        code, std::make_unique<FakePayload>("", 1)));
    EXPECT_EQ(from_response, from_code);
  }
  // Other answers keep the mapping of AsStatus.
  for (int code : {0, 302, 404, 503}) {
    EXPECT_EQ(AsHttpErrorStatus(code, "body"), AsStatus(code, "body")) << code;
  }
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
