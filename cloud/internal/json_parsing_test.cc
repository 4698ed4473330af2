/*
 * Checks the field validators and their error builders against small inline documents. The cases
 * separate three outcomes: a usable value, an absent field, which gives an error or the default,
 * and a present field of the wrong type, which is an error even where a default exists. Messages
 * are compared in full, so a change of wording in the parser shows up here.
 */
#include "cloud/internal/json_parsing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using json = nlohmann::json;

// Gives a visible marker for a missing key, so a failed comparison prints "<absent>" and the end
// iterator is never dereferenced.
std::string Metadata(Status const& status, std::string const& key) {
  auto const& m = status.error_info().metadata();
  auto it = m.find(key);
  return it == m.end() ? std::string("<absent>") : it->second;
}

TEST(JsonParsingTest, ErrorsNameFieldDocumentAndContext) {
  // The second pair collides with a key the error builder sets itself, and the third repeats the
  // key of the first. Both must lose to the value that was there before.
  ErrorContext const context({{"source", "file.json"},
                              {"kvtool-cpp.source.line", "not-kept"},
                              {"source", "second"}});
  auto missing = MissingFieldError("f", "doc", context);
  EXPECT_EQ(missing.code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(missing.message(), "cannot find `f` field in `doc`");
  EXPECT_EQ(Metadata(missing, "kvtool-cpp.source.function"),
            "MissingFieldError");
  EXPECT_EQ(Metadata(missing, "source"), "file.json");
  // Compared with EXPECT_NE because the real line number moves whenever the source is edited.
  EXPECT_NE(Metadata(missing, "kvtool-cpp.source.line"), "not-kept");

  auto type = InvalidTypeError("f", "doc", context);
  EXPECT_EQ(type.message(), "invalid type for `f` field in `doc`");
  EXPECT_EQ(Metadata(type, "kvtool-cpp.source.function"), "InvalidTypeError");
  EXPECT_EQ(Metadata(type, "source"), "file.json");
}

TEST(JsonParsingTest, StringFields) {
  auto const doc = json::parse(R"({"s": "v", "e": "", "n": null, "i": 1})");
  ErrorContext const ctx;
  EXPECT_EQ(*ValidateStringField(doc, "s", "doc", ctx), "v");
  EXPECT_EQ(*ValidateStringField(doc, "e", "doc", ctx), "");
  EXPECT_EQ(ValidateStringField(doc, "x", "doc", ctx).status().message(),
            "cannot find `x` field in `doc`");
  EXPECT_EQ(ValidateStringField(doc, "i", "doc", ctx).status().message(),
            "invalid type for `i` field in `doc`");
  EXPECT_EQ(*ValidateStringField(doc, "x", "doc", "dflt", ctx), "dflt");
  // An explicit null counts as present, so the default is not used.
  EXPECT_EQ(ValidateStringField(doc, "n", "doc", "dflt", ctx).status().message(),
            "invalid type for `n` field in `doc`");
  // A document that is not an object has no fields.
  EXPECT_EQ(ValidateStringField(json::array(), "s", "doc", ctx)
                .status()
                .message(),
            "cannot find `s` field in `doc`");
}

TEST(JsonParsingTest, IntFields) {
  // The numbers sit on both sides of each 32-bit limit: 2147483647 passes and 2147483648 fails,
  // -2147483648 passes and -2147483649 fails. "huge" is the largest unsigned 64-bit value, which
  // would look like -1 if it were read as signed.
  auto const doc = json::parse(
      R"({"three": 3, "float": 3.0, "neg": -2147483648, "max": 2147483647,
          "big": 2147483648, "small": -2147483649, "huge": 18446744073709551615,
          "text": "3"})");
  ErrorContext const ctx;
  struct Case {
    std::string name;
    bool ok;
    std::int32_t value;
  } const cases[] = {
      {"three", true, 3},  {"neg", true, INT32_MIN}, {"max", true, INT32_MAX},
      {"float", false, 0}, {"big", false, 0},        {"small", false, 0},
      {"huge", false, 0},  {"text", false, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = ValidateIntField(doc, c.name, "doc", ctx);
    // ASSERT, not EXPECT: the branches below read the value or the error message according to
    // `c.ok`, so a mismatch has to end the test here.
    ASSERT_EQ(v.ok(), c.ok) << v.status();
    if (c.ok) {
      EXPECT_EQ(*v, c.value);
    } else {
      EXPECT_EQ(v.status().message(),
                "invalid type for `" + c.name + "` field in `doc`");
    }
  }
  EXPECT_FALSE(ValidateIntField(doc, "absent", "doc", ctx).ok());
  EXPECT_EQ(*ValidateIntField(doc, "absent", "doc", 7, ctx), 7);
  // The default 7 covers an absent field only; 3.0 is present and remains an error although its
  // value is whole.
  EXPECT_FALSE(ValidateIntField(doc, "float", "doc", 7, ctx).ok());
}

TEST(JsonParsingTest, StringArrayFields) {
  // "m" starts with a valid string, so its failure shows that later elements are checked too.
  auto const doc = json::parse(R"({"a": ["x", "y"], "e": [], "m": ["a", 1],
                                   "s": "x"})");
  ErrorContext const ctx;
  EXPECT_THAT(*ValidateStringArrayField(doc, "a", "doc", ctx),
              ElementsAre("x", "y"));
  EXPECT_THAT(*ValidateStringArrayField(doc, "e", "doc", ctx), IsEmpty());
  EXPECT_EQ(ValidateStringArrayField(doc, "m", "doc", ctx).status().message(),
            "invalid type for `m` field in `doc`");
  EXPECT_EQ(ValidateStringArrayField(doc, "s", "doc", ctx).status().message(),
            "invalid type for `s` field in `doc`");
  EXPECT_EQ(ValidateStringArrayField(doc, "x", "doc", ctx).status().message(),
            "cannot find `x` field in `doc`");
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
