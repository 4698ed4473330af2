/*
 * Answers SQLTables by narrowing in stages: projects first, then datasets per project, then tables
 * per dataset, with names tested here and not by the service. The dataset and table stages run as
 * parallel tasks whose lists are joined again before rows are built. Native errors 403 and 404
 * make a project or dataset drop out of these stages, while other failures in them end the whole
 * call. Project ids can also come from configured lists: an allowed list replaces the service's
 * project listing, and additional projects are appended once a trial dataset listing succeeds.
 */
#include "cloud/odbc/tw_driver/internal/catalog/catalog_listing.h"

#include <set>

#include "absl/strings/str_split.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/parallel_tasks.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

using Matcher = std::shared_ptr<const RE2>;

// Compiled once per listing and then used for each name in it. A pattern that cannot be compiled
// comes back as its record, so callers must check before they dereference.
StatusRecordOr<Matcher> CompileMatcher(absl::string_view pattern,
                                       SQLULEN metadata_id) {
  auto matcher = MakeSearchPatternMatcher(pattern, metadata_id);
  if (!matcher.ok()) return matcher.record_or_success();
  return Matcher(std::move(*matcher));
}

// One row of the tables column list from its five cells, in position
// order (TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS).
ResultSet TablesResult(std::vector<DSRow> rows) {
  ResultSet result;
  // The schema is set whether or not there are rows, so an empty listing still describes its five
  // columns.
  result.schema = ColumnSchemaFromList(TablesColumnList());
  for (const DSRow& row : rows) result.rows.push_back(row);
  return result;
}

// The other four cells stay null, as ODBC expects when only catalogs, schemas or types are listed.
// The position counts from 0 and must be below 5.
DSRow RowWith(std::size_t position, absl::string_view text) {
  DSRow row(5, NullCell());
  row[position] = TextCell(text);
  return row;
}

// Joins the task results in list order and moves the entries out: {a, b}, {}, {c} gives a, b, c. A
// skipped project or dataset, being an empty list, leaves no trace.
template <typename T>
std::vector<T> Concatenate(std::vector<std::vector<T>> lists) {
  std::vector<T> all;
  for (auto& list : lists) {
    for (auto& entry : list) all.push_back(std::move(entry));
  }
  return all;
}

bool IsAdditionalSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

StatusRecord MaxThreadsNotConfigured() {
  return StatusRecord("HY000",
                      "MaxThreads must be configured with a positive value");
}

// Looks at the native error alone, so code that wraps a listing failure in a new record must carry
// that number over, or skipping turns into a failed call.
bool IsInaccessible(const StatusRecord& record) {
  return record.native_error == 403 || record.native_error == 404;
}

// The comparison is case-sensitive. "CLONE" becomes "TABLE", while "MATERIALIZED_VIEW" takes the
// second path and becomes "MATERIALIZED VIEW".
std::string NormalizeTableType(absl::string_view type) {
  if (type == "BASE TABLE" || type == "CLONE" || type == "BASE_TABLE" ||
      type == "TABLE") {
    return "TABLE";
  }
  std::string normalized(type);
  for (char& c : normalized) {
    if (c == '_') c = ' ';
  }
  return normalized;
}

// Lets the table listing save a request when the argument can name just one object. Without
// METADATA_ID, "my\_ds" gives "my_ds", but "my_ds" gives none because its "_" is a wildcard.
std::optional<std::string> GetLiteralName(absl::string_view argument,
                                          SQLULEN metadata_id) {
  // An identifier argument has no wildcards, so this path gives a name even for an empty text,
  // unlike the pattern path below.
  if (metadata_id == SQL_TRUE) {
    std::string name(argument);
    TrimTrailingWhitespace(name);
    return name;
  }
  if (argument.empty()) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c == '\\') {
      // Stepping over the escaped character here keeps it from the wildcard test below. A lone
      // backslash at the end has nothing to escape and is dropped: "abc\" gives "abc".
      if (i + 1 < argument.size()) name.push_back(argument[++i]);
      continue;
    }
    if (c == '%' || c == '_') return std::nullopt;
    name.push_back(c);
  }
  return name;
}

// Keeps the order of first appearance: " a, b ,,a" with "%" gives a, b. Repeats are found by
// exact, case-sensitive comparison after trimming.
StatusRecordOr<std::vector<std::string>> FilterProjectList(
    absl::string_view list, absl::string_view pattern, SQLULEN metadata_id) {
  auto matcher = CompileMatcher(pattern, metadata_id);
  if (!matcher.ok()) return matcher.record_or_success();
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (std::string piece : SplitString(list, ",")) {
    TrimWhitespace(piece);
    // The empty test must come first, since the insert in the second test has a side effect: it
    // marks the piece as seen.
    if (piece.empty() || !seen.insert(piece).second) continue;
    if (NameMatches(**matcher, pattern, metadata_id, piece)) {
      kept.push_back(piece);
    }
  }
  return kept;
}

StatusRecordOr<std::vector<std::string>> GetFilteredProjectIds(
    ci::ODBCTWClient& client, absl::string_view pattern, SQLULEN metadata_id,
    absl::string_view allowed_projects) {
  // Ids from the allowed list are returned without asking whether the projects exist; a missing
  // one shows up only when its datasets or tables are listed.
  if (!allowed_projects.empty()) {
    return FilterProjectList(allowed_projects, pattern, metadata_id);
  }
  // Compiled before the request, so a bad pattern costs no service call.
  auto matcher = CompileMatcher(pattern, metadata_id);
  if (!matcher.ok()) return matcher.record_or_success();
  auto projects = client.ListAllProjects(Options{});
  // No skipping here: without the project list there is nothing to go on with, so even a 403 is
  // passed up.
  if (!projects.ok()) {
    TW_LOG(ERROR) << "GetFilteredProjectIds::ListAllProjects:: "
                  << projects.record_or_success().message;
    return projects.record_or_success();
  }
  std::vector<std::string> ids;
  for (const auto& project : *projects) {
    if (NameMatches(**matcher, pattern, metadata_id, project.id)) {
      ids.push_back(project.id);
    }
  }
  return ids;
}

// Each new project costs one dataset listing, made one after the other on the calling thread. With
// p1 present, "p2, p1,p2" tries p2 once if that succeeds, skips the rest and gives p1, p2.
std::vector<std::string> AddAdditionalProjects(
    ci::ODBCTWClient& client, SQLULEN metadata_id,
    std::vector<std::string> projects, absl::string_view additional) {
  std::set<std::string> present(projects.begin(), projects.end());
  for (absl::string_view part : absl::StrSplit(additional, ',')) {
    while (!part.empty() && IsAdditionalSpace(part.front())) {
      part.remove_prefix(1);
    }
    while (!part.empty() && IsAdditionalSpace(part.back())) {
      part.remove_suffix(1);
    }
    std::string piece(part);
    if (piece.empty() || present.count(piece) != 0) continue;
    // Only the success of this listing counts; the dataset ids are thrown away and listed again by
    // the later stages.
    auto datasets =
        GetFilteredDatasetIds(client, piece, kMatchAllPattern, metadata_id);
    if (datasets.ok()) {
      projects.push_back(piece);
      present.insert(piece);
      continue;
    }
    const StatusRecord failure = datasets.record_or_success();
    // The project is left out either way. The branch only picks the log level, since a missing or
    // closed project is expected and other failures are not.
    if (IsInaccessible(failure)) {
      TW_LOG(INFO) << "Additional project '" << piece
                   << "' from DSN is not found or inaccessible. Skipping.";
    } else {
      TW_LOG(ERROR) << "Validation of additional project '" << piece
                    << "' failed with code " << failure.native_error << ": "
                    << failure.message;
    }
  }
  return projects;
}

StatusRecordOr<std::vector<std::string>> GetFilteredDatasetIds(
    ci::ODBCTWClient& client, const std::string& project,
    absl::string_view pattern, SQLULEN metadata_id) {
  auto matcher = CompileMatcher(pattern, metadata_id);
  if (!matcher.ok()) return matcher.record_or_success();
  // The filter sent is empty, so the service returns its datasets and the name test below does the
  // narrowing.
  auto datasets = client.FilterDatasets(project, ci::DatasetFilter{}, Options{});
  if (!datasets.ok()) {
    TW_LOG(ERROR) << "GetFilteredDatasetIds::FilterDatasets:: "
                  << datasets.record_or_success().message;
    // The record goes up unchanged, 403 and 404 included, because the callers differ: the listings
    // skip the project, and the additional-project check leaves it out.
    return datasets.record_or_success();
  }
  std::vector<std::string> ids;
  for (const auto& dataset : *datasets) {
    const std::string& id = dataset.dataset_reference.dataset_id;
    if (NameMatches(**matcher, pattern, metadata_id, id)) ids.push_back(id);
  }
  return ids;
}

StatusRecordOr<std::vector<TableEntry>> GetFilteredTables(
    ci::ODBCTWClient& client, const std::string& project,
    const std::string& dataset, absl::string_view pattern,
    absl::string_view types, SQLULEN metadata_id, std::int32_t max_retries) {
  // The listing runs before the pattern is compiled, so an inaccessible dataset gives an empty
  // list whatever the pattern is.
  auto tables = client.ListAllTables(
      project, dataset, Options{}.set<ci::MaxRetriesOption>(max_retries));
  if (!tables.ok()) {
    const StatusRecord failure = tables.record_or_success();
    if (IsInaccessible(failure)) {
      TW_LOG(WARNING)
          << "GetFilteredTables:: Skipping inaccessible or missing dataset: '"
          << project << "." << dataset << "': " << failure.message;
      // Skipped here and not in the caller, so a failure that leaves this function is one that
      // must end the table listing.
      return std::vector<TableEntry>{};
    }
    TW_LOG(ERROR) << "GetFilteredTables::ListAllTables:: " << failure.message;
    return failure;
  }
  auto matcher = CompileMatcher(pattern, metadata_id);
  if (!matcher.ok()) return matcher.record_or_success();
  const bool every_type = types == kMatchAllPattern;
  const std::vector<std::string> accepted =
      every_type ? std::vector<std::string>{} : SplitCommaList(types);
  std::vector<TableEntry> entries;
  for (const auto& table : *tables) {
    const std::string& name = table.table_reference.table_id;
    if (!NameMatches(**matcher, pattern, metadata_id, name)) continue;
    // Types are compared in their normalized form. With "TABLE,VIEW" a reported "CLONE" becomes
    // "TABLE" and is kept, while "MATERIALIZED_VIEW" becomes "MATERIALIZED VIEW" and is dropped.
    std::string type = NormalizeTableType(table.type);
    // Starts true for "%", where the accepted list is empty and the loop does nothing; otherwise
    // one equal item is enough.
    bool kept = every_type;
    for (const auto& wanted : accepted) kept = kept || wanted == type;
    if (kept) entries.push_back(TableEntry{name, std::move(type)});
  }
  return entries;
}

ResultSet BuildProjectsResultSet(const std::vector<std::string>& projects) {
  std::vector<DSRow> rows;
  for (const auto& id : projects) rows.push_back(RowWith(0, id));
  return TablesResult(std::move(rows));
}

// Only the schema cell is filled, so the same dataset id in two projects gives two equal rows.
ResultSet BuildDatasetsResultSet(const std::vector<std::string>& datasets) {
  std::vector<DSRow> rows;
  for (const auto& id : datasets) rows.push_back(RowWith(1, id));
  return TablesResult(std::move(rows));
}

// The array order is the column order, since cells are appended as they come.
ResultSet BuildTablesResultSet(
    const std::vector<std::array<std::string, 5>>& rows) {
  std::vector<DSRow> cells;
  for (const auto& row : rows) {
    DSRow cell_row;
    for (const auto& text : row) cell_row.push_back(TextCell(text));
    cells.push_back(std::move(cell_row));
  }
  return TablesResult(std::move(cells));
}

// Built from a constant list with no client, so it works without a service request.
ResultSet BuildTableTypesResultSet() {
  std::vector<DSRow> rows;
  for (absl::string_view type : kTableTypes) rows.push_back(RowWith(3, type));
  return TablesResult(std::move(rows));
}

// Needs no window limit, as the only requests are the project listing and the trial listings of
// additional projects.
StatusRecordOr<ResultSet> GetResultSetForProjects(
    const CatalogClient& client, SQLULEN metadata_id,
    absl::string_view additional_projects, absl::string_view allowed_projects) {
  auto ids = GetFilteredProjectIds(*client, kMatchAllPattern, metadata_id,
                                   allowed_projects);
  if (!ids.ok()) {
    TW_LOG(ERROR) << "GetResultSetForProjects::GetFilteredProjectIds:: "
                  << ids.record_or_success().message;
    return ids.record_or_success();
  }
  std::vector<std::string> projects = std::move(*ids);
  if (!additional_projects.empty()) {
    projects = AddAdditionalProjects(*client, metadata_id, std::move(projects),
                                     additional_projects);
  }
  return BuildProjectsResultSet(projects);
}

StatusRecordOr<ResultSet> GetResultSetForDatasets(
    const CatalogClient& client, SQLULEN metadata_id,
    absl::string_view catalog_pattern, absl::string_view additional_projects,
    absl::string_view allowed_projects,
    std::optional<std::int32_t> window_limit,
    absl::string_view dataset_pattern) {
  auto ids = GetFilteredProjectIds(*client, catalog_pattern, metadata_id,
                                   allowed_projects);
  if (!ids.ok()) {
    TW_LOG(ERROR) << "GetResultSetForDatasets::GetFilteredProjectIds:: "
                  << ids.record_or_success().message;
    return ids.record_or_success();
  }
  std::vector<std::string> projects = std::move(*ids);
  if (!additional_projects.empty()) {
    projects = AddAdditionalProjects(*client, metadata_id, std::move(projects),
                                     additional_projects);
  }
  // Tested only after the project stage, so a project listing failure is reported ahead of a
  // missing limit.
  if (!window_limit) return MaxThreadsNotConfigured();
  // The task owns what it uses: a shared reference to the client, and a string copy of the pattern
  // in place of a view into the caller's text.
  const auto list_project_datasets =
      [client, metadata_id, pattern = std::string(dataset_pattern)](
          const std::string& project)
      -> StatusRecordOr<std::vector<std::string>> {
    auto datasets = GetFilteredDatasetIds(*client, project, pattern, metadata_id);
    if (datasets.ok()) return datasets;
    const StatusRecord failure = datasets.record_or_success();
    // Turning a skip into an empty success matters, because a failed task fails the whole listing.
    if (!IsInaccessible(failure)) return failure;
    TW_LOG(WARNING) << "GetResultSetForDatasets:: Skipping inaccessible "
                       "project: '"
                    << project << "': " << failure.message;
    return std::vector<std::string>{};
  };
  auto lists =
      ExecuteParallelTasks(*window_limit, projects, list_project_datasets);
  if (!lists.ok()) {
    TW_LOG(ERROR) << "GetResultSetForDatasets::GetFilteredDatasetIds:: "
                  << lists.record_or_success().message;
    return lists.record_or_success();
  }
  return BuildDatasetsResultSet(Concatenate(std::move(*lists)));
}

// Literal arguments shorten the path. A literal catalog and schema with no configured projects
// need one table listing and nothing else; patterns add a project listing and one dataset listing
// per project.
StatusRecordOr<ResultSet> GetResultSetForTables(
    const CatalogClient& client, const CatalogListingSettings& settings,
    const std::string& catalog, const std::string& schema,
    const std::string& table, const std::string& table_type,
    SQLULEN metadata_id, std::optional<std::int32_t> window_limit) {
  std::vector<std::string> projects;
  if (auto name = GetLiteralName(catalog, metadata_id)) {
    if (!settings.allowed_projects.empty()) {
      // SQL_TRUE makes the filter treat the text as a name. The escapes are already gone, so as a
      // pattern the "_" of "my_proj" would act as a wildcard and could let in "my-proj".
      auto allowed =
          FilterProjectList(settings.allowed_projects, *name, SQL_TRUE);
      if (!allowed.ok()) return allowed.record_or_success();
      projects = std::move(*allowed);
    } else {
      // Taken without checking that it exists; if it does not, the 404 of a later listing gives no
      // rows and no error.
      projects.push_back(*name);
    }
  } else {
    auto ids = GetFilteredProjectIds(*client, catalog, metadata_id,
                                     settings.allowed_projects);
    if (!ids.ok()) {
      TW_LOG(ERROR) << "GetResultSetForTables::GetFilteredProjectIds:: "
                    << ids.record_or_success().message;
      return ids.record_or_success();
    }
    projects = std::move(*ids);
  }
  // Called without an empty check: an empty setting splits into nothing usable and returns the
  // projects as they are.
  projects = AddAdditionalProjects(*client, metadata_id, std::move(projects),
                                   settings.additional_projects);
  if (!window_limit) return MaxThreadsNotConfigured();

  using Pair = std::pair<std::string, std::string>;
  // Each pair is a project and a dataset, and is one task of the table stage.
  std::vector<Pair> pairs;
  if (auto dataset = GetLiteralName(schema, metadata_id)) {
    // No dataset listing is made: two projects and schema "sales" give two pairs, and where
    // "sales" is missing the table listing gives no rows.
    for (const auto& project : projects) pairs.emplace_back(project, *dataset);
  } else {
    const auto list_dataset_pairs =
        [client, schema, metadata_id](
            const std::string& project) -> StatusRecordOr<std::vector<Pair>> {
      auto datasets = GetFilteredDatasetIds(*client, project, schema, metadata_id);
      if (!datasets.ok()) {
        const StatusRecord failure = datasets.record_or_success();
        if (IsInaccessible(failure)) {
          TW_LOG(WARNING) << "GetResultSetForTables:: Skipping inaccessible "
                             "project: '"
                          << project << "': " << failure.message;
          return std::vector<Pair>{};
        }
        TW_LOG(ERROR) << "GetResultSetForTables::GetFilteredDatasetIds:: "
                      << failure.message;
        return failure;
      }
      std::vector<Pair> found;
      for (auto& id : *datasets) found.emplace_back(project, std::move(id));
      return found;
    };
    auto lists = ExecuteParallelTasks(*window_limit, projects, list_dataset_pairs);
    if (!lists.ok()) return lists.record_or_success();
    // Flattened so that the window is shared by all datasets: projects with 3 and 1 datasets give
    // 4 tasks, not 2.
    pairs = Concatenate(std::move(*lists));
  }

  using Row = std::array<std::string, 5>;
  // A local copy, so that the tasks capture the number and not a reference to the settings.
  const std::int32_t max_retries = settings.max_retries;
  const auto list_dataset_tables =
      [client, table, table_type, metadata_id,
       max_retries](const Pair& pair) -> StatusRecordOr<std::vector<Row>> {
    auto entries = GetFilteredTables(*client, pair.first, pair.second, table,
                                     table_type, metadata_id, max_retries);
    if (!entries.ok()) {
      TW_LOG(ERROR) << "GetResultSetForTables::GetFilteredTables:: "
                    << entries.record_or_success().message;
      return entries.record_or_success();
    }
    std::vector<Row> rows;
    for (auto& entry : *entries) {
      // The project id fills both TABLE_CAT and REMARKS. It is copied because each row of the
      // dataset needs it, while the entry's own strings are used once and can be moved.
      rows.push_back(Row{pair.first, pair.second, std::move(entry.name),
                         std::move(entry.type), pair.first});
    }
    return rows;
  };
  auto lists = ExecuteParallelTasks(*window_limit, pairs, list_dataset_tables);
  // One failed dataset discards the rows of the others, so the caller gets a complete list or an
  // error. Datasets skipped for 403 or 404 do not count as failed.
  if (!lists.ok()) return lists.record_or_success();
  return BuildTablesResultSet(Concatenate(std::move(*lists)));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
