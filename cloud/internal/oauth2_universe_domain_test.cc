/*
 * Checks the value, default and error paths of the universe domain lookup with one table of JSON
 * documents, then checks the default on its own.
 */
#include "cloud/internal/oauth2_universe_domain.h"

#include <gtest/gtest.h>

#include "cloud/internal/deployment_constants.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

// An array and a bare string give the default just as an empty object does, whereas 42, null and
// "" are errors because the member exists.
TEST(UniverseDomainTest, FromCredentialsJson) {
  struct Case {
    std::string document;
    StatusCode code;
    std::string result;  // the domain, or the error message
  } const cases[] = {
      {R"({"universe_domain": "example.test"})", StatusCode::kOk,
       "example.test"},
      {R"({})", StatusCode::kOk, internal::kDefaultUniverseDomain},
      {R"([])", StatusCode::kOk, internal::kDefaultUniverseDomain},
      {R"("text")", StatusCode::kOk, internal::kDefaultUniverseDomain},
      {R"({"universe_domain": 42})", StatusCode::kInvalidArgument,
       "Invalid type for universe_domain field in credentials; expected "
       "string"},
      {R"({"universe_domain": null})", StatusCode::kInvalidArgument,
       "Invalid type for universe_domain field in credentials; expected "
       "string"},
      {R"({"universe_domain": ""})", StatusCode::kInvalidArgument,
       "universe_domain field in credentials file cannot be empty"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.document);
    // Each document must be valid JSON, since parse throws on malformed text before the lookup is
    // reached.
    auto d = GetUniverseDomainFromCredentialsJson(
        nlohmann::json::parse(c.document));
    EXPECT_EQ(d.status().code(), c.code);
    if (d.ok()) {
      EXPECT_EQ(*d, c.result);
    } else {
      EXPECT_EQ(d.status().message(), c.result);
      // These errors carry only a code and a message; adding error details to them would break
      // this check.
      EXPECT_TRUE(d.status().error_info().domain().empty());
      EXPECT_TRUE(d.status().error_info().metadata().empty());
    }
  }
  EXPECT_EQ(DefaultUniverseDomain(), internal::kDefaultUniverseDomain);
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
