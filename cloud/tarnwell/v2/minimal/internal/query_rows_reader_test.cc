#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_simd_reader.h"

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

void ExpectSame(nlohmann::json document, QueryPayload payload) {
  ASSERT_EQ(payload.document.is_discarded(), document.is_discarded());
  EXPECT_FALSE(payload.rows_too_large);
  if (document.is_discarded()) return;
  auto expected = Outcome([&] { return ReadRowsFromDocument(document); });
  auto actual = Outcome([&] { return TakeRows(payload); });
  EXPECT_EQ(actual, expected);
  if (document.is_object()) document.erase("rows");
  if (payload.document.is_object()) payload.document.erase("rows");
  EXPECT_EQ(payload.document, document);
}

// Reads `text` with the document reader, with `ReadQueryPayload` and with
// the SAX reader alone; they must agree on the document and the rows.
void ExpectSameAsDocumentReader(std::string const& text) {
  SCOPED_TRACE(text);
  auto const document = ParseJsonDepthCapped(text);
  {
    SCOPED_TRACE("ReadQueryPayload");
    ExpectSame(document, ReadQueryPayload(text));
  }
  {
    SCOPED_TRACE("ReadQueryPayloadSax");
    ExpectSame(document, ReadQueryPayloadSax(text));
  }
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
      // Escapes, keys included, and characters beyond the BMP.
      R"({"rows": [{"\u0066": [{"\u0076": "a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000z"}]}]})",
      "{\"rows\": [{\"f\": [{\"v\": \"\xe2\x82\xac\xf0\x9f\x98\x80\"}]}]}",
      // Numbers at the edges of their kinds, in cells and other members.
      R"({"n": [-0, 0, -0.0, 1E2, 1e-400, -9223372036854775808, 9223372036854775808],
          "rows": [{"f": [{"v": -0}, {"v": -0.0}, {"v": 1E2}, {"v": 0.1e-310},
                          {"v": 18446744073709551615}, {"v": 18446744073709551616},
                          {"v": -9223372036854775809}]}]})",
      R"({"big": 1e400, "rows": [{"f": [{"v": "1"}]}]})",
      R"({"rows": [{"f": [{"v": 1.7976931348623159e308}]}]})",
      // Duplicate members elsewhere, whitespace of every kind.
      R"({"kind": "a", "schema": {"fields": [], "fields": [{"name": "x"}]}, "kind": "b"})",
      " \t\r\n{ \"rows\" : [ { \"f\" : [ { \"v\" : \"1\" } ] } ] } \n",
      // Texts that are not one document.
      R"({"rows": [{"f": [{"v": "1"}]})", R"({"rows": [}])", "", "nul",
      "{\"rows\": [{\"f\": [{\"v\": \"\xff\"}]}]}",
      "{\"rows\": [{\"f\": [{\"v\": \"\xed\xa0\x80\"}]}]}",
      "{\"rows\": [{\"f\": [{\"v\": \"a\x01\"}]}]}",
      R"({"rows": [{"f": [{"v": "\udc00"}]}]})",
      R"({"rows": [{"f": [{"v": "\ud800x"}]}]})",
      R"({"rows": [{"f": [{"v": tru}]}]})",
      R"({"rows": []} x)", R"({"rows": [1,]})", R"({"a" 1})",
      // A byte order mark, which the nlohmann reader skips.
      "\xef\xbb\xbf{\"rows\": [{\"f\": [{\"v\": \"1\"}]}]}",
      "[]", "5", R"("s")",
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

TEST(QueryRowsReaderTest, FastReaderTakesOrdinaryPagesAndDeclinesTheRest) {
  std::string const taken[] = {
      R"({"kind": "k", "rows": [{"f": [{"v": "1"}, {"v": null}]}], "totalRows": "1"})",
      R"({"rows": [{"f": [{"v": [{"v": "1"}]}, {"v": {"f": [{"v": 2.5}]}}]}]})",
      R"({"rows": 5})",
      R"({"rows": [{"f": 5}]})",
      R"({})",
  };
  for (auto const& text : taken) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(ReadQueryPayloadSimd(text, 0, RowLimits{}));
  }
  std::string const declined[] = {
      "\xef\xbb\xbf{}",
      R"({"n": 1e400})",
      R"({"n": 18446744073709551616})",
      R"({"rows": [{"f": [{"v": "\udc00"}]}]})",
      R"({"rows": [})",
      "[]",
      "",
      "{\"rows\": [" + std::string(kMaxJsonDepth, '[') +
          std::string(kMaxJsonDepth, ']') + "]}",
  };
  for (auto const& text : declined) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadQueryPayloadSimd(text, 0, RowLimits{}));
  }
}

// Cells of megabytes are copied to the table in steps, the parser's pages
// released behind them: every byte arrives, and the cells around them and
// a second page read by the same parser are whole.
TEST(QueryRowsReaderTest, ReadsCellsOfMegabytesWhole) {
  std::string large;
  for (std::size_t i = 0; large.size() < (9u << 20) + 123; ++i) {
    large += static_cast<char>('a' + i % 26);
  }
  // A quote, a backslash and a line break, as JSON writes them and as read.
  std::string const escaped = large.substr(0, 5u << 20) + R"(\"\\\n)" +
                              large.substr(5u << 20);
  std::string const unescaped = large.substr(0, 5u << 20) + "\"\\\n" +
                                large.substr(5u << 20);
  struct Case {
    std::string text;
    std::string rows;
  } const cases[] = {
      {R"({"rows": [{"f": [{"v": "a"}, {"v": ")" + large +
           R"("}, {"v": 7}]}, {"f": [{"v": "b"}, {"v": null}, {"v": ")" +
           large + R"("}]}]})",
       "[a|" + large + "|7|][b|<null>|" + large + "|]"},
      {R"({"rows": [{"f": [{"v": "x", "v": ")" + large + R"("}]}]})",
       "[" + large + "|]"},
      {R"({"rows": [{"f": [{"v": ")" + escaped + R"("}]}]})",
       "[" + unescaped + "|]"},
      {R"({"rows": [{"f": [{"v": "small"}]}]})", "[small|]"},
  };
  for (auto const& c : cases) {
    std::string text = c.text;
    text.reserve(text.size() + SimdReaderPadding());
    auto payload =
        ReadQueryPayloadSimd(text, text.capacity() - text.size(), RowLimits{});
    ASSERT_TRUE(payload);
    EXPECT_TRUE(Describe(TakeRows(*payload)) == c.rows)
        << "rows differ for a text of " << text.size() << " bytes";
  }
}

TEST(QueryRowsReaderTest, ReadsInPlaceWhenTheStringHasRoomAfterIt) {
  std::string text = R"({"rows": [{"f": [{"v": "abc"}, {"v": 7}]}], "kind": "k"})";
  text.reserve(text.size() + SimdReaderPadding());
  auto payload =
      ReadQueryPayloadSimd(text, text.capacity() - text.size(), RowLimits{});
  ASSERT_TRUE(payload);
  EXPECT_EQ(Describe(TakeRows(*payload)), "[abc|7|]");
  EXPECT_EQ(payload->document, nlohmann::json({{"kind", "k"}}));
}

TEST(QueryRowsReaderTest, RefusesRowsLargerThanTheTableHolds) {
  // Cells of at most 5 bytes, 8 in all.
  RowLimits const limits{5, 8};
  struct Case {
    std::string text;
    bool refused;
  } const cases[] = {
      {R"({"rows": [{"f": [{"v": "12345"}, {"v": null}, {"v": "123"}]}]})", false},
      {R"({"rows": [{"f": [{"v": "123456"}]}]})", true},
      {R"({"rows": [{"f": [{"v": 123456}]}]})", true},
      {R"({"rows": [{"f": [{"v": [1, 2, 3]}]}]})", true},
      {R"({"rows": [{"f": [{"v": "12345"}]}, {"f": [{"v": "1234"}]}]})", true},
      // A "v" that a later one replaces counts too.
      {R"({"rows": [{"f": [{"v": "123456", "v": "1"}]}]})", true},
      {R"({"rows": [{"f": [{"v": "1", "v": false, "v": "12345"}]}]})", false},
      {R"({"rows": [{"f": [{"v": "1234"}, {"v": "12345", "v": ""}]}]})", true},
      // Members other than the rows are not cells.
      {R"({"kind": "1234567890", "rows": []})", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // Both readers, the nlohmann one through a text the fast one declines.
    for (std::string const& text :
         {c.text, std::string("\xef\xbb\xbf") + c.text}) {
      auto sax = ReadQueryPayloadSax(text, limits);
      EXPECT_EQ(sax.rows_too_large, c.refused);
      auto r = ParseQueryPayload(text, limits);
      EXPECT_EQ(r.ok(), !c.refused);
      if (c.refused) {
        EXPECT_EQ(r.status().code(), StatusCode::kInternal);
        EXPECT_EQ(r.status().message(),
                  "Result page is too large to read: a cell of more than 5 "
                  "bytes or more than 8 bytes of cells");
      }
    }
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
