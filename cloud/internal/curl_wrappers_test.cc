/*
 * Pins the results of the libcurl helpers with tables of cases and checks the group probe against
 * the TLS library in use. The selection tests control KORVEL_CLOUD_CPP_DISABLE_PQC themselves,
 * because SelectSslEcCurves reads it on each call. Whether the hybrid group exists depends on that
 * library, so the last test accepts both outcomes.
 */
#include "cloud/internal/curl_wrappers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Matching is exact: a trailing blank, the lower-case "2tls" and the prefix in "http/1.1" all fall
// back to libcurl's choice.
TEST(VersionToCurlCode, Table) {
  struct Case {
    std::string text;
    long code;
  } const cases[] = {
      {"1.0", CURL_HTTP_VERSION_1_0}, {"1.1", CURL_HTTP_VERSION_1_1},
      {"2.0", CURL_HTTP_VERSION_2_0}, {"2", CURL_HTTP_VERSION_2_0},
      {"2TLS", CURL_HTTP_VERSION_2TLS}, {"3", CURL_HTTP_VERSION_3},
      {"", CURL_HTTP_VERSION_NONE},     {"1.1 ", CURL_HTTP_VERSION_NONE},
      {"2tls", CURL_HTTP_VERSION_NONE}, {"http/1.1", CURL_HTTP_VERSION_NONE},
  };
  for (auto const& c : cases) EXPECT_EQ(VersionToCurlCode(c.text), c.code) << c.text;
}

// The first colon alone splits a line, so 12:30:01 survives whole. Blanks before the colon stay in
// the name and blanks after the value stay in the value.
TEST(CurlAppendHeaderData, Lines) {
  struct Case {
    std::string line;
    std::vector<std::pair<std::string, std::string>> expected;
  } const cases[] = {
      {"Content-Type:  application/json\r\n", {{"content-type", "application/json"}}},
      {"X-Time: 12:30:01\r\n", {{"x-time", "12:30:01"}}},
      {"HTTP/1.1 200 OK\r\n", {{"http/1.1 200 ok", ""}}},
      {"X-Empty:\r\n", {{"x-empty", ""}}},
      {"X-Tab:\t\v value \r\n", {{"x-tab", "value "}}},
      {"Name Space : v\r\n", {{"name space ", "v"}}},
      {"\r\n", {}},
      {"ab", {}},
      {"X-No-End: v\n", {}},
      {"X-No-End: v", {}},
  };
  for (auto const& c : cases) {
    // A new container for each case keeps lines of earlier cases out of the comparison.
    HttpResponseHeaders headers;
    EXPECT_EQ(CurlAppendHeaderData(headers, c.line.data(), c.line.size()),
              c.line.size());
    std::vector<std::pair<std::string, std::string>> got(headers.begin(),
                                                         headers.end());
    EXPECT_EQ(got, c.expected) << c.line;
  }
  HttpResponseHeaders headers;
  // Both spellings fold to the same name, and the second value must be added behind the first
  // instead of replacing it.
  for (std::string line : {"Set-Cookie: a\r\n", "set-cookie: b\r\n"}) {
    CurlAppendHeaderData(headers, line.data(), line.size());
  }
  EXPECT_THAT(headers, ElementsAre(Pair("set-cookie", "a"), Pair("set-cookie", "b")));
  // A null pointer returns before any byte is read.
  EXPECT_EQ(CurlAppendHeaderData(headers, nullptr, 0), 0U);
}

TEST(SelectSslEcCurves, Cases) {
  struct Case {
    std::vector<std::string> names;
    bool supported;
    bool disable_pqc;
    StatusOr<std::string> expected;
  };
  auto const not_supported = Status(
      StatusCode::kUnavailable,
      "X25519MLKEM768 is not supported by the underlying crypto library.");
  auto const too_old = Status(
      StatusCode::kUnavailable,
      "libcurl version 7.73.0 or later is required to set SSL EC curves.");
  // The rows with supported false show the order of the checks: with the variable set the names
  // are joined as given, and without it the version error is returned although the hybrid group is
  // in the list.
  Case const cases[] = {
      {{"A", "X25519MLKEM768", "B"}, true, false, std::string("X25519MLKEM768:A:B")},
      {{"A", "x25519mlkem768", "B", "X25519MLKEM768"}, true, false,
       std::string("x25519mlkem768:A:B:X25519MLKEM768")},
      {{"A", "X25519MLKEM768", "B"}, true, true, std::string("A:X25519MLKEM768:B")},
      {{"A", "X25519MLKEM768", "B"}, false, true, std::string("A:X25519MLKEM768:B")},
      {{"A", "X25519MLKEM768"}, false, false, too_old},
      {{}, true, false, not_supported},
      {{"X25519", "P-256"}, true, false, not_supported},
      {{}, true, true, std::string()},
  };
  for (auto const& c : cases) {
    testing_util::ScopedEnvironment env(
        "KORVEL_CLOUD_CPP_DISABLE_PQC",
        c.disable_pqc ? std::optional<std::string>("") : std::nullopt);
    auto r = SelectSslEcCurves(c.names, c.supported);
    EXPECT_EQ(r.status(), c.expected.status());
    // The statuses were compared above; the strings can be read only when both sides hold one.
    if (r && c.expected) {
      EXPECT_EQ(*r, *c.expected);
    }
  }
}

TEST(AvailableSslEcCurves, ProbesTheTlsLibrary) {
  auto names = AvailableSslEcCurves();
  EXPECT_THAT(names, ::testing::Contains("P-256"));
  EXPECT_THAT(names, ::testing::Contains("X25519"));
  // With the variable set, selection would succeed even without the hybrid group and the
  // comparison below would not hold.
  testing_util::ScopedEnvironment env("KORVEL_CLOUD_CPP_DISABLE_PQC", std::nullopt);
  auto curves = DefaultSslEcCurves();
  bool const hybrid = std::find(names.begin(), names.end(), "X25519MLKEM768") !=
                      names.end();
  // This equality relies on libcurl 7.73.0 or later, since an older one gives an error even when
  // the hybrid group was found.
  EXPECT_EQ(curves.ok(), hybrid);
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
