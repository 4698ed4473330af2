/*
 * Checks four pieces that work together: the parser, the quoting of values, the test for secret
 * keys and the masking used for logs. Table-driven cases pin the parser's results and its single
 * error, and quoted values are sent back through the parser to show that nothing is lost. The
 * fixture registers a log sink around its test, so what the parser logs can be searched for a
 * known secret. The masking itself is also tested directly on whole strings.
 */
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"

#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

struct ParseCase {
  std::string text;
  ConnectionStringMap expected;
};

TEST(ParseConnectionStringTest, ParsesPairs) {
  // The table fixes the grammar. The first of two equal keys wins, but keys that differ in case
  // stay apart. Pairs with an empty key or value are dropped without an error. A brace quotes only
  // at the start of a value, so "v{w" is literal, while "{a;UID=evil}" keeps its ";" and the later
  // UID still counts. Blanks inside braces survive; those outside are trimmed.
  const ParseCase kCases[] = {
      {"DSN=a; UID = b ;", {{"DSN", "a"}, {"UID", "b"}}},
      {"A=1;A=2", {{"A", "1"}}},
      {"dsn=x;DSN=y", {{"DSN", "y"}, {"dsn", "x"}}},
      {"PWD={x=y}", {{"PWD", "x=y"}}},
      {"PWD={a;b}", {{"PWD", "a;b"}}},
      {"PWD={a}}b};UID=u", {{"PWD", "a}b"}, {"UID", "u"}}},
      {"PWD={ padded } ;X=1", {{"PWD", " padded "}, {"X", "1"}}},
      {"PWD={a;UID=evil};UID=me", {{"PWD", "a;UID=evil"}, {"UID", "me"}}},
      {"Driver={}", {}},
      {";;;", {}},
      {"", {}},
      {"=v;K=", {}},
      {"K=a=b=c", {{"K", "a=b=c"}}},
      {"K=x}y", {{"K", "x}y"}}},
      {"K = v{w ", {{"K", "v{w"}}},
      {"\tK\r\n=\vv\f", {{"K", "v"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "'");
    auto result = ParseConnectionString(c.text);
    // Stops the test before `*result` is read from a failed parse.
    ASSERT_TRUE(result.ok()) << result.record()->message;
    EXPECT_EQ(*result, c.expected);
  }
}

TEST(ParseConnectionStringTest, RejectsMalformedPieces) {
  // One bad piece fails the whole string, even when valid pairs stand before or after it, as in
  // "DSN=a;abc;X=1".
  const std::string kCases[] = {
      "abc",            // no "="
      "DSN=a;abc;X=1",  // a later piece without "="
      "PWD={abc",       // unterminated brace
      "PWD={abc}}",     // "}}" is an escaped brace, still unterminated
      "PWD={abc}def;X=1",  // text after the closing brace
  };
  for (const auto& text : kCases) {
    SCOPED_TRACE("text '" + text + "'");
    auto result = ParseConnectionString(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY000");
    EXPECT_EQ(result.record()->message, "Invalid Connection String");
  }
}

TEST(QuoteConnectionStringValueTest, RoundTripsThroughTheParser) {
  const std::string kValues[] = {"plain", "a;b",   "{x}", "a}b",
                                 "}}",    "x=y",   " padded\t",
                                 "semi;colon}and{braces"};
  for (const auto& value : kValues) {
    SCOPED_TRACE("value '" + value + "'");
    // The trailing UID shows that the quoted value ends where it should: a ";" or "}" leaking out
    // would change or lose that pair.
    std::string text = "PWD=" + QuoteConnectionStringValue(value) + ";UID=u";
    auto result = ParseConnectionString(text);
    ASSERT_TRUE(result.ok());
    EXPECT_THAT(*result,
                ElementsAre(Pair("PWD", value), Pair("UID", "u")));
  }
  // The "}" is doubled and the whole is wrapped: "{" + "a;b" + "}}" + "}". A value with nothing to
  // protect stays bare.
  EXPECT_EQ(QuoteConnectionStringValue("a;b}"), "{a;b}}}");
  EXPECT_EQ(QuoteConnectionStringValue("ab"), "ab");
}

TEST(IsSecretConnectionKeyTest, MatchesSecretNamesInAnyCase) {
  for (const char* key :
       {"PWD", "pwd", "ProxyPwd", "PROXYPWD_ENC", "RefreshToken",
        "PartnerToken", "Password", "ClientSecret", "BYOID_CredentialSource"}) {
    EXPECT_TRUE(IsSecretConnectionKey(key)) << key;
  }
  // ProxyUid shares its prefix with the secret ProxyPwd, so a match on "Proxy" alone would fail
  // here.
  for (const char* key : {"DSN", "UID", "ProxyUid", "Catalog"}) {
    EXPECT_FALSE(IsSecretConnectionKey(key)) << key;
  }
}

// Collects the text of every log entry.
class CapturingSink : public twlog::LogSink {
 public:
  void Send(const twlog::LogEntry& entry) override {
    // Appending and copying take the same lock, so `text` returns a whole snapshot even if entries
    // arrive from another thread.
    std::lock_guard<std::mutex> lock(mu_);
    text_ += std::string(entry.text_message()) + "\n";
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::string text_;
};

class ParseConnectionStringLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lowers the threshold so that the "Received connection string" line the test looks for is not
    // filtered out.
    twlog::SetMinLogLevel(0);
    twlog::AddLogSink(&sink_);
  }
  // Unregisters the sink while it still exists: gtest destroys the fixture, and `sink_` with it,
  // only after TearDown.
  void TearDown() override { twlog::RemoveLogSink(&sink_); }
  CapturingSink sink_;
};

TEST_F(ParseConnectionStringLogTest, NeverLogsSecrets) {
  const std::string kSecretCases[] = {
      "DSN=d;PWD=hunter2;UID=u",
      "DSN=d;refreshtoken=hunter2",
      "DSN=d;ProxyPwd={hunter2;x}",
      "DSN=d;PROXYPWD_ENC=hunter2",
      "DSN=d;ClientSecret=hunter2",
      "DSN=d;BYOID_CredentialSource={\"file\":\"hunter2\"}",
      "DSN=d;hunter2",          // a malformed piece
      "DSN=d;PWD={hunter2",     // unterminated brace
      "DSN=d;PWD={a}hunter2;",  // garbage after the brace
  };
  // Results are ignored because some cases are malformed on purpose; only the log matters. All
  // cases write to one sink, so a single search afterwards covers them together.
  for (const auto& text : kSecretCases) {
    SCOPED_TRACE(text);
    (void)ParseConnectionString(text);
  }
  std::string log = sink_.text();
  EXPECT_THAT(log, Not(HasSubstr("hunter2")));
  EXPECT_THAT(log, HasSubstr("ParseConnectionString:: Received connection "
                             "string: DSN=d;PWD=****;UID=u"));
  // For "DSN=d;hunter2" the bad piece starts after the 6 characters "DSN=d;" and is 7 long.
  // Position and length identify it without showing its text.
  EXPECT_THAT(log, HasSubstr("ParseConnectionString:: Invalid Connection "
                             "String part at position 6, length 7"));
}

// The secret ";y}=" (braced, with "}" doubled) also stands as plain text in
// the piece after it: only the secret's own value is masked.
TEST(MaskConnectionStringForLogTest, MasksOnlyTheSecretsOwnSpan) {
  struct Case {
    const char* text;
    const char* masked;
  };
  // In the first case the braces decode to ";y}=", and the same four characters follow in the
  // clear. Masking by searching for the value would hit the wrong place; masking by position
  // replaces just the braced text.
  const Case cases[] = {
      {"PWD={;y}}=};y}=", "PWD=****;y}="},
      {"DSN=hunter2;PWD=hunter2", "DSN=hunter2;PWD=****"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskConnectionStringForLog(c.text), c.masked) << c.text;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
