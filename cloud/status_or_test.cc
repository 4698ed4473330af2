/*
 * Tests how a StatusOr is built, read, moved and assigned, with emphasis on what a moved-from
 * object reports. Table-driven cases run the same checks over values and errors, and the
 * moved-from source is compared with one shared UNKNOWN "default" status. Failed access is checked
 * through the exception that value() throws.
 */
#include "cloud/status_or.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace korvel {
namespace cloud {
namespace {

using ::testing::IsEmpty;

Status const& DefaultStatus() {
  static auto const* const kStatus =
      new Status(StatusCode::kUnknown, "default");
  return *kStatus;
}

TEST(StatusOrTest, DefaultIsUnknownDefault) {
  StatusOr<int> v;
  EXPECT_FALSE(v.ok());
  EXPECT_EQ(StatusToString(v.status()), "UNKNOWN: default");
  EXPECT_TRUE(v.status().error_info().empty());
}

TEST(StatusOrTest, FromOkStatusThrowsInvalidArgument) {
  try {
    // The braces matter: with Status() in their place this line would declare a function and
    // construct nothing.
    StatusOr<int> v(Status{});
    // Reached only if the constructor does not throw; without it the test would pass silently in
    // that case.
    FAIL() << "expected an exception";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "StatusOr");
  }
}

TEST(StatusOrTest, ValueOfErrorThrowsRuntimeStatusError) {
  Status const error(StatusCode::kNotFound, "no such table");
  StatusOr<std::string> v(error);
  EXPECT_FALSE(v.ok());
  EXPECT_EQ(v.status(), error);
  try {
    (void)v.value();
    FAIL() << "expected an exception";
  } catch (RuntimeStatusError const& e) {
    EXPECT_STREQ(e.what(), "NOT_FOUND: no such table");
    EXPECT_EQ(e.status(), error);
  }
  auto const& cv = v;
  EXPECT_THROW((void)cv.value(), RuntimeStatusError);
  // std::move is only a cast that picks the rvalue overload of value(). With the calls above, all
  // three overloads are shown to check the status first.
  EXPECT_THROW((void)std::move(v).value(), RuntimeStatusError);
}

TEST(StatusOrTest, HoldsValue) {
  // A string literal is neither a std::string nor a Status, so this goes through the converting
  // constructor template.
  StatusOr<std::string> v("hello");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, "hello");
  EXPECT_EQ(v->size(), 5U);
  EXPECT_EQ(v.value(), "hello");
  StatusOr<std::string> copy = v;
  EXPECT_EQ(*copy, "hello");
  EXPECT_EQ(*v, "hello");
}

TEST(StatusOrTest, MoveConstructionLeavesSourceDefault) {
  struct Case {
    std::string name;
    StatusOr<std::string> source;
  };
  Case cases[] = {
      {"value", StatusOr<std::string>("payload")},
      {"error", StatusOr<std::string>(Status(StatusCode::kAborted, "a"))},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, not a reference, because the move below overwrites the source's status.
    auto const expected_status = c.source.status();
    StatusOr<std::string> target(std::move(c.source));
    EXPECT_EQ(target.status(), expected_status);
    if (target.ok()) {
      EXPECT_EQ(*target, "payload");
    }
    // A moved-from Status alone would read OK, so this holds only because the move constructor
    // then stores the default status in the source.
    EXPECT_FALSE(c.source.ok());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(c.source.status(), DefaultStatus());
    EXPECT_THROW((void)c.source.value(), RuntimeStatusError);
  }
}

TEST(StatusOrTest, MoveAssignment) {
  auto const error = Status(StatusCode::kInternal, "broken");
  struct Case {
    std::string name;
    StatusOr<std::string> target;
    StatusOr<std::string> source;
    StatusOr<std::string> expected;
  };
  // The rows reach each path of move assignment: resetting a filled slot, emplacing into an empty
  // one, assigning over an existing value, and resetting a slot that is already empty.
  Case cases[] = {
      {"error over value", StatusOr<std::string>("old"),
       StatusOr<std::string>(error), StatusOr<std::string>(error)},
      {"value over error", StatusOr<std::string>(error),
       StatusOr<std::string>("new"), StatusOr<std::string>("new")},
      {"value over value", StatusOr<std::string>("old"),
       StatusOr<std::string>("new"), StatusOr<std::string>("new")},
      {"error over error", StatusOr<std::string>(Status(
                               StatusCode::kAborted, "other")),
       StatusOr<std::string>(error), StatusOr<std::string>(error)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.target = std::move(c.source);
    EXPECT_EQ(c.target, c.expected);
    if (!c.target.ok()) {
      EXPECT_THROW((void)c.target.value(), RuntimeStatusError);
    }
    EXPECT_EQ(c.source.status(), DefaultStatus());  // NOLINT
  }
}

TEST(StatusOrTest, MovedFromKeepsMovedFromValueSlot) {
  // A move-only value type: the source keeps a (moved-from, null) pointer.
  StatusOr<std::unique_ptr<int>> source(std::make_unique<int>(7));
  StatusOr<std::unique_ptr<int>> target(std::move(source));
  ASSERT_TRUE(target.ok());
  // The first star yields the unique_ptr, the second the int. The ASSERT above guards this
  // unchecked access.
  EXPECT_EQ(**target, 7);
  EXPECT_FALSE(source.ok());  // NOLINT(bugprone-use-after-move)
}

TEST(StatusOrTest, RvalueStatusTakesStatusOut) {
  StatusOr<int> v(Status(StatusCode::kUnavailable, "later"));
  // The rvalue overload moves the status out and puts the default in its place, so v does not turn
  // OK without a value.
  Status s = std::move(v).status();
  EXPECT_EQ(s.code(), StatusCode::kUnavailable);
  EXPECT_EQ(v.status(), DefaultStatus());  // NOLINT(bugprone-use-after-move)
  EXPECT_THAT(StatusOr<int>(5).status().message(), IsEmpty());
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
