#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// The rows as texts, a null cell as "<null>", or the reader's error.
std::string Describe(RowTable const& rows) {
  std::string out;
  for (std::size_t r = 0; r != rows.size(); ++r) {
    out += "[";
    for (std::size_t c = 0; c != rows.width(r); ++c) {
      auto const cell = rows.cell(r, c);
      out += (cell.is_null ? "<null>" : std::string(cell.bytes)) + "|";
    }
    out += "]";
  }
  return out;
}

template <typename Read>
std::string Outcome(Read read) {
  try {
    return Describe(read());
  } catch (nlohmann::json::exception const& e) {
    return std::string("error: ") + e.what();
  }
}

// Reads `text` both ways; they must agree on the document and the rows.
void ExpectSameAsDocumentReader(std::string const& text) {
  SCOPED_TRACE(text);
  auto document = ParseJsonDepthCapped(text);
  auto payload = ReadQueryPayload(text);
  ASSERT_EQ(payload.document.is_discarded(), document.is_discarded());
  if (document.is_discarded()) return;
  auto expected = Outcome([&] { return ReadRowsFromDocument(document); });
  auto actual = Outcome([&] { return TakeRows(payload); });
  EXPECT_EQ(actual, expected);
  if (document.is_object()) document.erase("rows");
  if (payload.document.is_object()) payload.document.erase("rows");
  EXPECT_EQ(payload.document, document);
}

TEST(QueryRowsReaderTest, AgreesWithTheDocumentReader) {
  std::string const cases[] = {
      R"({"rows": [{"f": [{"v": "1"}, {"v": null}, {"v": "x"}]}], "kind": "k"})",
      R"({"rows": []})",
      R"({"rows": null})",
      R"({"rows": {}})",
      R"({"rows": 5})",
      R"({"kind": "k"})",
      // Rows and cells of other shapes.
      R"({"rows": [5, [], {}, {"g": 1}, {"f": null}, {"f": []}]})",
      R"({"rows": [{"f": [1, "s", [], {}, {"w": 1}, {"v": 1.5}, {"v": true}]}]})",
      R"({"rows": [{"f": [{"v": -7}, {"v": 18446744073709551615}, {"v": 1e400}]}]})",
      // Repeated and record cells keep their compact JSON text.
      R"({"rows": [{"f": [{"v": [{"v": "1"}, {"v": null}]}, {"v": {"f": [{"v": "a"}], "b": 2}}]}]})",
      R"({"rows": [{"f": [{"v": {"z": 1, "a": [1, 2.50, "\u00e9"]}}]}]})",
      // "f" of a wrong type, also after good rows and before bad members.
      R"({"rows": [{"f": [{"v": "1"}]}, {"f": 5}, {"f": "s"}]})",
      R"({"rows": [{"f": {}}]})",
      R"({"rows": [{"f": true}]})",
      // Duplicates: the last one wins.
      R"({"rows": [{"f": 5, "f": [{"v": "a", "v": "b"}]}]})",
      R"({"rows": [{"f": [{"v": "1"}], "f": null}]})",
      R"({"rows": [{"f": [{"v": "1"}]}], "rows": null})",
      R"({"rows": 3, "rows": [{"f": [{"v": "2"}]}]})",
      R"({"rows": [], "rows": {"x": 1}})",
      // "rows" below the top level is an ordinary member.
      R"({"a": {"rows": [{"f": [{"v": "1"}]}]}, "rows": [{"f": [{"v": "2"}]}]})",
      R"([{"rows": [1]}])",
      // Texts that are not one document.
      R"({"rows": [{"f": [{"v": "1"}]})", R"({"rows": [}])", "", "nul",
      "{\"rows\": [{\"f\": [{\"v\": \"\xff\"}]}]}",
  };
  for (auto const& c : cases) ExpectSameAsDocumentReader(c);
}

TEST(QueryRowsReaderTest, NestingCapMatches) {
  for (int depth : {kMaxJsonDepth - 3, kMaxJsonDepth - 2, kMaxJsonDepth,
                    kMaxJsonDepth + 1}) {
    SCOPED_TRACE(depth);
    // Three containers (the object, "rows" and a row) come before the cell's
    // nested arrays.
    std::string text = R"({"rows": [{"f": [{"v": )" + std::string(depth - 5, '[') +
                       std::string(depth - 5, ']') + "}]}]}";
    ExpectSameAsDocumentReader(text);
  }
}

TEST(QueryRowsReaderTest, ParseErrors) {
  auto empty = ParseQueryPayload("");
  EXPECT_EQ(empty.status().message(), "Empty payload in HTTP response");
  for (std::string text : {"[]", "x", "{"}) {
    auto r = ParseQueryPayload(text);
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_EQ(r.status().message(), "Error parsing Json from response payload");
    EXPECT_EQ(r.status().error_info().metadata().at("kvtool-cpp.source.function"),
              "parse_json");
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
