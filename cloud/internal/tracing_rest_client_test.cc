/*
 * Checks the tracing decorator at two levels. The scripted classes stand in for the transfer: a
 * client copies the context headers it is given, sets fixed connection facts and answers with a
 * response whose payload replays a list of read results, so attributes and event times can be
 * compared exactly. The loopback tests run the libcurl client against a local server and compare
 * the spans with the requests that server received. The span checks rely on the catcher returning
 * the spans that ended since its previous call, in the order they ended, so a span missing from
 * the list is still open.
 */
#include "cloud/internal/tracing_rest_client.h"

#include <deque>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/make_status.h"
#include "cloud/opentelemetry_options.h"
#include "testing/client/opentelemetry_matchers.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

namespace otel = ::opentelemetry;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanData;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanKindIsClient;
using ::korvel::cloud::testing_util::SpanLacksAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::korvel::cloud::testing_util::SpanWithStatus;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A payload that answers its reads from a script: byte counts, or a status.
class ScriptedPayload : public HttpPayload {
 public:
  // One entry serves one Read call: the entries 3, 3, 3 and 0 give nine bytes over three calls and
  // the end of the body on the fourth.
  explicit ScriptedPayload(std::deque<StatusOr<std::size_t>> reads)
      : reads_(std::move(reads)) {}
  // Stays true until the last entry is taken, so a script with only its closing 0 left still
  // reports unread data.
  bool HasUnreadData() const override { return !reads_.empty(); }
  StatusOr<std::size_t> Read(absl::Span<char> buffer) override {
    // An exhausted script reads as the end of the body, so a script may leave out its closing 0.
    if (reads_.empty()) return std::size_t{0};
    auto r = std::move(reads_.front());
    // Removed before it is returned, so a scripted error is given once and a later read goes on
    // with the next entry.
    reads_.pop_front();
    // The fill stops at the end of the buffer, but the returned count is the scripted one. Scripts
    // therefore keep their counts within the chunk size that the test passes to ReadAll.
    if (r) std::fill_n(buffer.data(), std::min(*r, buffer.size()), 'x');
    return r;
  }
  HttpResponseHeaders Headers() const override { return {}; }

 private:
  std::deque<StatusOr<std::size_t>> reads_;
};

class ScriptedResponse : public RestResponse {
 public:
  ScriptedResponse(HttpResponseHeaders headers,
                   std::deque<StatusOr<std::size_t>> reads)
      : headers_(std::move(headers)), reads_(std::move(reads)) {}
  int StatusCode() const override { return 200; }
  HttpResponseHeaders Headers() const override { return headers_; }
  // Moves the list into the payload, so a response yields its scripted body once.
  std::unique_ptr<HttpPayload> ExtractPayload() && override {
    return std::make_unique<ScriptedPayload>(std::move(reads_));
  }

 private:
  HttpResponseHeaders headers_;
  std::deque<StatusOr<std::size_t>> reads_;
};

// A client that fills the context's connection facts as a transfer would,
// records the context headers it saw and answers from a script.
class ScriptedClient : public RestClient {
 public:
  // A status other than OK in `error` wins over `headers` and `reads`, which then go unused, while
  // `connect_time` still reaches the context.
  struct Script {
    Status error;
    HttpResponseHeaders headers;
    std::deque<StatusOr<std::size_t>> reads;
    // Decides the cached-connection attribute of the SendRequest span: empty leaves it out, zero
    // records true, and a positive time such as 7 microseconds records false.
    std::optional<std::chrono::microseconds> connect_time;
  };
  explicit ScriptedClient(Script script) : script_(std::move(script)) {}

  // A copy taken during the call, so it shows what the context held when the inner client ran and
  // not what was added afterwards.
  HttpHeaders seen_context_headers;

  StatusOr<std::unique_ptr<RestResponse>> Delete(RestContext& c,
                                                 RestRequest const&) override {
    return Answer(c);
  }
  StatusOr<std::unique_ptr<RestResponse>> Get(RestContext& c,
                                              RestRequest const&) override {
    return Answer(c);
  }
  StatusOr<std::unique_ptr<RestResponse>> Patch(RestContext& c,
                                                RestRequest const&,
                                                RestPayload const&) override {
    return Answer(c);
  }
  StatusOr<std::unique_ptr<RestResponse>> Post(RestContext& c,
                                               RestRequest const&,
                                               FormData const&) override {
    return Answer(c);
  }
  StatusOr<std::unique_ptr<RestResponse>> Post(RestContext& c,
                                               RestRequest const&,
                                               RestPayload const&) override {
    return Answer(c);
  }
  StatusOr<std::unique_ptr<RestResponse>> Put(RestContext& c,
                                              RestRequest const&,
                                              RestPayload const&) override {
    return Answer(c);
  }

 private:
  // The shared body of the six overrides. The connection facts are stored before the error is
  // checked, because the transfer error test expects server.port on the span of a call that
  // failed.
  StatusOr<std::unique_ptr<RestResponse>> Answer(RestContext& c) {
    seen_context_headers = c.headers();
    c.set_primary_ip_address("10.1.2.3").set_primary_port(443);
    c.set_local_ip_address("10.9.8.7").set_local_port(50000);
    c.set_namelookup_time(std::chrono::microseconds(10));
    c.set_connect_time(script_.connect_time);
    if (!script_.error.ok()) return script_.error;
    // The reads are moved out while the headers are copied, so a client has its scripted body for
    // one successful call only.
    return std::unique_ptr<RestResponse>(std::make_unique<ScriptedResponse>(
        script_.headers, std::move(script_.reads)));
  }
  Script script_;
};

// The 40-character token shows the cut: "Bearer " takes 7 of the 32 characters, which leaves 25
// for the token. The key keeps its first 12 characters before the dots, a value below the limit
// stays whole, and a header with two values yields the first.
TEST(TracingRestClientHeaderRule, Values) {
  std::string const token(40, 't');
  std::string const key = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  struct Case {
    HttpHeader header;
    std::string expected;
  } const cases[] = {
      {HttpHeader("x-empty"), ""},
      {HttpHeader("authorization", "Bearer " + token),
       "Bearer " + token.substr(0, 25)},
      {HttpHeader("Authorization", "short"), "short"},
      {HttpHeader("x-korv-api-key", key), "0123456789ab..."},
      {HttpHeader("proxy-authorization", "Basic dXNlcjpwYXNz"), "[censored]"},
      {HttpHeader("cookie", "session=abc"), "[censored]"},
      {HttpHeader("x-other", std::vector<std::string>{"first", "second"}),
       "first"},
  };
  for (auto const& c : cases) {
    // The cases share this one check, so the streamed header name tells which of them failed.
    EXPECT_EQ(HeaderAttributeValue(c.header), c.expected)
        << c.header.name().name();
  }
}

// Set appends and does not replace: "TraceParent" joins the existing "traceparent" despite the
// different case, giving the values "a" and "b". Get answers with an empty view although the
// header is there, and Keys reports success without calling its callback.
TEST(TracingRestClientCarrier, WritesHeadersAndNeverReads) {
  RestContext context;
  context.AddHeader("traceparent", "a");
  RestClientCarrier carrier(context);
  carrier.Set("TraceParent", "b");
  carrier.Set("x-cloud-trace-context", "c");
  EXPECT_TRUE(carrier.Get("traceparent").empty());
  EXPECT_TRUE(carrier.Keys([](otel::nostd::string_view) { return false; }));
  EXPECT_EQ(context.GetHeader("traceparent"),
            HttpHeader("traceparent", std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(context.GetHeader("x-cloud-trace-context"),
            HttpHeader("x-cloud-trace-context", "c"));
}

class TracingRestClientTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test starts with its own catcher.
  SpanCatcher catcher_;
};

// Follows one successful call to the end of its body. When Get returns, only SendRequest has
// ended; the HTTP span follows after the fourth read has returned zero.
TEST_F(TracingRestClientTest, RecordsRequestAndResponseAndFourReads) {
  std::string const token = "Bearer " + std::string(40, 'k');
  std::string const key(40, 'a');
  // Kept to look at the headers the inner client saw. The decorator owns the object, so the
  // pointer is valid only as long as `client` lives. The connect time of zero in the script makes
  // the connection count as reused.
  auto* raw = new ScriptedClient(ScriptedClient::Script{
      Status(),
      {{"content-type", "application/json"},
       {"x-dup", "one"},
       {"x-dup", "two"},
       {"server", "fake"}},
      {std::size_t{3}, std::size_t{3}, std::size_t{3}, std::size_t{0}},
      std::chrono::microseconds(0)});
  auto client = MakeTracingRestClient(std::unique_ptr<RestClient>(raw));

  RestContext context;
  context.AddHeader("authorization", token);
  context.AddHeader("x-korv-api-key", key);
  // A header without values must still be recorded, as an empty attribute, whether it sits on the
  // context or, like "x-empty" below, on the request.
  context.AddHeader(HttpHeader("x-empty-context"));
  RestRequest request("https://example.test/v2/things");
  request.AddHeader("x-korv-api-key", key);
  request.AddHeader(HttpHeader("x-empty"));
  request.AddHeader("x-request", "value");

  auto const before = std::chrono::system_clock::now();
  auto response = client->Get(context, request);
  ASSERT_TRUE(response.ok()) << response.status();
  EXPECT_EQ((*response)->StatusCode(), 200);

  // The inner client saw the trace headers of the HTTP span.
  EXPECT_FALSE(GetHeader(raw->seen_context_headers, "traceparent").empty());
  EXPECT_FALSE(
      GetHeader(raw->seen_context_headers, "x-cloud-trace-context").empty());

  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("SendRequest")));
  auto const& send = spans[0];
  EXPECT_THAT(send, AllOf(SpanKindIsClient(),
                          SpanHasAttribute("kv-cpp.cached_connection", true),
                          SpanHasAttribute("kv-cpp.status_code", "OK"),
                          SpanWithStatus(otel::trace::StatusCode::kOk, "")));
  EXPECT_GE(send.start_time, before);
  // Event times are the start of the span plus the offsets stored in the context: 10 microseconds
  // for the name lookup and 0 for the connect, so the second event carries the earlier time. The
  // script sets no handshake time, hence two events and not three.
  ASSERT_THAT(send.events, SizeIs(2));
  EXPECT_EQ(send.events[0].name, "kv-cpp.curl.namelookup");
  EXPECT_EQ(send.events[0].timestamp,
            send.start_time + std::chrono::microseconds(10));
  EXPECT_EQ(send.events[1].name, "kv-cpp.curl.connected");
  EXPECT_EQ(send.events[1].timestamp, send.start_time);

  // With a chunk size of 3, each read matches one scripted entry and the buffer size in the events
  // is known: 3 + 3 + 3 bytes, then 0.
  auto body = ReadAll(std::move(**response).ExtractPayload(), 3);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "xxxxxxxxx");

  spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("HTTP/GET")));
  auto const& http = spans[0];
  EXPECT_EQ(send.parent.span_id(), http.span_context.span_id());
  // Authorization keeps 32 of its 47 characters. Of the two "x-dup" response entries the later one
  // remains, since setting an attribute again replaces its value.
  EXPECT_THAT(
      http,
      AllOf(SpanKindIsClient(), SpanHasAttribute("network.transport", "tcp"),
            SpanHasAttribute("http.request.method", "GET"),
            SpanHasAttribute("url.full", "https://example.test/v2/things"),
            SpanHasAttribute("http.request.header.authorization",
                             token.substr(0, 32)),
            SpanHasAttribute("http.request.header.x-korv-api-key",
                             "aaaaaaaaaaaa..."),
            SpanHasAttribute("http.request.header.x-empty", ""),
            SpanHasAttribute("http.request.header.x-empty-context", ""),
            SpanHasAttribute("http.request.header.x-request", "value"),
            SpanHasAttribute("server.address", "10.1.2.3"),
            SpanHasAttribute("server.port", 443),
            SpanHasAttribute("client.address", "10.9.8.7"),
            SpanHasAttribute("client.port", 50000),
            SpanHasAttribute("http.response.header.x-dup", "two"),
            SpanHasAttribute("http.response.header.server", "fake"),
            SpanHasAttribute("http.response.header.content-type",
                             "application/json"),
            SpanWithStatus(otel::trace::StatusCode::kOk, "")));
  // The injected header appears among the recorded request headers, so injection has to come
  // before the recording.
  EXPECT_TRUE(http.attributes.count("http.request.header.traceparent"));
  ASSERT_THAT(http.events, SizeIs(4));
  // Typed like the std::int64_t values that the payload's Read records. The closing zero gets an
  // event of its own, which makes four.
  std::int64_t const returned[] = {3, 3, 3, 0};
  for (std::size_t i = 0; i != 4; ++i) {
    EXPECT_EQ(http.events[i].name, "kv-cpp.read");
    EXPECT_EQ(http.events[i].attributes.at("read.buffer.size"),
              testing_util::RecordedValue(std::int64_t{3}));
    EXPECT_EQ(http.events[i].attributes.at("read.returned.size"),
              testing_util::RecordedValue(returned[i]));
    // The latency depends on the clock, so only its presence is checked.
    EXPECT_TRUE(http.events[i].attributes.count("read.latency.us"));
  }
}

// Without a response there is no body to wait for, so both spans end before Post returns,
// SendRequest first, and both carry the status of the failure.
TEST_F(TracingRestClientTest, TransferErrorEndsBothSpans) {
  auto const error = Status(StatusCode::kUnavailable, "connection refused");
  auto client = MakeTracingRestClient(std::make_unique<ScriptedClient>(
      ScriptedClient::Script{error, {}, {}, std::chrono::microseconds(7)}));
  RestContext context;
  auto r = client->Post(context, RestRequest("/p"), RestPayload{});
  EXPECT_EQ(r.status(), error);
  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("SendRequest"), SpanNamed("HTTP/POST")));
  for (auto const& s : spans) {
    EXPECT_THAT(s, AllOf(SpanWithStatus(otel::trace::StatusCode::kError,
                                        "connection refused"),
                         SpanHasAttribute("kv-cpp.status_code", "UNAVAILABLE")));
  }
  EXPECT_THAT(spans[0], SpanHasAttribute("kv-cpp.cached_connection", false));
  EXPECT_THAT(spans[1], SpanHasAttribute("server.port", 443));
}

// The call itself succeeds and the body fails on its second read. The first read of 5 bytes fits
// the 8-byte chunk and leaves the HTTP span open; the error then ends it.
TEST_F(TracingRestClientTest, FailedReadEndsSpanWithItsStatus) {
  auto client = MakeTracingRestClient(std::make_unique<ScriptedClient>(
      ScriptedClient::Script{
          Status(),
          {},
          {StatusOr<std::size_t>(std::size_t{5}),
           StatusOr<std::size_t>(Status(StatusCode::kUnavailable, "reset"))},
          std::nullopt}));
  RestContext context;
  auto r = client->Put(context, RestRequest("/p"), RestPayload{});
  ASSERT_TRUE(r.ok());
  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("SendRequest")));
  // The script reports no connect time, so the attribute is left out and does not default to
  // false.
  EXPECT_THAT(spans[0], SpanLacksAttribute("kv-cpp.cached_connection"));
  auto body = ReadAll(std::move(**r).ExtractPayload(), 8);
  EXPECT_EQ(body.status().code(), StatusCode::kUnavailable);
  spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("HTTP/PUT")));
  EXPECT_THAT(spans[0], SpanWithStatus(otel::trace::StatusCode::kError, "reset"));
  ASSERT_THAT(spans[0].events, SizeIs(2));
  // A failed read has no byte count, so its event carries the status code in place of the returned
  // size.
  EXPECT_EQ(spans[0].events[1].attributes.at("read.status.code"),
            testing_util::RecordedValue(std::string("UNAVAILABLE")));
  EXPECT_EQ(spans[0].events[1].attributes.count("read.returned.size"), 0U);
}

// The response goes out of scope with its scripted read unused. The payload wrapper ends the span
// only from Read, and no read runs here.
TEST_F(TracingRestClientTest, DroppedResponseOnlyReleasesTheSpan) {
  auto client = MakeTracingRestClient(std::make_unique<ScriptedClient>(
      ScriptedClient::Script{Status(), {}, {std::size_t{1}}, std::nullopt}));
  RestContext context;
  {
    auto r = client->Delete(context, RestRequest("/d"));
    ASSERT_TRUE(r.ok());
  }
  EXPECT_THAT(catcher_.GetSpans(), ElementsAre(SpanNamed("SendRequest")));
}

// Over loopback with the real libcurl client.
class TracingLoopbackTest : public ::testing::Test {
 protected:
  // The extra "x-answer" header lets a test follow one response header from the server into a span
  // attribute.
  void SetUp() override {
    server_.Route("GET", "/v2/ping", [](HttpTestRequest const&) {
      auto r = HttpTestResponse::Json(200, R"({"ok":true})");
      r.headers.emplace_back("x-answer", "42");
      return r;
    });
  }
  // The server's certificate comes from its own test authority, so the client must be given that
  // authority's file or the TLS handshake would fail verification.
  Options TracingOn() const {
    return Options{}
        .set<OpenTelemetryTracingOption>(true)
        .set<CARootsFilePathOption>(server_.pki().ca().certificate_path);
  }
  HttpTestServer server_;
  SpanCatcher catcher_;
};

// Returns a failure as text, so that a comparison with the expected body prints the reason.
// Reading to the end also ends the HTTP span of a traced call.
std::string Drain(StatusOr<std::unique_ptr<RestResponse>> r) {
  if (!r) return "error: " + r.status().message();
  auto body = ReadAll(std::move(**r).ExtractPayload());
  return body ? *body : "error: " + body.status().message();
}

// A span id is 8 bytes, hence 16 hex digits. ToLowerBase16 writes no terminating null, so the
// length is passed to the string explicitly.
std::string Hex(otel::trace::SpanId const& id) {
  char buf[16];
  id.ToLowerBase16(buf);
  return std::string(buf, 16);
}

// Two equal requests give four spans in ending order, SendRequest before HTTP/GET for each. The
// first request opens the connection and the second reuses it.
TEST_F(TracingLoopbackTest, SpansAndPropagatedHeadersOverTls) {
  auto client = MakePooledRestClient(server_.tls_url(), TracingOn());
  EXPECT_NE(dynamic_cast<TracingRestClient*>(client.get()), nullptr);
  for (int i = 0; i != 2; ++i) {
    // A new context for each request: the carrier appends, so a shared context would hold two
    // "traceparent" values on the second call and break the check for exactly one.
    RestContext context;
    EXPECT_EQ(Drain(client->Get(context, RestRequest("/v2/ping"))),
              R"({"ok":true})");
  }
  auto requests = server_.Requests();
  ASSERT_THAT(requests, SizeIs(2));
  // Kept alive: both requests used one connection.
  EXPECT_EQ(requests[0].connection_id, requests[1].connection_id);

  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("SendRequest"), SpanNamed("HTTP/GET"),
                                 SpanNamed("SendRequest"), SpanNamed("HTTP/GET")));
  EXPECT_THAT(spans[0], SpanHasAttribute("kv-cpp.cached_connection", false));
  EXPECT_THAT(spans[2], SpanHasAttribute("kv-cpp.cached_connection", true));
  // Only the first request goes through name lookup, connect and TLS handshake on a new
  // connection, so the event list is checked on its span.
  std::vector<std::string> first_events;
  for (auto const& e : spans[0].events) first_events.push_back(e.name);
  EXPECT_THAT(first_events,
              ElementsAre("kv-cpp.curl.namelookup", "kv-cpp.curl.connected",
                          "kv-cpp.curl.ssl.handshake"));
  // The HTTP spans sit at the odd positions, and halving the index finds the matching request: 1 /
  // 2 is 0 and 3 / 2 is 1.
  for (int i : {1, 3}) {
    auto const& http = spans[i];
    auto const& received = requests[i / 2];
    // The attribute url.full holds the path as the request gave it, without the client's endpoint
    // in front.
    EXPECT_THAT(http,
                AllOf(SpanHasAttribute("server.address", "127.0.0.1"),
                      SpanHasAttribute("server.port", server_.tls_port()),
                      SpanHasAttribute("client.address", "127.0.0.1"),
                      SpanHasAttribute("http.response.header.x-answer", "42"),
                      SpanHasAttribute("url.full", "/v2/ping"),
                      SpanWithStatus(otel::trace::StatusCode::kOk, "")));
    // The server must see the id of the HTTP span, not that of its child SendRequest, as the
    // parent in "traceparent".
    auto const span_id = Hex(http.span_context.span_id());
    EXPECT_THAT(received.Header("traceparent"), HasSubstr(span_id));
    EXPECT_EQ(received.HeaderValues("traceparent").size(), 1U);
    // Compares the recorded value with what arrived at the server, so the attribute is shown to
    // match what was sent.
    EXPECT_THAT(http, SpanHasAttribute("http.request.header.traceparent",
                                       received.Header("traceparent")));
    EXPECT_THAT(http,
                SpanHasAttribute("http.request.header.x-cloud-trace-context",
                                 received.Header("x-cloud-trace-context")));
    EXPECT_FALSE(http.events.empty());
    // The last event is the read that returned zero, which is the one that ends the span.
    EXPECT_EQ(http.events.back().attributes.at("read.returned.size"),
              testing_util::RecordedValue(std::int64_t{0}));
  }
}

TEST_F(TracingLoopbackTest, ClosedConnectionEndsBothSpansWithItsStatus) {
  testing_util::HttpTestRoute route;
  route.method = "POST";
  route.path = "/v2/upload";
  route.handler = [](HttpTestRequest const&) {
    return HttpTestResponse::Json(200, "{}");
  };
  // The server closes after 1 byte of the 4096-byte body, so the transfer breaks off during the
  // upload and the caller gets no response.
  route.close_after_body_bytes = 1;
  server_.Route(std::move(route));
  auto client = MakeDefaultRestClient(server_.plain_url(), TracingOn());
  RestContext context;
  std::string const body(4096, 'b');
  auto r = client->Post(context, RestRequest("/v2/upload"),
                        RestPayload{absl::MakeConstSpan(body.data(), body.size())});
  ASSERT_FALSE(r.ok());
  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, ElementsAre(SpanNamed("SendRequest"), SpanNamed("HTTP/POST")));
  // The message depends on how libcurl notices the closed connection, so the spans are compared
  // with the returned status and not with a fixed text.
  for (auto const& s : spans) {
    EXPECT_THAT(s, SpanWithStatus(otel::trace::StatusCode::kError,
                                  r.status().message()));
  }
}

// Leaving the option unset and setting it to false must give the same result: a bare libcurl
// client, no trace headers and no spans.
TEST_F(TracingLoopbackTest, TracingOffGivesThePlainClient) {
  for (auto const& options :
       {Options{}, Options{}.set<OpenTelemetryTracingOption>(false)}) {
    // The loop elements are const, so the certificate path is set on a copy.
    auto opts = options;
    opts.set<CARootsFilePathOption>(server_.pki().ca().certificate_path);
    auto client = MakeDefaultRestClient(server_.tls_url(), opts);
    EXPECT_NE(dynamic_cast<CurlRestClient*>(client.get()), nullptr);
    RestContext context;
    EXPECT_EQ(Drain(client->Get(context, RestRequest("/v2/ping"))),
              R"({"ok":true})");
    // The trace headers are written into the caller's context, so an empty one shows that nothing
    // was injected.
    EXPECT_TRUE(context.headers().empty());
  }
  // Checks the same on the receiving side, for the requests of both rounds.
  for (auto const& r : server_.Requests()) {
    EXPECT_FALSE(r.HasHeader("traceparent"));
    EXPECT_FALSE(r.HasHeader("x-cloud-trace-context"));
  }
  EXPECT_THAT(catcher_.GetSpans(), IsEmpty());
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
