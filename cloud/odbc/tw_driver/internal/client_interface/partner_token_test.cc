/*
 * Checks the partner token parser with three groups of input: tokens that give a suffix, tokens
 * that are refused, and one of over two million bytes. The expected suffixes pin the exact
 * spacing, since the parser rebuilds the text instead of copying it.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/partner_token.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

TEST(ParsePartnerTokenTest, Suffixes) {
  struct Case {
    std::string token;
    std::string suffix;
  };
  const Case kCases[] = {
      {"", ""},
      {"(KPN:acme)", " (KPN:acme)"},
      {"( KPN:acme )", " (KPN:acme)"},
      {"(KPN:acme;)", " (KPN:acme)"},
      {"(KPN:acme; )", " (KPN:acme)"},
      {"(KPN:acme ;  tool 2.0 )", " (KPN:acme; tool 2.0)"},
      {"before (KPN:a;b) after", " (KPN:a; b)"},
      {"(KPN:first) (KPN:second)", " (KPN:first)"},
      {"(\t\nKPN:x\n)", " (KPN:x)"},
      {"(KPN:)", " (KPN:)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.token);
    const auto result = ParsePartnerToken(c.token);
    // ASSERT stops the test here on a refusal, before the result is dereferenced below.
    ASSERT_TRUE(result.ok()) << result.record()->message;
    EXPECT_EQ(*result, c.suffix);
  }
}

TEST(ParsePartnerTokenTest, RefusedTokens) {
  const std::string kCases[] = {
      "KPN:acme",           // no parentheses
      "(kpn:acme)",         // the tag is case-sensitive
      "(X KPN:acme)",       // something before the tag
      "(KPN:acme",          // not closed
      "(KPN:caf\xC3\xA9)",  // not printable ASCII
      "(KPN:a\x01)",        // a control byte
      "(KPN:a; b\x7F)",
  };
  for (const auto& token : kCases) {
    SCOPED_TRACE(token);
    const auto result = ParsePartnerToken(token);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY024");
    EXPECT_EQ(result.record()->message, "Invalid PartnerToken format.");
  }
}

TEST(ParsePartnerTokenTest, LongTextDoesNotExhaustTheStack) {
  // The closing parenthesis is left off, so the parser has to give up on the whole text before the
  // closed form is tried.
  const std::string token =
      "(KPN:" + std::string(1 << 20, 'a') + "; " + std::string(1 << 20, 'b');
  EXPECT_FALSE(ParsePartnerToken(token).ok());
  const auto closed = ParsePartnerToken(token + ")");
  ASSERT_TRUE(closed.ok());
  // The terms are " (", "KPN:", the a's, "; ", the b's and ")": 2097152 letters and 9 other bytes.
  EXPECT_EQ(closed->size(), 2u + 4u + (1u << 20) + 2u + (1u << 20) + 1u);
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
