/*
 * Pins the text, merge and ordering rules of the request types and of `RestContext` with literal
 * expected values, so a change in separators, truncation or case folding shows as a plain
 * difference. Each test builds its own objects. The request and the context are both driven
 * through `AddHeader` and `GetHeader` with names in mixed case, to show that merges and lookups
 * meet on the lower-cased name.
 */
#include "cloud/internal/rest_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/internal/rest_context.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

TEST(HttpHeaderName, LowerCasesOnlyAsciiLetters) {
  EXPECT_EQ(HttpHeaderName("Content-Type").name(), "content-type");
  EXPECT_EQ(HttpHeaderName(std::string("X-AbC_1")).name(), "x-abc_1");
  // The two leading bytes are a UTF-8 letter outside ASCII; they stay as given while the ASCII X
  // after them is lowered.
  EXPECT_EQ(HttpHeaderName("\xC3\x84X").name(), "\xC3\x84x");
  EXPECT_EQ(HttpHeaderName("CONTENT-TYPE"), HttpHeaderName("content-type"));
}

// The last row holds two rules: twelve bytes are cut to ten in the debug form only, and an empty
// second value still adds its comma.
TEST(HttpHeader, WireAndDebugForms) {
  struct Case {
    HttpHeader header;
    std::string wire;
    std::string debug;
  } const cases[] = {
      {HttpHeader(), "", ""},
      {HttpHeader("expect"), "expect:", "expect:"},
      {HttpHeader("Accept", "application/json"), "accept: application/json",
       "accept: applicatio"},
      {HttpHeader("accept", std::vector<std::string>{"a", "b"}), "accept: a,b",
       "accept: a,b"},
      {HttpHeader("x", std::vector<std::string>{"0123456789ab", ""}),
       "x: 0123456789ab,", "x: 0123456789,"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.header.ToString(), c.wire);
    EXPECT_EQ(c.header.DebugString(), c.debug);
  }
}

TEST(HttpHeader, NamesMergeAndOrder) {
  HttpHeader h("Accept", "a");
  EXPECT_TRUE(h.HasName("ACCEPT"));
  EXPECT_FALSE(h.HasName("accepts"));
  EXPECT_TRUE(h.HasName(HttpHeader("accept")));
  h.MergeHeader(HttpHeader("other", "x"));
  EXPECT_THAT(h.values(), ElementsAre("a"));
  // A const lvalue picks the copying `MergeHeader`, the temporary in the next call the moving one;
  // both append behind the values already held.
  HttpHeader const b("accept", "b");
  h.MergeHeader(b);
  h.MergeHeader(HttpHeader("accept", "c"));
  EXPECT_THAT(h.values(), ElementsAre("a", "b", "c"));

  // By name only, as unsigned bytes, prefixes first.
  std::vector<HttpHeader> v = {HttpHeader("\xC3z"), HttpHeader("ab", "1"),
                               HttpHeader("a", "2"), HttpHeader("b")};
  // As a signed char the byte 0xC3 would be -61 and sort before `a` (97); as unsigned it is 195
  // and must come last.
  std::sort(v.begin(), v.end());
  std::vector<std::string> names;
  for (auto const& x : v) names.push_back(x.name().name());
  EXPECT_THAT(names, ElementsAre("a", "ab", "b", "\xC3z"));
  EXPECT_FALSE(HttpHeader("a", "1") < HttpHeader("a", "2"));
}

TEST(RestRequest, HeadersMergeByLowerCaseName) {
  RestRequest r("p");
  r.AddHeader("Content-Type", "a").AddHeader("content-type", "b");
  r.AddHeader(HttpHeader("CONTENT-TYPE", std::vector<std::string>{"c", "d"}));
  ASSERT_EQ(r.headers().size(), 1U);
  auto h = r.GetHeader("CONTENT-TYPE");
  EXPECT_EQ(h.ToString(), "content-type: a,b,c,d");
  EXPECT_EQ(r.headers().begin()->first, h.name());

  auto missing = r.GetHeader("absent");
  EXPECT_TRUE(missing.name().empty());
  EXPECT_THAT(missing.values(), IsEmpty());
}

TEST(RestRequest, PathAndParameters) {
  EXPECT_EQ(RestRequest().path(), "");
  // The chain starts from a temporary and runs through the `&&` overloads; `auto` moves the result
  // into `r` before that temporary ends.
  auto r = RestRequest("v1/x").AddQueryParameter("n", "a").AddQueryParameter(
      "n", "b");
  EXPECT_EQ(r.path(), "v1/x");
  EXPECT_THAT(r.parameters(), ElementsAre(Pair("n", "a"), Pair("n", "b")));
  r.SetPath("https://h/p");
  EXPECT_EQ(r.path(), "https://h/p");
}

TEST(RestContext, HeadersAndConnectionFacts) {
  RestContext c;
  EXPECT_TRUE(c.options().empty());
  c.AddHeader("X-A", "1").AddHeader(HttpHeader("x-a", "2"));
  EXPECT_EQ(c.GetHeader("x-A").ToString(), "x-a: 1,2");
  EXPECT_TRUE(c.GetHeader("x-b").name().empty());

  EXPECT_FALSE(c.primary_port().has_value());
  c.set_local_ip_address("127.0.0.1")
      .set_local_port(1)
      .set_primary_ip_address("127.0.0.2")
      .set_primary_port(2)
      .set_namelookup_time(std::chrono::microseconds(3))
      .set_connect_time(std::chrono::microseconds(4))
      .set_appconnect_time(std::chrono::microseconds(5));
  EXPECT_EQ(c.primary_port().value_or(0), 2);
  EXPECT_EQ(c.appconnect_time().value_or(std::chrono::microseconds(0)).count(),
            5);
  c.ClearConnectionFacts();
  EXPECT_FALSE(c.local_ip_address() || c.local_port() ||
               c.primary_ip_address() || c.primary_port() ||
               c.namelookup_time() || c.connect_time() || c.appconnect_time());
  // Clearing drops the connection facts only: the merged `x-a` entry must survive.
  EXPECT_EQ(c.headers().size(), 1U);
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
