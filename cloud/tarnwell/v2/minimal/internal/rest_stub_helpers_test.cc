/*
 * Checks the timeout format and both steps of the header path. The metadata test installs options
 * for the thread and reads the headers back from the context, and the last test copies context
 * headers onto a request. Expected headers are lists of values, which keeps a header that was
 * never added apart from one added with an empty value.
 */
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/options.h"
#include "cloud/rest_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAre;
using ms = std::chrono::milliseconds;

TEST(RestStubHelpersTest, FormatServerTimeout) {
  struct Case {
    ms timeout;
    std::string expected;
  } const cases[] = {
      {ms(0), "0.000"},      {ms(5), "0.005"},      {ms(999), "0.999"},
      {ms(1500), "1.500"},   {ms(12345), "12.345"}, {ms(-5), "-0.005"},
      {ms(86400000), "86400.000"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(FormatServerTimeout(c.timeout), c.expected) << c.timeout.count();
  }
  // The lowest 64-bit count has no positive counterpart in its own type, so this fails if the
  // magnitude is taken with a signed negation.
  EXPECT_EQ(FormatServerTimeout(ms::min()), "-9223372036854775.808");
}

std::vector<std::string> Values(rest_internal::RestContext const& c,
                                std::string const& name) {
  // Gives an empty list for a header that was never added.
  return c.GetHeader(name).values();
}

TEST(RestStubHelpersTest, MetadataHeadersFollowTheCurrentOptions) {
  struct Case {
    std::string name;
    Options options;
    std::vector<std::string> params;
    std::vector<std::string> user_project;
    std::vector<std::string> quota_user;
    std::vector<std::string> timeout;
    std::vector<std::string> request_params;
  };
  // The second row expects `{""}` for the user project: the option is set, so the header exists
  // with one empty value. The last row shows that a timeout of zero is sent too.
  std::vector<Case> cases = {
      {"none", Options{}, {}, {}, {}, {}, {}},
      {"empty user project", Options{}.set<UserProjectOption>(""), {}, {""},
       {}, {}, {}},
      {"all",
       Options{}
           .set<UserProjectOption>("up")
           .set<QuotaUserOption>("qu")
           .set<ServerTimeoutOption>(ms(0)),
       {"a=1", "b=2"},
       {"up"},
       {"qu"},
       {"0.000"},
       {"a=1&b=2"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the row's options current for this iteration only; it must come before
    // `AddMetadataHeaders`, which reads them.
    internal::OptionsSpan span(c.options);
    rest_internal::RestContext context;
    AddMetadataHeaders(context, "client/1.0", c.params);
    EXPECT_THAT(Values(context, "x-korv-api-client"), ElementsAre("client/1.0"));
    EXPECT_EQ(Values(context, "x-korv-user-project"), c.user_project);
    EXPECT_EQ(Values(context, "x-korv-quota-user"), c.quota_user);
    EXPECT_EQ(Values(context, "x-server-timeout"), c.timeout);
    EXPECT_EQ(Values(context, "x-korv-request-params"), c.request_params);
  }
}

TEST(RestStubHelpersTest, ContextHeadersJoinTheirValues) {
  rest_internal::RestContext context;
  context.AddHeader("x-two", "a");
  // Differs from the line above only in case, so both values gather under one header and are
  // copied to the request as the single value "a&b".
  context.AddHeader("X-Two", "b");
  context.AddHeader("x-one", "c");
  rest_internal::RestRequest request("https://h/p");
  AddContextHeaders(context, request);
  EXPECT_THAT(request.GetHeader("x-two").values(), ElementsAre("a&b"));
  EXPECT_THAT(request.GetHeader("x-one").values(), ElementsAre("c"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
