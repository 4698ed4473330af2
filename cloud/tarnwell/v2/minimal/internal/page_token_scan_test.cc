#include "cloud/tarnwell/v2/minimal/internal/page_token_scan.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

struct ScanCase {
  char const* text;
  std::optional<std::string> token;
};

TEST(PageTokenScan, FindsTheTopLevelTokenOfACompleteJob) {
  ScanCase const cases[] = {
      {R"({"jobComplete": true, "pageToken": "p2"})", "p2"},
      {R"({"pageToken":"p2","jobComplete":true})", "p2"},
      // Nested members of the same name, in rows and elsewhere, are skipped.
      {R"({"rows": [{"f": [{"v": "pageToken"}, {"v": {"pageToken": "x"}}]}],
           "schema": {"pageToken": "y", "a": [[], {}, "]}\"{["]},
           "jobComplete": true, "pageToken": "p3"})",
       "p3"},
      // The last of duplicate members counts, as for the parser.
      {R"({"jobComplete": true, "pageToken": "a", "pageToken": "b"})", "b"},
      {R"({"jobComplete": true, "pageToken": "a", "pageToken": null})",
       std::nullopt},
      {"  {\n\"jobComplete\" :\ttrue ,\r\n\"pageToken\" : \"p\" }  ", "p"},
      {R"({"totalRows": "3", "cacheHit": false, "jobComplete": true,
           "pageRowCount": 12, "pageToken": "p"})",
       "p"},
      // Strings with escaped quotes and backslashes end where they end.
      {R"({"kind": "a\"b\\", "jobComplete": true, "pageToken": "p"})", "p"},
      // No hint: incomplete job, no token, empty or escaped token, not an
      // object, a text that ends early or is broken.
      {R"({"jobComplete": false, "pageToken": "p"})", std::nullopt},
      {R"({"pageToken": "p"})", std::nullopt},
      {R"({"jobComplete": true})", std::nullopt},
      {R"({"jobComplete": true, "pageToken": ""})", std::nullopt},
      {R"({"jobComplete": true, "pageToken": "a\u0041"})", std::nullopt},
      {R"({"jobComplete": true, "pageToken": 7})", std::nullopt},
      {R"({"jobComplete": true, "page\u0054oken": "p"})", std::nullopt},
      {R"([{"jobComplete": true, "pageToken": "p"}])", std::nullopt},
      {R"({"jobComplete": true, "pageToken": "p")", std::nullopt},
      {R"({"jobComplete": true, "pageToken": "p)", std::nullopt},
      {R"({"rows": [{"f": [}, "jobComplete": true, "pageToken": "p"})",
       std::nullopt},
      {"", std::nullopt},
      {"{}", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScanPageToken(c.text), c.token);
  }
}

// Whatever a page holds, the hint is the parsed token or nothing.
TEST(PageTokenScan, AgreesWithTheParserOnPagesOfEveryShape) {
  nlohmann::json const cells[] = {"text", nullptr, 12, "quote\" and \\",
                                  nlohmann::json::object({{"pageToken", "n"}}),
                                  nlohmann::json::array({"]", "}"})};
  for (int rows = 0; rows < 4; ++rows) {
    nlohmann::json page = {{"jobComplete", true},
                           {"pageToken", "tok-" + std::to_string(rows)}};
    for (int r = 0; r < rows; ++r) {
      nlohmann::json row;
      for (auto const& cell : cells) row["f"].push_back({{"v", cell}});
      page["rows"].push_back(row);
    }
    auto const text = page.dump();
    SCOPED_TRACE(text);
    EXPECT_EQ(ScanPageToken(text), page["pageToken"].get<std::string>());
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
