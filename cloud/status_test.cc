/*
 * Tests the code names, the printed form, the attached details and the copy and move behavior of
 * Status, plus the exception that wraps it. Expected strings are written out in full, so a change
 * in the printed format shows up here. Several tests rest on one rule: an OK status has no record,
 * so it can neither hold nor report details.
 */
#include "cloud/status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace korvel {
namespace cloud {
namespace {

using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Optional;

TEST(StatusCodeTest, Names) {
  struct Case {
    // Kept as a plain integer so that the table can include 17 and -1, which have no enumerator.
    // The cast below is well defined because the enum has a fixed underlying type.
    std::int32_t value;
    std::string expected;
  } const cases[] = {
      {0, "OK"},
      {1, "CANCELLED"},
      {2, "UNKNOWN"},
      {3, "INVALID_ARGUMENT"},
      {4, "DEADLINE_EXCEEDED"},
      {5, "NOT_FOUND"},
      {6, "ALREADY_EXISTS"},
      {7, "PERMISSION_DENIED"},
      {8, "RESOURCE_EXHAUSTED"},
      {9, "FAILED_PRECONDITION"},
      {10, "ABORTED"},
      {11, "OUT_OF_RANGE"},
      {12, "UNIMPLEMENTED"},
      {13, "INTERNAL"},
      {14, "UNAVAILABLE"},
      {15, "DATA_LOSS"},
      {16, "UNAUTHENTICATED"},
      {17, "UNEXPECTED_STATUS_CODE=17"},
      {-1, "UNEXPECTED_STATUS_CODE=-1"},
  };
  for (auto const& c : cases) {
    auto const code = static_cast<StatusCode>(c.value);
    EXPECT_EQ(StatusCodeToString(code), c.expected) << c.value;
    std::ostringstream os;
    os << code;
    EXPECT_EQ(os.str(), c.expected);
  }
}

TEST(StatusTest, Printing) {
  struct Case {
    std::string name;
    Status status;
    std::string expected;
  } const cases[] = {
      {"default ok", Status(), "OK"},
      {"ok discards message and info",
       Status(StatusCode::kOk, "ignored", ErrorInfo("r", "d", {{"k", "v"}})),
       "OK"},
      {"no details", Status(StatusCode::kNotFound, "no such table"),
       "NOT_FOUND: no such table"},
      {"reason only",
       Status(StatusCode::kInternal, "boom", ErrorInfo("why", "", {})),
       "INTERNAL: boom error_info={reason=why, domain=, metadata={}}"},
      {"one metadata entry",
       Status(StatusCode::kAborted, "m", ErrorInfo("r", "d", {{"k", "v"}})),
       "ABORTED: m error_info={reason=r, domain=d, metadata={k=v}}"},
      {"metadata only",
       Status(StatusCode::kAborted, "m", ErrorInfo("", "", {{"k", "v"}})),
       "ABORTED: m error_info={reason=, domain=, metadata={k=v}}"},
      {"unexpected code", Status(static_cast<StatusCode>(42), "x"),
       "UNEXPECTED_STATUS_CODE=42: x"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusToString(c.status), c.expected);
    std::ostringstream os;
    os << c.status;
    EXPECT_EQ(os.str(), c.expected);
  }
}

// Two entries are the fewest that show the separator; the single-entry cases above cannot.
TEST(StatusTest, PrintsEveryMetadataEntrySeparated) {
  auto const s = Status(StatusCode::kUnknown, "m",
                        ErrorInfo("r", "d", {{"a", "1"}, {"b", "2"}}));
  auto const text = StatusToString(s);
  // The map's own order decides which entry comes first.
  EXPECT_THAT(text, testing::AnyOf(
                        Eq("UNKNOWN: m error_info={reason=r, domain=d, "
                           "metadata={a=1, b=2}}"),
                        Eq("UNKNOWN: m error_info={reason=r, domain=d, "
                           "metadata={b=2, a=1}}")));
}

TEST(StatusTest, OkCarriesNothing) {
  // Message and error info are non-empty on purpose, so that the empty results below prove they
  // were dropped.
  Status ok(StatusCode::kOk, "message", ErrorInfo("r", "d", {}));
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), StatusCode::kOk);
  EXPECT_THAT(ok.message(), IsEmpty());
  EXPECT_TRUE(ok.error_info().empty());

  // Both setters must leave an OK status as it is. If either created a record, ok() would turn
  // false, since it tests only the pointer.
  internal::SetPayload(ok, "key", "payload");
  internal::SetRetryInfo(ok, internal::RetryInfo(std::chrono::seconds(1)));
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(internal::GetPayload(ok, "key"), std::nullopt);
  EXPECT_EQ(internal::GetRetryInfo(ok), std::nullopt);
  EXPECT_EQ(ok, Status());
}

TEST(StatusTest, PayloadAndRetryInfo) {
  Status s(StatusCode::kUnavailable, "try later");
  EXPECT_EQ(internal::GetRetryInfo(s), std::nullopt);
  EXPECT_EQ(internal::GetPayload(s, "missing"), std::nullopt);

  internal::SetPayload(s, internal::kStatusPayloadGrpcProto, "one");
  // The second write under the same key replaces the first, so "two" is read back. The lookup
  // spells the key out as a literal, which pins the text of the constant too.
  internal::SetPayload(s, internal::kStatusPayloadGrpcProto, "two");
  EXPECT_THAT(internal::GetPayload(s, "StatusProtoSerialized"),
              Optional(std::string("two")));

  internal::SetRetryInfo(s, internal::RetryInfo(std::chrono::milliseconds(5)));
  EXPECT_THAT(internal::GetRetryInfo(s),
              Optional(internal::RetryInfo(std::chrono::milliseconds(5))));
  // nullopt removes the delay, leaving the status as if none had been set.
  internal::SetRetryInfo(s, std::nullopt);
  EXPECT_EQ(internal::GetRetryInfo(s), std::nullopt);
}

TEST(StatusTest, CopyIsDeepAndMoveLeavesSourceOk) {
  Status original(StatusCode::kNotFound, "gone", ErrorInfo("r", "d", {}));
  Status copy = original;
  // Changes only the copy. The original still has no payload, which shows that the two do not
  // share a record, and the payload alone is enough to make them unequal.
  internal::SetPayload(copy, "k", "v");
  EXPECT_EQ(internal::GetPayload(original, "k"), std::nullopt);
  EXPECT_NE(copy, original);

  Status moved = std::move(original);
  // The move takes the pointer and leaves null behind, which is how OK is represented.
  EXPECT_TRUE(original.ok());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.code(), StatusCode::kNotFound);
  EXPECT_EQ(moved.message(), "gone");

  Status assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(moved.ok());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.message(), "gone");
}

TEST(StatusTest, OkAccessorsReturnStableReferences) {
  Status a;
  Status b;
  // Compares addresses, not text: OK statuses have no storage of their own, so both return the
  // same static empty object.
  EXPECT_EQ(&a.message(), &b.message());
  EXPECT_EQ(&a.error_info(), &b.error_info());
}

TEST(RuntimeStatusErrorTest, WhatIsPrintedStatus) {
  Status s(StatusCode::kPermissionDenied, "denied", ErrorInfo("r", "d", {}));
  // The exception gets a copy of s, so s can still be compared with it below.
  RuntimeStatusError e(s);
  EXPECT_STREQ(e.what(),
               "PERMISSION_DENIED: denied error_info={reason=r, domain=d, "
               "metadata={}}");
  EXPECT_EQ(e.status(), s);
  // Exceptions may be copied when thrown or caught by value, so a copy has to keep both the status
  // and the text.
  RuntimeStatusError copy = e;
  EXPECT_EQ(copy.status(), s);
  EXPECT_THAT(copy.what(), HasSubstr("denied"));
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
