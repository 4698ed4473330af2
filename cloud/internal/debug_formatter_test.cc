/*
 * Compares the exact text of DebugFormatter in both layouts, then checks truncation, masking and
 * the request ids used for logging. Several tables hold text that is already built when the loop
 * starts, so the loop just compares, and SCOPED_TRACE tells which row failed. MultiLine() supplies
 * the second layout, and Inner stands for a nested record that starts a formatter of its own at
 * its parent's level.
 */
#include "cloud/internal/debug_formatter.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/debug_string.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The tests pass plain TracingOptions for the single-line layout, so they rely on that mode being
// the default.
TracingOptions MultiLine() {
  return TracingOptions{}.Apply("single_line_mode=off");
}

// A nested record prints itself the way the message printers do.
struct Inner {
  std::string DebugString(absl::string_view name, TracingOptions const& options,
                          std::int32_t indent) const {
    // Passing indent on is what places the nested block: inside a top-level record it is 1, so in
    // multi-line mode the name follows two blanks and the field four.
    return DebugFormatter(name, options, indent).Field("x", "1").Build();
  }
};

TEST(DebugFormatter, SingleAndMultiLineLayout) {
  struct Case {
    std::string name;
    TracingOptions options;
    std::string expected;
  } const cases[] = {
      {"single", TracingOptions{}, "Req { a: \"x\" b: true }"},
      {"multi", MultiLine(), "Req {\n  a: \"x\"\n  b: true\n}"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The literal "x" selects the char const* overload. Without that overload, the built-in
    // conversion from pointer to bool would win over the one to string_view and pick the deleted
    // bool form.
    EXPECT_EQ(DebugFormatter("Req", c.options).Field("a", "x").FieldBool("b", true).Build(),
              c.expected);
  }
}

TEST(DebugFormatter, NestedBlocksIndent) {
  // The outer constructor raises the level to 1, the inner one to 2 for its field; the inner
  // Build() returns to 1 for its brace and the outer Build() to 0.
  EXPECT_EQ(DebugFormatter("Outer", MultiLine())
                .Field("n", 7)
                .SubMessage("inner", Inner{})
                .Build(),
            "Outer {\n  n: 7\n  inner {\n    x: \"1\"\n  }\n}");
  EXPECT_EQ(DebugFormatter("Outer", TracingOptions{}).SubMessage("inner", Inner{}).Build(),
            "Outer { inner { x: \"1\" } }");
  // A block built at indent 1 starts on its own line.
  EXPECT_EQ(DebugFormatter("Nested", MultiLine(), 1).Field("y", "2").Build(),
            "\n  Nested {\n    y: \"2\"\n  }");
}

TEST(DebugFormatter, FieldForms) {
  // The extra 500 ms show that a fraction is printed as ".5", without trailing zeros.
  auto const t = std::chrono::system_clock::time_point(
      std::chrono::seconds(1704164645) + std::chrono::milliseconds(500));
  // The map is given with b before a and printed in key order. An absent time, an empty map and an
  // empty vector all give "M { }", where the blank between the braces is the separator that
  // Build() writes.
  struct Case {
    std::string name;
    std::string actual;
    std::string expected;
  } const cases[] = {
      {"int32", DebugFormatter("M", {}).Field("i", std::int32_t{-3}).Build(),
       "M { i: -3 }"},
      {"uint64",
       DebugFormatter("M", {}).Field("u", std::uint64_t{18446744073709551615ULL}).Build(),
       "M { u: 18446744073709551615 }"},
      {"double", DebugFormatter("M", {}).Field("d", 3.14159265).Build(),
       "M { d: 3.14159 }"},
      {"millis",
       DebugFormatter("M", {}).Field("t", std::chrono::milliseconds(1500)).Build(),
       "M { t { \"1.5s\" } }"},
      {"hours", DebugFormatter("M", {}).Field("h", std::chrono::hours(0)).Build(),
       "M { h { \"0\" } }"},
      {"time", DebugFormatter("M", {}).FieldTime("t", t).Build(),
       "M { t { \"2024-01-02T03:04:05.5Z\" } }"},
      {"time multi", DebugFormatter("M", MultiLine()).FieldTime("t", t).Build(),
       "M {\n  t {\n    \"2024-01-02T03:04:05.5Z\"\n  }\n}"},
      {"no time",
       DebugFormatter("M", {})
           .FieldTime("t", std::optional<std::chrono::system_clock::time_point>())
           .Build(),
       "M { }"},
      {"map",
       DebugFormatter("M", {}).FieldMap("labels", {{"b", "2"}, {"a", "1"}}).Build(),
       "M { labels { key: \"a\" value: \"1\" } labels { key: \"b\" value: \"2\" } }"},
      {"empty map", DebugFormatter("M", {}).FieldMap("labels", {}).Build(), "M { }"},
      {"vector", DebugFormatter("M", {}).FieldVector("v", {"x", "y"}).Build(),
       "M { v: \"x\" v: \"y\" }"},
      {"empty vector", DebugFormatter("M", {}).FieldVector("v", {}).Build(), "M { }"},
      {"no escaping", DebugFormatter("M", {}).Field("s", "a\"b\nc").Build(),
       "M { s: \"a\"b\nc\" }"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(TruncateDebugString, LimitIsInclusive) {
  // The limit counts the characters kept, not the marker: six characters at limit 5 become "abcde"
  // plus the marker, while exactly five stay unchanged. The result can be longer than the input,
  // as with "a" at limit 0.
  struct Case {
    std::string value;
    std::int64_t limit;
    std::string expected;
  } const cases[] = {
      {"abcdef", 5, "abcde...<truncated>..."},
      {"abcde", 5, "abcde"},
      {"a", 0, "...<truncated>..."},
      {"", 0, ""},
      {"abc", -1, "abc"},  // a negative limit is a huge unsigned size
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value + "/" + std::to_string(c.limit));
    EXPECT_EQ(TruncateDebugString(c.value, c.limit), c.expected);
  }
  auto const options = TracingOptions{}.Apply("truncate_string_field_longer_than=2");
  // Here the limit arrives through the options: at 2, "abc" keeps "ab" and gains the marker.
  EXPECT_EQ(DebugFormatter("M", options).Field("s", "abc").Build(),
            "M { s: \"ab...<truncated>...\" }");
  // The limit applies to the value alone; the key of eight characters is printed whole.
  EXPECT_EQ(DebugFormatter("M", options).FieldMap("m", {{"long-key", "xyz"}}).Build(),
            "M { m { key: \"long-key\" value: \"xy...<truncated>...\" } }");
}

TEST(DebugFormatter, MasksCredentials) {
  // The upper-case part is what the checks search for. In lower case it would also match field
  // names such as client_secret, which stay visible in the text.
  std::string const secret = "ya29.SECRET-VALUE";
  // The rows cover the ways a value gets hidden: by its field name, by its map key, by the name in
  // a header line, or by the name of a whole map or vector whose entries reveal nothing
  // themselves.
  struct Case {
    std::string name;
    std::string text;
  } const cases[] = {
      {"access_token", DebugFormatter("T", {}).Field("access_token", secret).Build()},
      {"refreshToken", DebugFormatter("T", {}).Field("refreshToken", secret).Build()},
      {"id_token", DebugFormatter("T", {}).Field("id_token", secret).Build()},
      {"private_key", DebugFormatter("T", {}).Field("private_key", secret).Build()},
      {"client_secret", DebugFormatter("T", {}).Field("client_secret", secret).Build()},
      {"proxy_password", DebugFormatter("T", {}).Field("proxy_password", secret).Build()},
      {"assertion", DebugFormatter("T", {}).Field("assertion", secret).Build()},
      {"subject_token", DebugFormatter("T", {}).Field("subject_token", secret).Build()},
      {"header map",
       DebugFormatter("T", {}).FieldMap("headers", {{"Authorization", "Bearer " + secret}}).Build()},
      {"credential map",
       DebugFormatter("T", {}).FieldMap("password", {{"k", secret}}).Build()},
      {"header lines",
       DebugFormatter("T", {}).FieldVector("headers", {"authorization: Bearer " + secret}).Build()},
      {"credential vector",
       DebugFormatter("T", {}).FieldVector("access_tokens", {secret}).Build()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Both checks are needed: the absence of the secret alone would also hold if the field had
    // been dropped.
    EXPECT_THAT(c.text, Not(HasSubstr("SECRET")));
    EXPECT_THAT(c.text, HasSubstr(kCensoredValue));
  }
  // Ordinary fields, and keys named like credentials, are printed as given.
  EXPECT_EQ(DebugFormatter("T", {}).Field("private_key_id", "k1").Field("token_uri", "u").Build(),
            "T { private_key_id: \"k1\" token_uri: \"u\" }");
  // The map's own name hides nothing here, so the mask comes from the key, which itself stays
  // readable.
  EXPECT_EQ(DebugFormatter("T", {}).FieldMap("h", {{"password", "x"}}).Build(),
            "T { h { key: \"password\" value: \"[censored]\" } }");
}

// Concurrent; CI also runs this under ThreadSanitizer.
TEST(RequestIdForLogging, UniqueAcrossThreads) {
  // Each thread fills its own vector, so the id source is the one thing they share and push_back
  // needs no lock. The outer vector keeps its size, so the captured references stay valid.
  std::vector<std::vector<std::string>> ids(4);
  std::vector<std::thread> threads;
  for (auto& v : ids) {
    threads.emplace_back([&v] {
      for (int i = 0; i != 250; ++i) v.push_back(RequestIdForLogging());
    });
  }
  // All threads must be joined before their vectors are read.
  for (auto& t : threads) t.join();
  std::set<std::string> unique;
  for (auto const& v : ids) unique.insert(v.begin(), v.end());
  // Four threads with 250 ids each make 1000; a smaller set would mean that an id was given out
  // twice.
  EXPECT_EQ(unique.size(), 1000u);
  // The id must start with decimal digits, or stoull throws. With ids counting up from 1, the next
  // one after these is at least 1001, also when other tests took some earlier.
  auto const next = std::stoull(RequestIdForLogging());
  EXPECT_GT(next, 1000u);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
