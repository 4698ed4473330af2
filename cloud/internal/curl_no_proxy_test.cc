// The no-proxy list is read from the environment once per process, so this
// test sets it before the process makes its first request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/curl_impl.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/proxy_config.h"
#include "testing/client/scoped_environment.h"
#include "testing/http/connect_proxy.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::ConnectProxy;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;

TEST(CurlNoProxy, HostsInTheListBypassTheProxy) {
  ScopedEnvironment lower("no_proxy", "localhost");
  // An empty value adds no entry and hides a NO_PROXY set on the machine, which would break the
  // exact comparison below.
  ScopedEnvironment upper("NO_PROXY", "");
  EXPECT_EQ(CurlNoProxyList(), "metadata.korvel.internal,localhost");
  HttpTestServer server;
  server.SetDefaultHandler([](HttpTestRequest const& r) {
    return HttpTestResponse::Text(200, r.Header("host"));
  });
  ConnectProxy proxy;
  auto options = Options{}.set<ProxyOption>(
      ProxyConfig().set_scheme("http").set_hostname("127.0.0.1").set_port(
          std::to_string(proxy.port())));
  auto const port = std::to_string(server.plain_port());
  for (auto const& url : {"http://localhost:" + port + "/direct",
                          "http://127.0.0.1:" + port + "/proxied"}) {
    auto client = MakeDefaultRestClient(url, options);
    RestContext context;
    auto r = client->Get(context, RestRequest());
    ASSERT_TRUE(r) << r.status();
    EXPECT_EQ((*r)->StatusCode(), 200);
  }
  // The requests run one after the other, so a proxied /direct would be recorded first and fail
  // the request line check.
  auto records = proxy.WaitForRecords(1);
  ASSERT_EQ(records.size(), 1U);
  // A plain HTTP request through a proxy carries the full URL, not just the path.
  EXPECT_EQ(records[0].request_line,
            "GET http://127.0.0.1:" + port + "/proxied HTTP/1.1");
  auto requests = server.WaitForRequests(2);
  EXPECT_EQ(requests[0].path, "/direct");
  EXPECT_EQ(requests[1].path, "/proxied");
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
