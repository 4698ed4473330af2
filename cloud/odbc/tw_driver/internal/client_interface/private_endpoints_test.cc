#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

TEST(ParsePrivateEndpointLinkUrisTest, Cases) {
  struct Case {
    std::string text;
    std::string rest;
    std::string read_api;
  };
  const Case kCases[] = {
      {"", "", ""},
      {"TARNWELL=https://tw.example:443", "https://tw.example:443", ""},
      {"READ_API=r.example:443", "", "r.example:443"},
      {"TARNWELL=https://a,READ_API=b:1", "https://a", "b:1"},
      {"READ_API=b:1,TARNWELL=https://a", "https://a", "b:1"},
      {"TARNWELL=https://a,TARNWELL=https://b", "https://b", ""},  // repeat
      {"tarnwell=https://a", "", ""},                 // lower-case name
      {"TARNWELL =https://a", "", ""},                // blank before "="
      {"TARNWELL", "", ""},                           // no "="
      {"TARNWELL=https://a=b", "https://a=b", ""},    // first "=" splits
      {"OTHER=x,,TARNWELL=", "", ""},                 // empty URI
      {"TARNWELL= https://a", " https://a", ""},      // no trimming
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto endpoints = ParsePrivateEndpointLinkUris(c.text);
    EXPECT_EQ(endpoints.rest_uri, c.rest);
    EXPECT_EQ(endpoints.read_api_uri, c.read_api);
  }
}

TEST(PlainHttpEndpointRefusalTest, PlainHttpOnlyToLoopback) {
  struct Case {
    std::string text;
    std::string refused;  // the name in the message, empty when accepted
  };
  const Case kCases[] = {
      {"", ""},
      {"TARNWELL=https://tw.example", ""},
      {"TARNWELL=tw.example,READ_API=r.example:443", ""},  // read as https
      {"TARNWELL=http://127.0.0.1:8080", ""},
      {"TARNWELL=http://127.9.9.9", ""},
      {"TARNWELL=HTTP://localhost:1/x", ""},
      {"TARNWELL=http://[::1]:1", ""},
      {"TARNWELL=http://tw.example", "TARNWELL"},
      {"TARNWELL=Http://10.0.0.1:80", "TARNWELL"},
      {"TARNWELL=http://127.0.0.1.evil.example", "TARNWELL"},
      {"TARNWELL=https://a,READ_API=http://r.example", "READ_API"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto refusal =
        PlainHttpEndpointRefusal(ParsePrivateEndpointLinkUris(c.text));
    if (c.refused.empty()) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find("PrivateEndpointLinkUris: the " + c.refused +
                           " endpoint"),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("https://"), std::string::npos) << refusal;
  }
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
