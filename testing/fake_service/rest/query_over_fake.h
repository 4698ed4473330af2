// What the tests of the service's SQL through the fake's query call share:
// posting a query body to a `FakeWarehouse` and reading the first row's
// cells out of its answer.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_QUERY_OVER_FAKE_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_QUERY_OVER_FAKE_H

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/internal/rest_client.h"
#include "testing/fake_service/rest/fake_clients.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// The HTTP status and the parsed body of one query call.
struct QueryReply {
  int status = 0;
  nlohmann::json body;
};

// Posts `body` to `project`'s query call on `fake` over plain HTTP; a call
// without an answer or a body fails the test and returns an empty reply.
inline QueryReply PostQuery(FakeWarehouse const& fake,
                            std::string const& project,
                            nlohmann::json const& body) {
  auto options = FakeEndpointOptions(fake, false);
  auto client = FakeTransport(options);
  rest_internal::RestContext context;
  rest_internal::RestRequest request("tarnwell/v2/projects/" + project +
                                     "/queries");
  request.AddHeader("content-type", "application/json");
  auto const text = body.dump();
  auto response = client->Post(
      context, request, {absl::Span<char const>(text.data(), text.size())});
  EXPECT_TRUE(response.ok()) << response.status();
  if (!response.ok()) return {};
  QueryReply reply;
  reply.status = static_cast<int>((*response)->StatusCode());
  auto payload = rest_internal::ReadAll(std::move(**response).ExtractPayload());
  EXPECT_TRUE(payload.ok());
  if (payload.ok()) reply.body = nlohmann::json::parse(*payload, nullptr, false);
  return reply;
}

// The first row's cells ("NULL" for null); none without rows.
inline std::vector<std::string> FirstRowCells(nlohmann::json const& body) {
  std::vector<std::string> out;
  if (!body.contains("rows") || body["rows"].empty()) return out;
  for (auto const& cell : body["rows"][0]["f"]) {
    out.push_back(cell["v"].is_null() ? "NULL" : cell["v"].get<std::string>());
  }
  return out;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_QUERY_OVER_FAKE_H
