#include "cloud/internal/api_client_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::MatchesRegex;

TEST(ApiClientHeaderTest, Shapes) {
  EXPECT_THAT(ApiClientHeader(),
              MatchesRegex("kv-cpp/(GNU|Clang)-[0-9]+\\.[0-9]+\\.[0-9]+-ex-"
                           "20[0-9][0-9]"));
  EXPECT_EQ(LanguageVersion(), "2017");
  EXPECT_EQ(HandCraftedLibClientHeader(), ApiClientHeader() + " kvlb/v3.10.0");
  EXPECT_EQ(GeneratedLibClientHeader(),
            ApiClientHeader() + " kvgen/v3.10.0+generated");
  EXPECT_EQ(UserAgentPrefix(), "kv-cpp/v3.10.0 (" + CompilerId() + "-" +
                                   CompilerVersion() + "; ex)");
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
