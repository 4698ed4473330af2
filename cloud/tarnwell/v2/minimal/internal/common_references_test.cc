/*
 * Tests the shared records in both directions against JSON literals and checks their debug text.
 * `J` parses the literals and `ErrorOf` turns a json exception into text, so a thrown error can be
 * compared like a value. The tests of readers that replace their fields start from filled records,
 * so that a field left alone shows.
 */
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::EndsWith;

nlohmann::json J(char const* text) { return nlohmann::json::parse(text); }

// Runs `read` and returns the exception's id, a colon and its message, or empty text if nothing
// was thrown. Exceptions from outside the json library pass through.
template <typename F>
std::string ErrorOf(F&& read) {
  try {
    read();
  } catch (nlohmann::json::exception const& e) {
    return std::to_string(e.id) + ":" + e.what();
  }
  return "";
}

TEST(CommonReferences, ReadAndWrite) {
  struct Case {
    char const* name;
    char const* in;
    char const* out;
  } const cases[] = {
      {"dataset", R"({"datasetId":"d"})", R"({"datasetId":"d","projectId":""})"},
      {"table", R"({"projectId":"p","tableId":"t","datasetId":null})",
       R"({"projectId":"p","datasetId":"","tableId":"t"})"},
      {"routine", R"({"routineId":"r"})",
       R"({"projectId":"","datasetId":"","routineId":"r"})"},
      {"encryption", R"({"kmsKeyName":"k"})", R"({"kmsKeyName":"k"})"},
      {"session", R"({"sessionId":"s"})", R"({"sessionId":"s"})"},
      {"job", R"({"jobId":"j","location":"EU"})",
       R"({"projectId":"","jobId":"j","location":"EU"})"},
      {"script", R"({"statementByteBudget":"1000","statementTimeoutMs":-1})",
       R"({"statementByteBudget":"1000","keyResultStatement":"","statementTimeoutMs":"0"})"},
      {"script-empty", R"({})",
       R"({"statementByteBudget":"-1","keyResultStatement":"","statementTimeoutMs":"0"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const in = J(c.in);
    // Starts as null, so a name that matches no branch below fails the comparison.
    nlohmann::json out;
    std::string const n = c.name;
    if (n == "dataset") out = in.get<DatasetReference>();
    if (n == "table") out = in.get<TableReference>();
    if (n == "routine") out = in.get<RoutineReference>();
    if (n == "encryption") out = in.get<EncryptionConfiguration>();
    if (n == "session") out = in.get<SessionInfo>();
    if (n == "job") out = in.get<JobReference>();
    // Matches names that begin with "script", which covers both script rows: a timeout of -1 is
    // ignored and written as "0", while an absent budget becomes "-1".
    if (n.rfind("script", 0) == 0) out = in.get<ScriptOptions>();
    // Objects compare by content, so the order of keys in the literals does not matter.
    EXPECT_EQ(out, J(c.out));
  }
  // `EndsWith` passes over the id and the library's prefix in front of the message.
  EXPECT_THAT(ErrorOf([] { J(R"({"jobId":3})").get<JobReference>(); }),
              EndsWith("type must be string, but is number"));
}

TEST(ErrorProto, ValueWithDefaultReader) {
  struct Case {
    char const* in;
    char const* error;  // ending of the error text, or "" for none
    char const* reason;
  } const cases[] = {
      {R"(null)", "", ""},
      {R"({})", "", ""},
      {R"({"reason":"r","message":"m"})", "", "r"},
      {R"([])", "306:[json.exception.type_error.306] cannot use value() with array", "old"},
      {R"({"reason":null})", "302:[json.exception.type_error.302] type must be string, but is null", "old"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    // The old texts show whether the reader reached an assignment: null and {} give an empty
    // reason, while [] and a null reason throw first and leave "old".
    ErrorProto e{"old", "old", "old"};
    EXPECT_EQ(ErrorOf([&] { from_json(J(c.in), e); }), c.error);
    EXPECT_EQ(e.reason, c.reason);
  }
  // Starts with one element, so the size alone proves nothing; the JSON check below shows that the
  // old record gave way to one read from null.
  std::vector<ErrorProto> list{ErrorProto{"a", "b", "c"}};
  JsonGetVector(list, J(R"({"errors":[null]})"), "errors");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(ErrorProtoListToJson(list),
            J(R"([{"reason":"","location":"","message":""}])"));
  EXPECT_THAT(ErrorOf([&] { JsonGetVector(list, J(R"({"errors":{}})"), "errors"); }),
              EndsWith("type must be array, but is object"));
}

TEST(ConnectionProperty, ValueWithDefaultReader) {
  ConnectionProperty p{"k", "v"};
  from_json(J("null"), p);
  EXPECT_EQ(p.key, "");
  // Filled again so that the empty value below must come from the reader.
  p = {"k", "v"};
  from_json(J(R"({"key":"a"})"), p);
  EXPECT_EQ(p.key, "a");
  EXPECT_EQ(p.value, "");
  EXPECT_THAT(ErrorOf([&] { from_json(J("[]"), p); }),
              EndsWith("cannot use value() with array"));
  EXPECT_EQ(nlohmann::json(ConnectionProperty{"a", "b"}),
            J(R"({"key":"a","value":"b"})"));
}

TEST(CommonReferences, DebugGoldens) {
  // Default options print on one line; the last check turns that off.
  TracingOptions const options;
  struct Case {
    char const* name;
    std::string text;
    char const* expected;
  } const cases[] = {
      {"dataset project first",
       DatasetReference{"d", "p"}.DebugString("dataset_reference", options),
       R"(dataset_reference { project_id: "p" dataset_id: "d" })"},
      {"wrapper", RoundingMode{"HALF_EVEN"}.DebugString("default_rounding_mode", options),
       R"(default_rounding_mode { value: "HALF_EVEN" })"},
      {"script options",
       ScriptOptions{std::chrono::milliseconds(1500), 7, {"LAST"}}.DebugString(
           "script_options", options),
       R"(script_options { statement_timeout { "1.5s" } statement_byte_budget: 7 key_result_statement { value: "LAST" } })"},
      {"error", ErrorProto{"r", "l", "m"}.DebugString("error_result", options),
       R"(error_result { reason: "r" location: "l" message: "m" })"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
  }
  // 200 characters are over the limit: the first 128 stay, followed by the marker.
  auto const long_text = std::string(200, 'x');
  JobReference const long_ref{"p", long_text, ""};
  EXPECT_EQ(long_ref.DebugString("r", options),
            "r { project_id: \"p\" job_id: \"" + std::string(128, 'x') +
                "...<truncated>...\" location: \"\" }");
  DatasetReference const ref{"d", "p"};
  // At indent 1 the block opens on a new line; its name and closing brace sit two spaces in, its
  // fields four.
  EXPECT_EQ(ref.DebugString("ref", TracingOptions{}.Apply("single_line_mode=off"), 1),
            "\n  ref {\n    project_id: \"p\"\n    dataset_id: \"d\"\n  }");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
