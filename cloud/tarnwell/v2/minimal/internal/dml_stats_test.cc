#include "cloud/tarnwell/v2/minimal/internal/dml_stats.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/model_test_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using testing_helpers::J;
using testing_helpers::ReadInto;
using ::testing::EndsWith;

TEST(DmlStats, ReadAndWrite) {
  struct Case {
    char const* in;
    char const* error;
    char const* out;
  } const cases[] = {
      {R"({})", "",
       R"({"insertedRowCount":"-1","deletedRowCount":"-1","updatedRowCount":"-1"})"},
      {R"({"insertedRowCount":"42","deletedRowCount":42,"updatedRowCount":0})", "",
       R"({"insertedRowCount":"42","deletedRowCount":"42","updatedRowCount":"0"})"},
      {R"({"insertedRowCount":7,"deletedRowCount":null})", "type must be number, but is null",
       R"({"insertedRowCount":"7","deletedRowCount":"0","updatedRowCount":"0"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    DmlStats d;
    EXPECT_THAT(ReadInto(d, c.in), EndsWith(c.error));
    EXPECT_EQ(nlohmann::json(d), J(c.out));
  }
  DmlStats const stats{1, 2, 3};
  EXPECT_EQ(stats.DebugString("dml_stats"),
            "dml_stats { inserted_row_count: 1 deleted_row_count: 2 updated_row_count: 3 }");
}

TEST(DataFormatOptions, WriteAndBareDebugText) {
  EXPECT_EQ(nlohmann::json(DataFormatOptions{}),
            J(R"({"timestamp_output_format":"TIMESTAMP_OUTPUT_FORMAT_UNSPECIFIED","use_int64_timestamp":false})"));
  EXPECT_EQ(DataFormatOptions{}.DebugString("format_options"),
            "format_options { use_int64_timestamp: false timestamp_output_format: "
            "TIMESTAMP_OUTPUT_FORMAT_UNSPECIFIED }");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
