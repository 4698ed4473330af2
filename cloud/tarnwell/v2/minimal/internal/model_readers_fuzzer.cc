// Reads arbitrary text into every v2 model. A document that parses must
// never crash a reader: the only failures allowed are the JSON library's
// errors and ModelReadError. For every model with a writer, writing, reading
// the written JSON back and writing again must give the same JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset.h"
#include "cloud/tarnwell/v2/minimal/internal/dml_stats.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"
#include "cloud/tarnwell/v2/minimal/internal/job_configuration_query.h"
#include "cloud/tarnwell/v2/minimal/internal/job_optimization_statistics.h"
#include "cloud/tarnwell/v2/minimal/internal/job_query_plan.h"
#include "cloud/tarnwell/v2/minimal/internal/job_query_statistics.h"
#include "cloud/tarnwell/v2/minimal/internal/job_statistics.h"
#include "cloud/tarnwell/v2/minimal/internal/project.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/sql_types.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"
#include "cloud/tarnwell/v2/minimal/internal/table_constraints.h"
#include "cloud/tarnwell/v2/minimal/internal/table_partitioning.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"
#include "cloud/tarnwell/v2/minimal/internal/table_view.h"

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

namespace {

// Calls `from_json` directly instead of `json.get<T>()`, so the caller keeps whatever was filled
// in before a throw. Only the two permitted exception types are caught; another one, such as
// `std::out_of_range`, leaves the fuzz target and is reported as a crash.
template <typename T>
bool ReadNoThrow(nlohmann::json const& json, T& record) {
  try {
    from_json(json, record);
    return true;
  } catch (nlohmann::json::exception const&) {
  } catch (tw::ModelReadError const&) {
  }
  return false;
}

// Reads and prints; the record may be partly filled after a failure, and
// printing it must still work.
template <typename T>
T ReadAndPrint(nlohmann::json const& json) {
  T record;
  ReadNoThrow(json, record);
  (void)record.DebugString("r");
  return record;
}

// Compares JSON with JSON, so the models need no equality operator, and anything in the input that
// a model does not store is already gone from `first`. The record may come from a failed read, so
// even a partly filled one must write JSON that its own reader accepts.
template <typename T>
void CheckRoundTrip(T const& record) {
  // The conversions to JSON run outside `ReadNoThrow`, so an exception thrown while writing also
  // ends the run.
  nlohmann::json const first = record;
  T back;
  // `std::abort` turns a failed check into a crash, which the fuzzing engine records together with
  // the input.
  if (!ReadNoThrow(first, back)) std::abort();
  nlohmann::json const second = back;
  if (first != second) std::abort();
}

// Checks the reader alone: the record is neither printed nor written.
template <typename T>
void ReadOnly(nlohmann::json const& json) {
  T record;
  ReadNoThrow(json, record);
}

// Round-trips the record without calling `DebugString`. The result of the read is ignored, since a
// record left partly filled must round-trip too.
template <typename T>
void ReadWriteRead(nlohmann::json const& json) {
  T record;
  ReadNoThrow(json, record);
  CheckRoundTrip(record);
}

// The fullest check: read, print, then round-trip the same record, which `ReadAndPrint` returns
// even when the read failed.
template <typename T>
void Full(nlohmann::json const& json) {
  CheckRoundTrip(ReadAndPrint<T>(json));
}

}  // namespace

// One input is parsed once and the same document is offered to each model below. Each call starts
// from a fresh record, so the order of the calls does not matter, and a model that rejects the
// document does not stop the ones after it.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  auto const json = tw::ParseJsonDepthCapped(
      absl::string_view(reinterpret_cast<char const*>(data), size));
  // Text that does not parse gives a discarded value, so it ends here before a reader sees it.
  if (json.is_discarded()) return 0;

  Full<tw::DatasetReference>(json);
  Full<tw::TableReference>(json);
  Full<tw::RoutineReference>(json);
  Full<tw::EncryptionConfiguration>(json);
  Full<tw::ConnectionProperty>(json);
  Full<tw::SessionInfo>(json);
  Full<tw::ScriptOptions>(json);
  Full<tw::JobReference>(json);
  Full<tw::ErrorProto>(json);
  ReadWriteRead<tw::QueryParameterType>(json);
  ReadWriteRead<tw::QueryParameterStructType>(json);
  ReadWriteRead<tw::QueryParameterValue>(json);
  Full<tw::QueryParameter>(json);
  Full<tw::ColumnData>(json);
  Full<tw::RowData>(json);
  Full<tw::DmlStats>(json);
  Full<tw::Project>(json);
  (void)ReadAndPrint<tw::Dataset>(json);
  (void)ReadAndPrint<tw::Access>(json);
  ReadOnly<tw::ResourceTag>(json);
  Full<tw::ListFormatDataset>(json);
  Full<tw::TableFieldSchema>(json);
  Full<tw::TableSchema>(json);
  ReadWriteRead<tw::PrimaryKey>(json);
  ReadWriteRead<tw::ColumnReference>(json);
  Full<tw::ForeignKey>(json);
  Full<tw::TableConstraints>(json);
  Full<tw::TimePartitioning>(json);
  Full<tw::Range>(json);
  Full<tw::RangePartitioning>(json);
  Full<tw::Clustering>(json);
  Full<tw::HivePartitioningOptions>(json);
  Full<tw::UserDefinedFunctionResource>(json);
  Full<tw::ViewDefinition>(json);
  Full<tw::MaterializedViewDefinition>(json);
  Full<tw::MaterializedViewStatus>(json);
  Full<tw::CloneDefinition>(json);
  Full<tw::Table>(json);
  Full<tw::ListFormatTable>(json);

  Full<tw::StandardSqlDataType>(json);
  ReadWriteRead<tw::StandardSqlField>(json);
  Full<tw::Value>(json);
  ReadWriteRead<tw::Struct>(json);
  Full<tw::SystemVariables>(json);
  Full<tw::JobStatus>(json);
  Full<tw::JobConfiguration>(json);
  Full<tw::JobConfigurationQuery>(json);
  Full<tw::ScriptStackFrame>(json);
  Full<tw::ScriptStatistics>(json);
  Full<tw::JobStatistics>(json);
  Full<tw::RowAccessPolicyReference>(json);
  Full<tw::JobQueryStatistics>(json);
  ReadWriteRead<tw::QueryPlanStep>(json);
  Full<tw::QueryPlanStage>(json);
  Full<tw::QueryTimelineEntry>(json);
  Full<tw::IndexUnusedReason>(json);
  Full<tw::SearchStatistics>(json);
  Full<tw::StagePerformanceStandaloneInsight>(json);
  Full<tw::InputDataChange>(json);
  Full<tw::StagePerformanceChangeInsight>(json);
  Full<tw::PerformanceInsights>(json);
  Full<tw::MaterializedView>(json);
  Full<tw::MaterializedViewStatistics>(json);
  Full<tw::TableMetadataCacheUsage>(json);
  Full<tw::MetadataCacheStatistics>(json);
  Full<tw::Job>(json);
  Full<tw::ListFormatJob>(json);
  return 0;
}
