/*
 * Checks the endpoint parser from both sides: texts that give endpoints, and texts that must be
 * refused with HY024. Each test walks a table and calls the parser once per row. The accepted rows
 * compare both endpoints, including the one left unset. The refused rows compare the start of the
 * message, so they also pin which check answers when several could.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

TEST(ParsePrivateEndpointLinkUrisTest, UsableTexts) {
  // An empty `rest` or `read_api` means that the text leaves that endpoint unset, and it is
  // compared like any other value.
  struct Case {
    std::string text;
    std::string rest;
    std::string read_api;
  };
  const Case kCases[] = {
      {"", "", ""},
      {"TARNWELL=https://tw.example:443", "https://tw.example:443", ""},
      {"TARNWELL=HTTPS://tw.example/", "https://tw.example/", ""},
      {"TARNWELL=tw.example", "tw.example", ""},  // read as https
      {"TARNWELL=http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
      {"TARNWELL=http://127.9.9.9", "http://127.9.9.9", ""},
      {"TARNWELL=HTTP://localhost:1", "http://localhost:1", ""},
      {"TARNWELL=http://[::1]:1", "http://[::1]:1", ""},
      {"READ_API=r.example:443", "", "r.example:443"},
      {"READ_API=https://r.example:443", "", "r.example:443"},
      {"READ_API=[::1]:9000", "", "[::1]:9000"},
      {"TARNWELL=https://a,READ_API=b:1", "https://a", "b:1"},
      {"READ_API=b:1, TARNWELL = https://a ,", "https://a", "b:1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto endpoints = ParsePrivateEndpointLinkUris(c.text);
    // ASSERT ends the test with the parser's own message, since the lines below dereference the
    // result.
    ASSERT_TRUE(endpoints.ok()) << endpoints.record_or_success().message;
    EXPECT_EQ(endpoints->rest_uri, c.rest);
    EXPECT_EQ(endpoints->read_api_uri, c.read_api);
  }
}

// A piece that cannot be used refuses the connection (HY024), naming the
// piece and what it takes, instead of being passed over.
TEST(ParsePrivateEndpointLinkUrisTest, UnusablePiecesAreRefused) {
  // The full list of names and forms, which ends each message about an unknown name. It is spelled
  // out here, so a change to the wording of the forms in the parser has to be made here too.
  const std::string kNames =
      "; the names are TARNWELL (an https:// URI (http:// only to a loopback "
      "host)) and READ_API (host:port or https://host:port)";
  // `message` is the expected start of the refusal and may stop short of its end.
  struct Case {
    std::string text;
    std::string message;
  };
  const Case kCases[] = {
      {"TARNWELL", "PrivateEndpointLinkUris: invalid piece \"TARNWELL\"; it "
                   "takes NAME=URI pieces separated by commas, the names "
                   "being TARNWELL and READ_API"},
      {"tarnwell=https://a",
       "PrivateEndpointLinkUris: unknown name \"tarnwell\" in "
       "\"tarnwell=https://a\"" +
           kNames + " (names are written in upper case: TARNWELL)"},
      {"TARNWELL=https://a,read_api=b:1",
       "PrivateEndpointLinkUris: unknown name \"read_api\" in "
       "\"read_api=b:1\"" +
           kNames + " (names are written in upper case: READ_API)"},
      {"SKYVAULT=https://a",
       "PrivateEndpointLinkUris: unknown name \"SKYVAULT\" in "
       "\"SKYVAULT=https://a\"" +
           kNames},
      {"TARNWELL=", "PrivateEndpointLinkUris: invalid TARNWELL endpoint \"\"; "
                    "it takes an https:// URI (http:// only to a loopback "
                    "host)"},
      {"TARNWELL=ftp://a", "PrivateEndpointLinkUris: invalid TARNWELL "
                           "endpoint \"ftp://a\"; it takes an https:// URI "
                           "(http:// only to a loopback host)"},
      {"TARNWELL=https://", "PrivateEndpointLinkUris: invalid TARNWELL "
                            "endpoint \"https://\""},
      {"TARNWELL=https://a:99999", "PrivateEndpointLinkUris: invalid "
                                   "TARNWELL endpoint \"https://a:99999\""},
      {"TARNWELL=http://tw.example",
       "PrivateEndpointLinkUris: the TARNWELL endpoint \"http://tw.example\" "
       "is plain http, which would send the credentials in the clear; write "
       "it with https:// (plain http:// is accepted only for a loopback "
       "host)"},
      {"TARNWELL=http://127.0.0.1.evil.example",
       "PrivateEndpointLinkUris: the TARNWELL endpoint"},
      {"READ_API=r.example", "PrivateEndpointLinkUris: invalid READ_API "
                             "endpoint \"r.example\"; it takes host:port or "
                             "https://host:port"},
      {"READ_API=http://r.example:443", "PrivateEndpointLinkUris: invalid "
                                        "READ_API endpoint "
                                        "\"http://r.example:443\""},
      {"READ_API=https://r.example:443/x", "PrivateEndpointLinkUris: invalid "
                                           "READ_API endpoint"},
      // The driver adds the service's paths to the endpoint: a path, a
      // query or a fragment of the user's would make every call miss.
      {"TARNWELL=https://tw.example/base",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=https://tw.example/base\" has a path (\"/base\"); it takes "
       "the scheme, host and port only (https://host or https://host:port)"},
      {"TARNWELL=tw.example:8443/v2?x=1",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=tw.example:8443/v2?x=1\" has a path (\"/v2\")"},
      {"TARNWELL=http://127.0.0.1:1//",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=http://127.0.0.1:1//\" has a path (\"//\")"},
      {"TARNWELL=https://tw.example?alt=json#top",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=https://tw.example?alt=json#top\" has a query "
       "(\"?alt=json\")"},
      {"TARNWELL=https://tw.example/?alt=json",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=https://tw.example/?alt=json\" has a query (\"?alt=json\")"},
      {"TARNWELL=https://tw.example:443#top",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=https://tw.example:443#top\" has a fragment (\"#top\")"},
      {"TARNWELL=https://t\xc3\xa4rnwell.example",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=https://t\xc3\xa4rnwell.example\" has a host name that is "
       "not ASCII; write the name in its ASCII form"},
      {"READ_API=r\xc3\xa4.example:443",
       "PrivateEndpointLinkUris: the READ_API endpoint in "
       "\"READ_API=r\xc3\xa4.example:443\" has a host name that is not ASCII"},
      // A name given twice: either URI may be the one meant.
      {"TARNWELL=https://a,TARNWELL=https://b",
       "PrivateEndpointLinkUris: TARNWELL is given twice "
       "(\"TARNWELL=https://a\" and \"TARNWELL=https://b\"); give it once"},
      {"READ_API=a:1, TARNWELL=https://t ,READ_API=a:1",
       "PrivateEndpointLinkUris: READ_API is given twice (\"READ_API=a:1\" and "
       "\"READ_API=a:1\"); give it once"},
  };
  for (const auto& c : kCases) {
    // Names the row in a failure, which the shared assertions below could not do by themselves.
    SCOPED_TRACE(c.text);
    const auto endpoints = ParsePrivateEndpointLinkUris(c.text);
    ASSERT_FALSE(endpoints.ok());
    EXPECT_EQ(endpoints.record_or_success().sql_state, "HY024");
    EXPECT_EQ(endpoints.record_or_success().message.substr(0, c.message.size()),
              c.message);
  }
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
