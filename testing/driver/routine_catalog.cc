#include "testing/driver/routine_catalog.h"

#include <algorithm>
#include <memory>

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "re2/re2.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

namespace dt = ::korvel::cloud::odbc_tw_driver_testing;

constexpr char kRoutinesSchema[] =
    "specific_catalog:STRING,specific_schema:STRING,specific_name:STRING,"
    "routine_catalog:STRING,routine_schema:STRING,routine_name:STRING,"
    "routine_type:STRING,data_type:STRING,remarks:STRING";
constexpr char kParametersSchema[] =
    "specific_catalog:STRING,specific_schema:STRING,specific_name:STRING,"
    "ordinal_position:INT64,parameter_mode:STRING,is_nullable:STRING,"
    "parameter_name:STRING,data_type:STRING";

// The value of parameter "procedure_name" of a recorded query call.
std::string ProcedureName(const FakeTWCall& call) {
  for (const auto& p : call.parameters) {
    constexpr absl::string_view kPrefix = "procedure_name=STRING:";
    if (absl::StartsWith(p, kPrefix)) return p.substr(kPrefix.size());
  }
  return "";
}

// The dataset of the back-quoted path `project.dataset.INFORMATION_SCHEMA.`.
std::string DatasetOf(const std::string& query, const std::string& project) {
  const std::string start = "`" + project + ".";
  auto at = query.find(start);
  if (at == std::string::npos) return "";
  at += start.size();
  return query.substr(at, query.find(".INFORMATION_SCHEMA.", at) - at);
}

bool Like(const std::string& name, const std::string& pattern,
          bool ignore_case) {
  std::string regex;
  for (char c : pattern) {
    if (c == '%') {
      regex += ".*";
    } else if (c == '_') {
      regex += ".";
    } else {
      regex += RE2::QuoteMeta(std::string(1, c));
    }
  }
  RE2::Options options;
  options.set_case_sensitive(!ignore_case);
  return RE2::FullMatch(name, RE2(regex, options));
}

template <typename T>
bool Contains(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

tw::PostQueryResults Answer(const char* schema, const dt::RowTexts& rows) {
  return dt::MakeQueryResults<tw::PostQueryResults>(schema, rows);
}

odbc_internal::StatusRecord Native(int error) {
  return odbc_internal::StatusRecord(
      "HY000", absl::StrCat("[Tarnwell] status ", error), error);
}

}  // namespace

RoutineCatalog::RoutineCatalog() {
  const auto p = [](std::string ordinal, std::string mode, bool nullable,
                    std::string name, std::string type) {
    return RoutineParameterRow{std::move(ordinal), std::move(mode), nullable,
                               std::move(name), std::move(type)};
  };
  datasets = {
      {"sales",
       {{"refresh",
         "PROCEDURE",
         {p("1", "IN", true, "since", "DATE"),
          p("2", "OUT", false, "total", "INT64"),
          p("3", "INOUT", true, "cursor", "STRING")}},
        {"margin",
         "FUNCTION",
         {p("0", "<null>", true, "", "FLOAT64"),
          p("1", "IN", true, "price", "NUMERIC")}},
        {"top_items", "TABLE FUNCTION", {p("1", "IN", true, "n", "INT64")}},
        {"ping", "PROCEDURE", {}},
        {"abc", "PROCEDURE", {p("1", "IN", true, "p1", "STRING")}},
        {"a_c", "PROCEDURE", {p("1", "IN", true, "p2", "STRING")}},
        {"CamelProc", "PROCEDURE", {p("1", "IN", true, "pc", "BOOL")}}}},
      {"sales_eu", {{"eu_refresh", "PROCEDURE", {p("1", "IN", true, "d", "DATE")}}}},
  };
}

void RoutineCatalog::Install(FakeTWClient& fake) {
  fake.filter_datasets().SetHandler([this](const FakeTWCall&) {
    if (project_status != 0) {
      return ci::RecordOr<std::vector<tw::ListFormatDataset>>(
          Native(project_status));
    }
    std::vector<tw::ListFormatDataset> list;
    for (const auto& d : datasets) {
      tw::ListFormatDataset entry;
      entry.dataset_reference.project_id = project;
      entry.dataset_reference.dataset_id = d.first;
      list.push_back(entry);
    }
    return ci::RecordOr<std::vector<tw::ListFormatDataset>>(list);
  });
  auto find = [this](const std::string& dataset)
      -> const std::vector<TestRoutine>* {
    for (const auto& d : datasets) {
      if (d.first == dataset) return &d.second;
    }
    return nullptr;
  };
  fake.post_query().SetHandler([this, find](const FakeTWCall& call) {
    using Result = ci::RecordOr<tw::PostQueryResults>;
    const std::string& query = call.arguments.at(1);
    const std::string dataset = DatasetOf(query, project);
    auto status = dataset_status.find(dataset);
    if (status != dataset_status.end()) return Result(Native(status->second));
    const auto* routines = find(dataset);
    if (routines == nullptr) return Result(Native(404));
    const bool ignore_case = absl::StrContains(query, "LOWER(routine_name)");
    dt::RowTexts rows;
    for (const auto& r : *routines) {
      if (Like(r.name, ProcedureName(call), ignore_case)) {
        rows.push_back({r.name, dataset, r.type});
      }
    }
    return Result(Answer(
        "routine_name:STRING,routine_schema:STRING,routine_type:STRING",
        rows));
  });
  fake.query().SetHandler([this, find](const FakeTWCall& call) {
    using Result = ci::RecordOr<tw::PostQueryResults>;
    const std::string& query = call.arguments.at(1);
    if (!failing_query.empty() && absl::StrContains(query, failing_query)) {
      return Result(Native(500));
    }
    const std::string dataset = DatasetOf(query, project);
    const std::string name = ProcedureName(call);
    const TestRoutine* routine = nullptr;
    if (const auto* routines = find(dataset)) {
      for (const auto& r : *routines) {
        if (r.name == name) routine = &r;
      }
    }
    if (absl::StrContains(query, "INFORMATION_SCHEMA.ROUTINES")) {
      dt::RowTexts rows;
      if (routine != nullptr && !Contains(vanished, name)) {
        rows.push_back({project, dataset, name, project, dataset, name,
                        routine->type, "<null>", "about " + name});
      }
      return Result(Answer(kRoutinesSchema, rows));
    }
    if (absl::StrContains(query, "SUM(")) {
      if (Contains(without_counts, name)) {
        return Result(Answer("num_input_params:INT64,num_output_params:INT64",
                             {}));
      }
      int in = 0;
      int out = 0;
      if (routine != nullptr) {
        for (const auto& p : routine->parameters) {
          if (p.mode == "IN" || p.mode == "INOUT" || p.mode == "<null>") ++in;
          if (p.mode == "OUT" || p.mode == "INOUT") ++out;
        }
      }
      const bool none = routine == nullptr || routine->parameters.empty();
      return Result(Answer("num_input_params:INT64,num_output_params:INT64",
                           {{none ? "<null>" : std::to_string(in),
                             none ? "<null>" : std::to_string(out)}}));
    }
    dt::RowTexts rows;
    if (routine != nullptr) {
      for (const auto& p : routine->parameters) {
        rows.push_back({project, dataset, name, p.ordinal, p.mode,
                        p.nullable ? "YES" : "<null>",
                        p.name.empty() ? "<null>" : p.name, p.type});
      }
    }
    return Result(Answer(kParametersSchema, rows));
  });
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
