/*
 * Reads small bodies in steps that do not line up with the span boundaries, then rewinds them to
 * offsets inside, at the edge of and beyond the data.
 */
#include "cloud/internal/curl_writev.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// The spans point into v, so the caller's strings must outlive them; the tests keep theirs in a
// named variable.
std::vector<absl::Span<char const>> Spans(std::vector<std::string> const& v) {
  std::vector<absl::Span<char const>> out;
  for (auto const& s : v) out.emplace_back(s.data(), s.size());
  return out;
}

// A return of 0 marks the end, so step must be above 0: an empty buffer would stop the loop at
// once.
std::string Drain(WriteVector& w, std::size_t step) {
  std::string out;
  std::vector<char> buf(step);
  for (std::size_t n; (n = w.MoveTo(buf.data(), buf.size())) != 0;) {
    out.append(buf.data(), n);
  }
  return out;
}

TEST(WriteVector, MoveToAcrossSpans) {
  // The empty part must not pass for the end of the body: the first read crosses it to give "abc"
  // plus "d".
  std::vector<std::string> const parts = {"abc", "", "defgh"};
  WriteVector w(Spans(parts));
  EXPECT_EQ(w.size(), 8U);
  char buf[4];
  EXPECT_EQ(w.MoveTo(buf, 4), 4U);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(w.size(), 4U);
  EXPECT_EQ(w.MoveTo(buf, 4), 4U);
  EXPECT_EQ(std::string(buf, 4), "efgh");
  EXPECT_EQ(w.MoveTo(buf, 4), 0U);
  EXPECT_EQ(w.size(), 0U);
}

TEST(WriteVector, Seek) {
  std::vector<std::string> const parts = {"abc", "defgh"};
  struct Case {
    long long offset;
    int origin;
    bool ok;
    std::string rest;
  } const cases[] = {
      {0, SEEK_SET, true, "abcdefgh"}, {2, SEEK_SET, true, "cdefgh"},
      {3, SEEK_SET, true, "defgh"},    {7, SEEK_SET, true, "h"},
      {8, SEEK_SET, true, ""},         {9, SEEK_SET, false, ""},
      {-1, SEEK_SET, false, ""},       {1, SEEK_CUR, false, ""},
      {0, SEEK_END, false, ""},
  };
  for (auto const& c : cases) {
    WriteVector w(Spans(parts));
    // Using up the cursor first proves that Seek restores spans that were already dropped.
    Drain(w, 3);
    EXPECT_EQ(w.Seek(c.offset, c.origin), c.ok) << c.offset;
    if (c.ok) {
      EXPECT_EQ(Drain(w, 2), c.rest) << c.offset;
    }
  }
  WriteVector empty;
  EXPECT_TRUE(empty.Seek(0, SEEK_SET));
  EXPECT_FALSE(empty.Seek(1, SEEK_SET));
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
