/*
 * These tests pin down the text and codes that callers and logs see from the curl layer: the
 * mapping of curl results to statuses, the formatting of trace entries with credentials hidden,
 * and the debug state of a handle. The first two call free functions with tables of inputs; the
 * last takes a real handle from a factory but starts no transfer.
 */
#include "cloud/internal/curl_handle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The codes are given as numbers and cast to CURLcode. Connection failures such as 6 and 7 become
// kUnavailable, a time-out (28) becomes kDeadlineExceeded, and codes with no closer match become
// kUnknown.
TEST(CurlCodeToStatus, Table) {
  struct Case {
    int code;
    StatusCode expected;
  } const cases[] = {
      {1, StatusCode::kUnknown},          {5, StatusCode::kUnavailable},
      {6, StatusCode::kUnavailable},      {7, StatusCode::kUnavailable},
      {9, StatusCode::kPermissionDenied}, {18, StatusCode::kUnavailable},
      {23, StatusCode::kUnknown},         {28, StatusCode::kDeadlineExceeded},
      {33, StatusCode::kUnimplemented},   {35, StatusCode::kUnavailable},
      {36, StatusCode::kInvalidArgument}, {42, StatusCode::kAborted},
      {47, StatusCode::kUnknown},         {52, StatusCode::kUnavailable},
      {55, StatusCode::kUnavailable},     {56, StatusCode::kUnavailable},
      {58, StatusCode::kUnknown},         {60, StatusCode::kUnknown},
      {64, StatusCode::kUnknown},         {65, StatusCode::kUnavailable},
      {66, StatusCode::kUnavailable},     {67, StatusCode::kUnknown},
      {77, StatusCode::kUnknown},         {78, StatusCode::kNotFound},
      {79, StatusCode::kUnknown},         {88, StatusCode::kUnknown},
      {89, StatusCode::kUnavailable},     {99, StatusCode::kUnavailable},
  };
  for (auto const& c : cases) {
    auto s = CurlCodeToStatus(static_cast<CURLcode>(c.code), "Where");
    EXPECT_EQ(s.code(), c.expected) << c.code;
    // The conversion adds no error info of its own, whatever the code.
    EXPECT_TRUE(s.error_info().empty());
  }
  // The message is built from the caller's location, the number in brackets and libcurl's own
  // text, so this compares against curl_easy_strerror instead of a fixed wording that could differ
  // between libcurl versions.
  auto s = CurlCodeToStatus(CURLE_OPERATION_TIMEDOUT, "MakeRequestImpl");
  EXPECT_EQ(s.message(), std::string("MakeRequestImpl() - CURL error [28]=") +
                             curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
  // A success code gives an OK status and the location is not used.
  EXPECT_TRUE(CurlCodeToStatus(CURLE_OK, "anything").ok());
  auto m = CurlMultiCodeToStatus(CURLM_BAD_HANDLE, "PerformWork");
  EXPECT_EQ(m.code(), StatusCode::kUnknown);
  EXPECT_THAT(m.message(), HasSubstr("PerformWork() - CURL error [1]="));
  EXPECT_TRUE(CurlMultiCodeToStatus(CURLM_OK, "x").ok());
}

TEST(CurlTraceEntry, RedactsCredentials) {
  // The two token lengths lie on either side of the 32 characters that are shown: 200 is cut to 32
  // plus the marker, while 31 is shown whole.
  std::string const t200(200, 't');
  std::string const t31(31, 'u');
  // After a cut token the expected entries continue with a bare newline, because the carriage
  // return goes with the text that was cut.
  std::string const shown200 = std::string(32, 't') + "...<truncated>...";
  struct Case {
    curl_infotype type;
    std::string data;
    std::string expected;
  } const cases[] = {
      {CURLINFO_HEADER_OUT,
       "GET / HTTP/1.1\r\nauthorization: Bearer " + t200 + "\r\nhost: h\r\n",
       ">> curl(Send Header): GET / HTTP/1.1\r\nauthorization: Bearer " +
           shown200 + "\nhost: h\r\n"},
      {CURLINFO_HEADER_OUT, "authorization: Bearer " + t31 + "\r\n",
       ">> curl(Send Header): authorization: Bearer " + t31 + "\r\n"},
      {CURLINFO_HEADER_OUT,
       "Authorization: bearer " + t200 + "\r\nx-b: Bearer " + t200 + "\r\n",
       ">> curl(Send Header): Authorization: bearer " + shown200 +
           "\nx-b: Bearer " + shown200 + "\n"},
      {CURLINFO_HEADER_OUT, "authorization: Basic dTpw\r\naccept: */*\r\n",
       ">> curl(Send Header): authorization: [censored]\r\naccept: */*\r\n"},
      {CURLINFO_HEADER_OUT,
       "CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: Basic dTpw\r\n\r\n",
       ">> curl(Send Header): CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: "
       "[censored]\r\n\r\n"},
      {CURLINFO_HEADER_OUT, "X-KORV-API-KEY: secret\r\nCookie: a=b; c=d\r\n",
       ">> curl(Send Header): X-KORV-API-KEY: [censored]\r\nCookie: "
       "[censored]\r\n"},
      {CURLINFO_TEXT, "using header: Bearer " + t200 + "\n",
       "== curl(Info): using header: Bearer " + shown200 + "\n"},
      {CURLINFO_TEXT, "Connected to 127.0.0.1\n",
       "== curl(Info): Connected to 127.0.0.1\n"},
      {CURLINFO_HEADER_IN, "set-cookie: s=1\r\nx: Bearer " + t200 + "\r\n",
       "<< curl(Recv Header): set-cookie: s=1\r\nx: Bearer " + t200 + "\r\n"},
      {CURLINFO_DATA_IN, std::string(1000, 'b'), "<< curl(Recv Data): size=1000\n"},
      {CURLINFO_DATA_OUT, "secret body", ">> curl(Send Data): size=11\n"},
      {CURLINFO_SSL_DATA_IN, "xx", ""},
      {CURLINFO_SSL_DATA_OUT, "xx", ""},
  };
  // Body entries show just a size, so "secret body" appears as size=11, and TLS data gives an
  // empty entry.
  for (auto const& c : cases) {
    EXPECT_EQ(CurlTraceEntry(c.type, c.data), c.expected) << c.data;
  }
}

TEST(CurlHandle, DebugCountersAndFlush) {
  DefaultCurlHandleFactory factory;
  auto h = CurlHandle::MakeFromPool(factory);
  ASSERT_TRUE(h) << h.status();
  // The debug record does not exist until logging is turned on, so code reading it must allow for
  // null.
  EXPECT_EQ(h->debug_info(), nullptr);
  h->EnableLogging(true);
  ASSERT_NE(h->debug_info(), nullptr);
  // An empty trace is not flushed and keeps its counters.
  h->FlushDebug("test");
  EXPECT_EQ(h->debug_info()->recv_count, 0U);
  auto code = h->GetResponseCode();
  ASSERT_TRUE(code);
  // No transfer has run on this handle, so libcurl reports 0 as the response code and the call
  // still succeeds.
  EXPECT_EQ(*code, 0);
  RestContext context;
  context.set_primary_port(7);
  h->CaptureMetadata(context);
  // Without a connection there is no peer address to capture; a dot here would mean an IPv4
  // address had come from somewhere. An unset value passes too.
  EXPECT_THAT(context.primary_ip_address().value_or(""), Not(HasSubstr(".")));
  // The handle is moved back to the factory it came from, while that factory is still alive.
  CurlHandle::ReturnToPool(factory, *std::move(h));
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
