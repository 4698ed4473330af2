/*
 * Parses a line-based catalog text into a tree of projects, datasets and tables and serves a
 * FakeTWClient's listings and table reads from that tree. Load fills the tree and a map of
 * configured failures, and Attach installs four handlers that read them under the same mutex. A
 * handler that addresses an object looks for a configured failure first and for the object second,
 * answering 404 when it finds neither. Parents must be loaded before their children, because a
 * child line looks its parent up at once. Two free helpers render result sets as text and set the
 * process-wide thread limit.
 */
#include "testing/driver/fake_catalog.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "absl/strings/match.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

// Only 403 and 404 get a status code of their own; any other number, such as 500, stays kUnknown
// and shows up only in the message, as in "FakeCatalog: p/d answers 500".
odbc_internal::StatusRecord Failure(int native_error, const std::string& what) {
  StatusCode code = StatusCode::kUnknown;
  if (native_error == 403) code = StatusCode::kPermissionDenied;
  if (native_error == 404) code = StatusCode::kNotFound;
  return ci::ConvertStatusToStatusRecord(
      Status(code, "FakeCatalog: " + what + " answers " +
                       std::to_string(native_error)));
}

}  // namespace

std::vector<std::vector<std::string>> ResultTexts(const ResultSet& result) {
  std::vector<DSType> types(result.schema.size(), DSType::kString);
  for (const auto& column : result.schema) {
    // The index is used as a subscript, so one outside the schema's column count is ignored;
    // positions that no column claims stay kString and print as text.
    if (column.col_index >= 0 &&
        static_cast<std::size_t>(column.col_index) < types.size()) {
      types[static_cast<std::size_t>(column.col_index)] = column.ds_type;
    }
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : result.rows) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const DSCell cell = row[i];
      if (cell.is_null) {
        texts.push_back("NULL");
      } else if (i < types.size() && types[i] == DSType::kInt64 &&
                 cell.size() == sizeof(std::int64_t)) {
        // An INT64 cell carries raw integer bytes, and memcpy reads them without assuming
        // alignment. The size test above makes this copy exactly eight bytes; an INT64 cell of
        // another size, or a cell beyond the schema, takes the text branch.
        std::int64_t value = 0;
        std::memcpy(&value, cell.data(), sizeof(value));
        texts.push_back(std::to_string(value));
      } else {
        texts.push_back(std::string(cell.text()));
      }
    }
    rows.push_back(std::move(texts));
  }
  return rows;
}

void SetMaxThreads(std::size_t max_threads) {
  // Options are created only when absent, so a repeated call changes the thread limit and leaves
  // the other settings alone.
  if (!GetTraceOptions()) {
    CreateTraceOptions(std::make_shared<RegistryConfiguration>());
  }
  GetTraceOptions()->set_max_threads(max_threads);
}

// Repeated calls add to what is already there. Duplicates are not rejected: a second "P p" is
// listed twice, but lookups find the first. The lock is held for the whole text, so an attached
// handler never sees a half-loaded catalog.
void FakeCatalog::Load(absl::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  for (absl::string_view line : absl::StrSplit(text, '\n')) {
    // A text that ends in a newline splits into a last empty piece, which is not an error.
    if (line.empty()) continue;
    const std::vector<std::string> words =
        absl::StrSplit(line, ' ', absl::SkipEmpty());
    // "T p/d/t TABLE a:INT64" gives the path {p, d, t}, whose length must fit the kind of line. A
    // line of one word gets an empty path and ends in the malformed branch.
    const std::vector<std::string> path =
        words.size() > 1 ? absl::StrSplit(words[1], '/')
                         : std::vector<std::string>{};
    if (words[0] == "P" && path.size() == 1) {
      projects_.push_back(Project{path[0], {}});
    } else if (words[0] == "D" && path.size() == 2) {
      // The pointer refers into a vector and is good only until the next project is added, so it
      // is used at once and not kept.
      Project* project = FindProject(path[0]);
      if (project == nullptr) {
        ADD_FAILURE() << "dataset of an unknown project: " << line;
        continue;
      }
      project->datasets.push_back(Dataset{path[1], {}});
    } else if (words[0] == "T" && path.size() == 3 && words.size() >= 4) {
      Dataset* dataset = FindDataset(path[0], path[1]);
      if (dataset == nullptr) {
        ADD_FAILURE() << "table of an unknown dataset: " << line;
        continue;
      }
      tw::Table table;
      table.table_reference = {path[0], path[1], path[2]};
      table.type = words[2];
      table.num_rows = -1;
      if (words.size() > 3 && words[3] != "-") {
        table.schema = odbc_tw_driver_testing::MakeSchema(words[3]);
      }
      for (std::size_t i = 4; i < words.size(); ++i) {
        // "pk=a|b" loses its first three characters and splits into the columns a and b, which are
        // not checked against the schema. A "rows=" whose number does not parse is reported as an
        // unknown attribute too.
        if (absl::StartsWith(words[i], "pk=")) {
          table.table_constraints.primary_key.columns =
              absl::StrSplit(words[i].substr(3), '|');
        } else if (!absl::StartsWith(words[i], "rows=") ||
                   !absl::SimpleAtoi(words[i].substr(5), &table.num_rows)) {
          ADD_FAILURE() << "unknown table attribute: " << words[i];
        }
      }
      // ADD_FAILURE records a failure without returning, so a table with a bad attribute is still
      // added.
      dataset->tables.push_back(std::move(table));
    } else if (words[0] == "!" && words.size() == 3) {
      int status = 0;
      if (!absl::SimpleAtoi(words[2], &status)) {
        ADD_FAILURE() << "bad status: " << line;
        continue;
      }
      // The path is not checked against the tree, so a failure can be set for an object that was
      // never loaded and then replaces its 404. A later line for the same path overwrites the
      // earlier status.
      failures_[words[1]] = status;
    } else {
      ADD_FAILURE() << "malformed catalog line: " << line;
    }
  }
}

// Takes no lock itself: the callers already hold mu_, which is not recursive.
FakeCatalog::Project* FakeCatalog::FindProject(const std::string& id) {
  for (auto& project : projects_) {
    if (project.id == id) return &project;
  }
  return nullptr;
}

FakeCatalog::Dataset* FakeCatalog::FindDataset(const std::string& project,
                                               const std::string& id) {
  Project* owner = FindProject(project);
  if (owner == nullptr) return nullptr;
  for (auto& dataset : owner->datasets) {
    if (dataset.id == id) return &dataset;
  }
  return nullptr;
}

// Tries the outermost path first: for p, d and t it looks up "p", "p/d" and "p/d/t", so a 403 on
// "p" wins over a 404 on "p/d/t". Matching is by whole path, so "p/d" does not affect "p/d2".
// Empty names leave their level out. The caller must hold mu_.
std::optional<odbc_internal::StatusRecord> FakeCatalog::FailureFor(
    const std::string& project, const std::string& dataset,
    const std::string& table) const {
  std::vector<std::string> paths = {project};
  if (!dataset.empty()) paths.push_back(project + "/" + dataset);
  if (!table.empty()) paths.push_back(project + "/" + dataset + "/" + table);
  for (const auto& path : paths) {
    auto it = failures_.find(path);
    if (it != failures_.end()) return Failure(it->second, path);
  }
  return std::nullopt;
}

void FakeCatalog::Attach(FakeTWClient& client) {
  client.list_all_projects().SetHandler(
      [this](const FakeTWCall&) -> ci::RecordOr<std::vector<tw::Project>> {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<tw::Project> projects;
        // This listing names no object, so failures_ is not consulted: a project with a configured
        // 403 is still listed, and fails once its datasets are requested.
        for (const auto& project : projects_) {
          tw::Project listed;
          listed.id = project.id;
          projects.push_back(listed);
        }
        return projects;
      });
  client.filter_datasets().SetHandler(
      [this](const FakeTWCall& call)
          -> ci::RecordOr<std::vector<tw::ListFormatDataset>> {
        std::lock_guard<std::mutex> lock(mu_);
        // Positions follow the order in which FakeTWClient::FilterDatasets records its arguments.
        // The filter text and the all-datasets flag come after the project and are not applied
        // here.
        const std::string& project_id = call.arguments.at(0);
        if (auto failure = FailureFor(project_id, "", "")) return *failure;
        Project* project = FindProject(project_id);
        if (project == nullptr) return Failure(404, project_id);
        std::vector<tw::ListFormatDataset> datasets;
        for (const auto& dataset : project->datasets) {
          tw::ListFormatDataset listed;
          listed.dataset_reference.project_id = project_id;
          listed.dataset_reference.dataset_id = dataset.id;
          datasets.push_back(listed);
        }
        return datasets;
      });
  client.list_all_tables().SetHandler(
      [this](const FakeTWCall& call)
          -> ci::RecordOr<std::vector<tw::ListFormatTable>> {
        std::lock_guard<std::mutex> lock(mu_);
        const std::string& project_id = call.arguments.at(0);
        const std::string& dataset_id = call.arguments.at(1);
        if (auto failure = FailureFor(project_id, dataset_id, "")) {
          return *failure;
        }
        Dataset* dataset = FindDataset(project_id, dataset_id);
        // FindDataset also returns null for an unknown project, so both cases answer 404 with the
        // dataset's path.
        if (dataset == nullptr) return Failure(404, project_id + "/" + dataset_id);
        std::vector<tw::ListFormatTable> tables;
        for (const auto& table : dataset->tables) {
          tw::ListFormatTable listed;
          listed.table_reference = table.table_reference;
          listed.type = table.type;
          tables.push_back(listed);
        }
        return tables;
      });
  client.get_table().SetHandler(
      [this](const FakeTWCall& call) -> ci::RecordOr<tw::Table> {
        std::lock_guard<std::mutex> lock(mu_);
        const std::string& project_id = call.arguments.at(0);
        const std::string& dataset_id = call.arguments.at(1);
        const std::string& table_id = call.arguments.at(2);
        if (auto failure = FailureFor(project_id, dataset_id, table_id)) {
          return *failure;
        }
        Dataset* dataset = FindDataset(project_id, dataset_id);
        if (dataset != nullptr) {
          for (const auto& table : dataset->tables) {
            // The whole table is returned as a copy; the selected fields and the view recorded at
            // positions 3 and 4 do not narrow it.
            if (table.table_reference.table_id == table_id) return table;
          }
        }
        return Failure(404, project_id + "/" + dataset_id + "/" + table_id);
      });
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
