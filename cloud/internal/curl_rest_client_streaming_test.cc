/*
 * Checks how response bodies reach the caller through payload reads, against a local HTTP server.
 * The tests vary body size, read buffer and framing, read past the end, drop responses half-way
 * and cut the connection. What they protect is the link between reading and reuse: a drained body
 * lets its handle and connection serve the next call, while an abandoned one costs the handle and
 * must not cause a second request. Handle and request counts make that visible.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <map>
#include <random>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"

#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;

// Returns the 32 raw digest bytes, so a mismatch prints a short value instead of a body of a
// megabyte.
std::string Sha256(std::string const& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<unsigned char const*>(data.data()), data.size(),
         digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof(digest));
}

// Seeded with the length, so a given size yields the same bytes on every run. The mask keeps the
// low byte of each number, so zeros and line breaks can occur in a body.
std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(static_cast<unsigned>(n));
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// An error of the request and an error while reading the body both come back as the status. On
// success the body has been read to its end.
StatusOr<std::string> GetBody(RestClient& client, std::string path) {
  RestContext context;
  auto response = client.Get(context, RestRequest(std::move(path)));
  if (!response) return std::move(response).status();
  return ReadAll(std::move(**response).ExtractPayload());
}

// The numeric values travel in the request path and are cast back by the handler.
enum class Framing { kLength, kChunked, kPaced };

TEST(CurlRestClientStreaming, BodiesBuffersAndFramings) {
  HttpTestServer server;
  // Sizes sit just below, at and just above 16 KiB, and at and just above 1 MiB. These are also
  // the two larger read buffers used below, so a body can fill a buffer exactly or spill over by
  // one byte.
  std::size_t const sizes[] = {0,     1,           16383,          16384,
                               16385, 1024 * 1024, 1024 * 1024 + 1};
  std::map<std::size_t, std::string> bodies;
  for (auto n : sizes) bodies[n] = RandomBytes(n);
  server.SetDefaultHandler([&bodies](HttpTestRequest const& r) {
    // The leading slash makes the first part empty: "/16384/1" splits into "", "16384" and "1".
    std::vector<std::string> parts = absl::StrSplit(r.path, '/');
    // "/<size>/<framing>"
    auto size = static_cast<std::size_t>(std::stoul(parts[1]));
    auto response = HttpTestResponse::Text(200, bodies.at(size));
    auto framing = static_cast<Framing>(std::stoi(parts[2]));
    response.chunked = framing == Framing::kChunked;
    if (framing == Framing::kChunked) response.piece_size = 8192;
    if (framing == Framing::kPaced) response.piece_size = 4096;
    return response;
  });
  auto client = MakePooledRestClient(server.plain_url(), {});
  for (auto n : sizes) {
    // The 10-byte buffer forces at least 104,858 reads for the 1 MiB body, nearly all of them
    // taking a small share of data that has already arrived.
    for (std::size_t buffer_size : {10, 16 * 1024, 1024 * 1024}) {
      for (auto framing : {Framing::kLength, Framing::kChunked, Framing::kPaced}) {
        SCOPED_TRACE("size=" + std::to_string(n) +
                     " buffer=" + std::to_string(buffer_size) +
                     " framing=" + std::to_string(static_cast<int>(framing)));
        RestContext context;
        auto response = client->Get(
            context, RestRequest(absl::StrCat(n, "/", static_cast<int>(framing))));
        ASSERT_TRUE(response) << response.status();
        EXPECT_EQ((*response)->StatusCode(), 200);
        auto payload = std::move(**response).ExtractPayload();
        std::string got;
        std::vector<char> buffer(buffer_size);
        for (;;) {
          auto r = payload->Read(absl::MakeSpan(buffer));
          ASSERT_TRUE(r) << r.status();
          // Zero means the end of the body; failures come as a status, so the loop cannot mistake
          // one for the other.
          if (*r == 0) break;
          ASSERT_LE(*r, buffer_size);
          got.append(buffer.data(), *r);
        }
        EXPECT_FALSE(payload->HasUnreadData());
        EXPECT_EQ(got.size(), n);
        EXPECT_EQ(Sha256(got), Sha256(bodies.at(n)));
        // Reading past the end gives zero again, not an error.
        auto again = payload->Read(absl::MakeSpan(buffer));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, 0U);
      }
    }
  }
  // One connection served every case.
  EXPECT_EQ(server.ConnectionCount(), 1U);
}

// The body has 100 bytes and the buffer takes 10, so 90 have to be kept by the payload for later
// reads.
TEST(CurlRestClientStreaming, SpillHoldsDataAfterClose) {
  HttpTestServer server;
  server.SetDefaultHandler([](HttpTestRequest const&) {
    return HttpTestResponse::Text(200, std::string(100, 'x'));
  });
  auto client = MakePooledRestClient(server.plain_url(), {});
  RestContext context;
  auto response = client->Get(context, RestRequest("small"));
  ASSERT_TRUE(response);
  auto payload = std::move(**response).ExtractPayload();
  char buffer[10];
  auto r = payload->Read(absl::MakeSpan(buffer));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 10U);
  // The transfer is over, the rest of the body is still held.
  EXPECT_TRUE(payload->HasUnreadData());
  // A zero-length buffer is refused, since a result of 0 would look like the end of the body.
  auto empty = payload->Read(absl::Span<char>());
  EXPECT_EQ(empty.status(),
            Status(StatusCode::kInvalidArgument, "Output buffer cannot be empty"));
}

// A 204 reads as an empty body at once, and the interim 100 and 103 answers are skipped: the
// caller sees the status and body of the final 200.
TEST(CurlRestClientStreaming, NoBodyAndInterimAnswers) {
  HttpTestServer server;
  server.Route("GET", "/204", [](HttpTestRequest const&) {
    HttpTestResponse r;
    r.status = 204;
    return r;
  });
  server.Route("GET", "/1xx", [](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, "final");
    r.interim_statuses = {100, 103};
    return r;
  });
  auto client = MakePooledRestClient(server.plain_url(), {});
  RestContext context;
  auto no_content = client->Get(context, RestRequest("204"));
  ASSERT_TRUE(no_content);
  EXPECT_EQ((*no_content)->StatusCode(), 204);
  EXPECT_EQ((*no_content)->Headers().count(":curl-peer"), 0U);
  auto payload = std::move(**no_content).ExtractPayload();
  EXPECT_FALSE(payload->HasUnreadData());
  char buffer[16];
  auto r = payload->Read(absl::MakeSpan(buffer));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0U);
  auto interim = client->Get(context, RestRequest("1xx"));
  ASSERT_TRUE(interim);
  EXPECT_EQ((*interim)->StatusCode(), 200);
  auto body = ReadAll(std::move(**interim).ExtractPayload());
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "final");
}

TEST(CurlRestClientStreaming, AbandonedTransfersAreNeverResent) {
  HttpTestServer server;
  // At 4 MiB the body is far larger than what the test reads, so much of it is unread when the
  // payload is dropped.
  std::string const big(4 * 1024 * 1024, 'b');
  server.Route("GET", "/big", [&](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, big);
    r.piece_size = 64 * 1024;
    return r;
  });
  server.Route("GET", "/ok", [](HttpTestRequest const&) {
    return HttpTestResponse::Text(200, "ok");
  });
  server.Route("GET", "/cut", [](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, std::string(100000, 'c'));
    r.drop_after_body_bytes = 50000;
    return r;
  });
  // The test keeps the factory itself, to count the handles that come back to it.
  auto factory = std::make_shared<PooledCurlHandleFactory>(4, Options{});
  CurlRestClient client(server.plain_url(), factory, {});
  RestContext context;
  {
    // The response is dropped before its payload is taken.
    auto response = client.Get(context, RestRequest("big"));
    ASSERT_TRUE(response);
  }
  {
    // The payload is dropped part-way through the body.
    auto response = client.Get(context, RestRequest("big"));
    ASSERT_TRUE(response);
    auto payload = std::move(**response).ExtractPayload();
    std::vector<char> buffer(100000);
    // Takes at most 100,000 of the 4,194,304 bytes.
    ASSERT_TRUE(payload->Read(absl::MakeSpan(buffer)));
    EXPECT_TRUE(payload->HasUnreadData());
  }
  // Both abandoned handles were destroyed, not kept.
  EXPECT_EQ(factory->CurrentHandleCount(), 0U);
  auto ok = GetBody(client, "ok");
  ASSERT_TRUE(ok) << ok.status();
  EXPECT_EQ(*ok, "ok");
  // Two requests for the big body and one for "ok"; a repeated transfer would make a fourth.
  auto requests = server.WaitForRequests(3);
  EXPECT_EQ(requests.size(), 3U);
  // The "ok" body was drained, so this handle did return to the pool.
  EXPECT_EQ(factory->CurrentHandleCount(), 1U);

  // A server that drops the connection mid-body fails the read.
  auto cut = client.Get(context, RestRequest("cut"));
  // The call itself succeeds because the headers arrived; the loss after 50,000 of 100,000 bytes
  // appears when the body is read.
  ASSERT_TRUE(cut);
  auto body = ReadAll(std::move(**cut).ExtractPayload());
  EXPECT_FALSE(body.ok());
  EXPECT_EQ(server.WaitForRequests(4).size(), 4U);
  auto after = GetBody(client, "ok");
  ASSERT_TRUE(after) << after.status();
  // Two big, one cut and two "ok" requests: the broken transfer was not repeated either.
  EXPECT_EQ(server.RequestCount(), 5U);
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
