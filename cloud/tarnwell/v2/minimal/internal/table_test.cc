/*
 * Exercises the table record and the shorter list entry through JSON and debug text. Most cases
 * read one JSON fragment into a new record and compare one member of what it writes, so a single
 * case covers both directions. Counts and times go out as decimal strings, even where the input
 * had plain numbers. The last test fixes the complete multi-line debug text and checks that a
 * written table reads back to the same JSON.
 */
#include "cloud/tarnwell/v2/minimal/internal/table.h"

#include <chrono>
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
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Table, CountsTimesAndErrors) {
  Table t;
  ASSERT_EQ(ReadInto(t, R"({"id":"x"})"), "");
  // Only "id" was in the input. A count whose key is absent is stored as -1, so it can be told
  // from a real count of zero.
  EXPECT_EQ(t.num_rows, -1);
  EXPECT_EQ(t.num_bytes, -1);
  EXPECT_EQ(t.num_time_travel_physical_bytes, -1);
  auto const written = nlohmann::json(t);
  // The member count is the same as for the untouched table below, so absent input does not drop
  // members from the output.
  EXPECT_EQ(written.size(), 38u);
  EXPECT_EQ(written["numRows"], "-1");
  EXPECT_EQ(written["numLongTermBytes"], "-1");
  EXPECT_EQ(nlohmann::json(Table{}).size(), 38u);

  struct Case {
    char const* in;
    char const* error;  // ending of the error text, "" for none
    char const* key;    // a written member to check
    // Strings and numbers converge on one form: "1234" and 1234 are both written as "1234". A
    // creationTime of "-5" comes back as "0", so a negative time is not carried through.
    char const* value;  // its expected JSON text
  } const cases[] = {
      {R"({"numBytes":"1234"})", "", "numBytes", R"("1234")"},
      {R"({"numBytes":1234})", "", "numBytes", R"("1234")"},
      {R"({"numRows":"12"})", "", "numRows", R"("12")"},
      {R"({"creationTime":"1500"})", "", "creationTime", R"("1500")"},
      {R"({"creationTime":1500})", "", "creationTime", R"("1500")"},
      {R"({"creationTime":"-5"})", "", "creationTime", R"("0")"},
      {R"({"schema":null,"view":null})", "", "view",
       R"({"query":"","useLegacySql":false,"userDefinedFunctionResources":[]})"},
      {R"({"numBytes":null})", "type must be number, but is null", "numBytes", R"("0")"},
      {R"({"labels":[]})", "type must be object, but is array", "labels", "{}"},
      {R"({"tableConstraints":{"primaryKey":[]}})", "306:[json.exception.type_error.306] cannot use value() with array", "numRows", R"("-1")"},
      {R"({"tableConstraints":{"foreignKeys":{}}})", "type must be array, but is object", "numRows", R"("-1")"},
      {R"({"rangePartitioning":{"range":{"start":0}}})", "302:[json.exception.type_error.302] type must be string, but is number", "numRows", R"("-1")"},
      {R"({"clustering":[]})", "cannot use value() with array", "numRows", R"("-1")"},
      {R"({"view":{"userDefinedFunctionResources":{}}})", "type must be array, but is object", "numRows", R"("-1")"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    Table table;
    EXPECT_THAT(ReadInto(table, c.in), EndsWith(c.error));
    // The written member is compared after failed reads as well, which fixes the state that an
    // error leaves behind. A null numBytes leaves the "0" of a new table, while the rows that fail
    // inside a nested record expect numRows to be "-1", the mark of an absent count.
    EXPECT_EQ(nlohmann::json(table)[c.key], J(c.value));
  }
}

// Each case names one nested record and gives its complete written form, so members that the input
// leaves out must appear with their defaults. For example, a rangePartitioning with just
// "field":"k" is written with a range of three empty strings.
TEST(Table, SubRecords) {
  struct Case {
    char const* in;
    char const* key;
    // Lists keep their order and their duplicates: two foreign keys both named "fk" come out as
    // two entries. An expirationTime of 3600000 is written as "3600000", and "-1" becomes "0".
    char const* out;
  } const cases[] = {
      {R"({"tableConstraints":{"primaryKey":{"columns":["id"]}}})", "tableConstraints",
       R"({"primaryKey":{"columns":["id"]},"foreignKeys":[]})"},
      {R"({"tableConstraints":{"primaryKey":{},"foreignKeys":null}})", "tableConstraints",
       R"({"primaryKey":{"columns":[]},"foreignKeys":[{"keyName":"old","referencedTable":{"projectId":"","datasetId":"","tableId":""},"columnReferences":[]}]})"},
      {R"({"tableConstraints":{"foreignKeys":[{"keyName":"fk","columnReferences":[{"referencingColumn":"a","referencedColumn":"b"},{"referencingColumn":"c"}]},{"keyName":"fk"}]}})",
       "tableConstraints",
       R"({"primaryKey":{"columns":[]},"foreignKeys":[
          {"keyName":"fk","referencedTable":{"projectId":"","datasetId":"","tableId":""},
           "columnReferences":[{"referencingColumn":"a","referencedColumn":"b"},{"referencingColumn":"c","referencedColumn":""}]},
          {"keyName":"fk","referencedTable":{"projectId":"","datasetId":"","tableId":""},"columnReferences":[]}]})"},
      {R"({"timePartitioning":{"type":"DAY"}})", "timePartitioning",
       R"({"type":"DAY","field":"","expirationTime":"0"})"},
      {R"({"timePartitioning":{"expirationTime":3600000}})", "timePartitioning",
       R"({"type":"","field":"","expirationTime":"3600000"})"},
      {R"({"timePartitioning":{"expirationTime":"-1"}})", "timePartitioning",
       R"({"type":"","field":"","expirationTime":"0"})"},
      {R"({"rangePartitioning":{"field":"k","range":{"start":"0","end":"100","interval":"10"}}})",
       "rangePartitioning", R"({"field":"k","range":{"start":"0","end":"100","interval":"10"}})"},
      {R"({"rangePartitioning":{"field":"k"}})", "rangePartitioning",
       R"({"field":"k","range":{"start":"","end":"","interval":""}})"},
      {R"({"clustering":{}})", "clustering", R"({"fields":[]})"},
      {R"({"clustering":{"fields":["a","b"]}})", "clustering", R"({"fields":["a","b"]})"},
      {R"({"view":{"query":"q"}})", "view",
       R"({"query":"q","useLegacySql":false,"userDefinedFunctionResources":[]})"},
      {R"({"materializedView":{"refreshIntervalMs":"1800000"}})", "materializedView",
       R"({"query":"","enableRefresh":false,"refreshIntervalMs":"1800000","lastRefreshTime":"0"})"},
      {R"({"materializedView":{"refreshIntervalMs":1800000,"lastRefreshTime":"5"}})", "materializedView",
       R"({"query":"","enableRefresh":false,"refreshIntervalMs":"1800000","lastRefreshTime":"5"})"},
      {R"({"materializedViewStatus":{"lastRefreshStatus":{"reason":"r"}}})", "materializedViewStatus",
       R"({"lastRefreshStatus":{"reason":"r","location":"","message":""},"refreshWatermark":"0"})"},
      {R"({"cloneDefinition":{"cloneTime":"7"}})", "cloneDefinition",
       R"({"baseTableReference":{"projectId":"","datasetId":"","tableId":""},"cloneTime":"7"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    Table table;
    // A foreign key read earlier, to show which reads keep the list.
    if (std::string(c.in).find("null") != std::string::npos) {
      // Just one input contains a null, the one with "foreignKeys":null. That read must leave this
      // entry alone, which is why its expected output still shows the key name "old" with an empty
      // table reference. In the same input "primaryKey":{} gives an empty column list.
      table.table_constraints.foreign_keys.resize(1);
      table.table_constraints.foreign_keys[0].key_name = "old";
    }
    // A failure here ends the whole test, so the cases after it do not run.
    ASSERT_EQ(ReadInto(table, c.in), "");
    EXPECT_EQ(nlohmann::json(table)[c.key], J(c.out));
  }
}

// The list entry writes 13 members against the 38 of a full table, and its view is reduced to the
// legacy SQL flag.
TEST(ListFormatTable, ReadWriteDebug) {
  ListFormatTable t;
  EXPECT_EQ(nlohmann::json(t).size(), 13u);
  struct Case {
    char const* in;
    bool use_legacy_sql;
  } const cases[] = {
      {R"({"view":{"useLegacySql":true}})", true},
      {R"({"view":{}})", false},
      {R"({"view":{"query":"x"}})", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    ListFormatTable entry;
    ASSERT_EQ(ReadInto(entry, c.in), "");
    EXPECT_EQ(entry.view.use_legacy_sql, c.use_legacy_sql);
    // The view is written with its flag alone, so the "query" of the third input does not come
    // back out.
    EXPECT_EQ(nlohmann::json(entry)["view"], J(c.use_legacy_sql ? R"({"useLegacySql":true})"
                                                                : R"({"useLegacySql":false})"));
  }
  // This goes into the still untouched entry from the top of the test, so members not named here
  // show their defaults in the checks below.
  ASSERT_EQ(ReadInto(t, R"({"tableReference":{"tableId":"t"},"type":"VIEW","creationTime":"1500",
      "hivePartitioningOptions":{"fields":["a"],"mode":"AUTO"}})"), "");
  EXPECT_EQ(t.table_reference.table_id, "t");
  EXPECT_EQ(nlohmann::json(t)["creationTime"], "1500");
  EXPECT_EQ(nlohmann::json(t)["hivePartitioningOptions"],
            J(R"({"mode":"AUTO","sourceUriPrefix":"","requirePartitionFilter":false,"fields":["a"]})"));
  // The first write fills in the members that the input left out, so the second read sees the full
  // set. Comparing the JSON of both shows that these defaults survive the trip.
  EXPECT_EQ(nlohmann::json(nlohmann::json(t).get<ListFormatTable>()), nlohmann::json(t));
  // The times of a list entry print as durations: 1500 milliseconds become "1.5s", and the absent
  // expiration prints "0". A full table prints its creation time as a timestamp instead.
  EXPECT_THAT(t.DebugString("tables"),
              HasSubstr(R"(view { use_legacy_sql: false } creation_time { "1.5s" } expiration_time { "0" } })"));
  // A list of strings is printed as a repeated field, so one entry gives a single fields: "a".
  EXPECT_THAT(t.DebugString("tables"),
              HasSubstr(R"(hive_partitioning_options { mode: "AUTO" source_uri_prefix: "" require_partition_filter: false fields: "a" })"));
  EXPECT_EQ(TableMetadataView::Full().value, "FULL");
}

TEST(Table, MultiLineGolden) {
  Table t;
  // The input sets members at several depths and leaves the rest out, so the expected text shows
  // read values beside defaults. The table constraints carry both a primary and a foreign key, to
  // cover records nested inside lists.
  ASSERT_EQ(ReadInto(t, R"({"kind":"k","id":"p:d.t","type":"TABLE","numRows":"5",
      "numBytes":"10","creationTime":"1500","labels":{"env":"dev"},
      "tableReference":{"projectId":"p","datasetId":"d","tableId":"t"},
      "schema":{"fields":[{"name":"id","type":"INT64","mode":"REQUIRED"}]},
      "tableConstraints":{"primaryKey":{"columns":["id"]},
        "foreignKeys":[{"keyName":"fk","referencedTable":{"tableId":"u"},
          "columnReferences":[{"referencingColumn":"id","referencedColumn":"uid"}]}]}})"), "");
  // The option turns off the single-line layout that the other debug checks use, which gives one
  // field per line and two more spaces of indent for each level.
  auto const text = t.DebugString("table", TracingOptions{}.Apply("single_line_mode=off"));
  // The whole text must match, so a new, renamed or reordered debug field needs a change here.
  // numBytes was given as "10" and prints as 10, while absent counts print -1. The creationTime of
  // 1500 milliseconds prints as 1.5 seconds after the epoch, and absent timestamps print the epoch
  // itself. The partition expiration and the refresh interval are durations and print "0".
  EXPECT_EQ(text, R"(table {
  kind: "k"
  etag: ""
  id: "p:d.t"
  self_link: ""
  friendly_name: ""
  description: ""
  type: "TABLE"
  location: ""
  default_collation: ""
  max_staleness: ""
  require_partition_filter: false
  creation_time {
    "1970-01-01T00:00:01.5Z"
  }
  expiration_time {
    "1970-01-01T00:00:00Z"
  }
  last_modified_time {
    "1970-01-01T00:00:00Z"
  }
  num_time_travel_physical_bytes: -1
  num_total_logical_bytes: -1
  num_active_logical_bytes: -1
  num_long_term_logical_bytes: -1
  num_total_physical_bytes: -1
  num_active_physical_bytes: -1
  num_long_term_physical_bytes: -1
  num_partitions: -1
  num_bytes: 10
  num_physical_bytes: -1
  num_long_term_bytes: -1
  labels {
    key: "env"
    value: "dev"
  }
  table_reference {
    project_id: "p"
    dataset_id: "d"
    table_id: "t"
  }
  schema {
    fields {
      name: "id"
      type: "INT64"
      mode: "REQUIRED"
      description: ""
      collation: ""
      default_value_expression: ""
      max_length: -1
      precision: -1
      scale: -1
      categories {
      }
      policy_tags {
      }
      rounding_mode {
        value: ""
      }
      range_element_type {
        type: ""
      }
    }
  }
  default_rounding_mode {
    value: ""
  }
  time_partitioning {
    type: ""
    expiration_time {
      "0"
    }
    field: ""
  }
  range_partitioning {
    field: ""
    range {
      start: ""
      end: ""
      interval: ""
    }
  }
  clustering {
  }
  clone_definition {
    base_table_reference {
      project_id: ""
      dataset_id: ""
      table_id: ""
    }
    clone_time {
      "1970-01-01T00:00:00Z"
    }
  }
  table_constraints {
    primary_key {
      columns: "id"
    }
    foreign_keys {
      key_name: "fk"
      referenced_table {
        project_id: ""
        dataset_id: ""
        table_id: "u"
      }
      column_references {
        referencing_column: "id"
        referenced_column: "uid"
      }
    }
  }
  view {
    query: ""
    use_legacy_sql: false
  }
  materialized_view {
    query: ""
    enable_refresh: false
    refresh_interval_time {
      "0"
    }
    last_refresh_time {
      "1970-01-01T00:00:00Z"
    }
  }
  materialized_view_status {
    last_refresh_status {
      reason: ""
      location: ""
      message: ""
    }
    refresh_watermark {
      "1970-01-01T00:00:00Z"
    }
  }
})");
  // The input sets numRows to 5, but the debug text does not list that count. It is still part of
  // the written JSON.
  EXPECT_THAT(text, Not(HasSubstr("num_rows")));
  // The written table reads back to the same JSON.
  auto const written = nlohmann::json(t);
  // Comparing JSON with JSON covers every written member at once, among them the -1 counts, which
  // go out as "-1" and must read back as the same number.
  EXPECT_EQ(nlohmann::json(written.get<Table>()), written);
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
