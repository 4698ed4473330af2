#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

std::string ReadNameArgument(const SQLCHAR* name, SQLSMALLINT length,
                             absl::string_view if_null) {
  if (name == nullptr) return std::string(if_null);
  if (length == 0) return std::string();
  const char* chars = reinterpret_cast<const char*>(name);
  if (length < 0) return std::string(chars);
  return std::string(chars, static_cast<std::size_t>(length));
}

bool TakesCurrentCatalog(const SQLCHAR* catalog, SQLSMALLINT length) {
  return catalog == nullptr || length == 0 ||
         (length == SQL_NTS && catalog[0] == '\0');
}

void TrimTrailingWhitespace(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsWhitespace(text[end - 1])) --end;
  text.erase(end);
}

void TrimWhitespace(std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsWhitespace(text[begin])) ++begin;
  text.erase(0, begin);
  TrimTrailingWhitespace(text);
}

void RemoveQuotes(std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != '\'' && c != '"') kept.push_back(c);
  }
  text = std::move(kept);
}

void NormalizeIdentifierArgument(std::string& text) {
  if (text.find_first_of("'\"") == std::string::npos) {
    TrimTrailingWhitespace(text);
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return;
  }
  TrimWhitespace(text);
  RemoveQuotes(text);
}

bool HasSearchPatternCharacters(absl::string_view text) {
  return text.find_first_of("_%\\") != absl::string_view::npos;
}

bool NameMatches(const RE2& matcher, absl::string_view pattern,
                 SQLULEN metadata_id, absl::string_view name) {
  if (metadata_id != SQL_TRUE && pattern == kMatchAllPattern) return true;
  return RE2::FullMatch(re2::StringPiece(name.data(), name.size()), matcher);
}

std::string ReadCurrentCatalog(const ConnectionHandle& connection) {
  // The first read asks for the length only, so that a catalog of any
  // length is read whole.
  SQLINTEGER length = 0;
  connection.GetAttribute(SQL_ATTR_CURRENT_CATALOG, nullptr, 0, &length);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  SQLINTEGER written = 0;
  connection.GetAttribute(SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                          static_cast<SQLINTEGER>(buffer.size()), &written);
  if (written <= 0 || written > length) return std::string();
  return std::string(buffer.data(), static_cast<std::size_t>(written));
}

std::optional<std::int32_t> CatalogWindowLimit() {
  std::shared_ptr<TraceOptions> options = GetTraceOptions();
  if (!options) return std::nullopt;
  const std::size_t threads = options->max_threads();
  // A value beyond the signed range counts as the largest window.
  if (threads > static_cast<std::size_t>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(threads);
}

std::optional<CatalogFrame> CatalogFrame::Begin(SQLHSTMT handle,
                                                std::string log_name,
                                                bool log_start,
                                                SQLRETURN* invalid_code) {
  if (log_start) TW_LOG(INFO) << log_name << "Internal:: Start";
  auto validated = ValidateStatementHandle(handle);
  if (!validated.ok()) {
    *invalid_code = ValidationFailure(
        (log_name + "::ValidateStatementHandle").c_str(), validated);
    return std::nullopt;
  }
  return CatalogFrame(*validated, std::move(log_name));
}

ConnectionHandle* CatalogFrame::connection() const {
  return statement_->connection;
}

SQLRETURN CatalogFrame::Fail(absl::string_view step,
                             const StatusRecord& record) const {
  if (step.empty()) {
    TW_LOG(ERROR) << log_name_ << ":: " << record.message;
  } else {
    TW_LOG(ERROR) << log_name_ << "::" << step << ":: " << record.message;
  }
  return odbc_internal::ToSqlReturn(statement_->diagnostics, record);
}

StatusRecordOr<SQLULEN> CatalogFrame::MetadataId() const {
  return statement_->GetAttribute(SQL_ATTR_METADATA_ID);
}

StatusRecord CatalogFrame::RequireConnection() const {
  if (statement_->connection != nullptr) return StatusRecord();
  return StatusRecord("HY013", "Internal connection handle is null");
}

StatusRecord CatalogFrame::RequireConnected() const {
  if (statement_->connection != nullptr && statement_->connection->connected) {
    return StatusRecord();
  }
  return StatusRecord("08S01", "Connection to the data source is broken");
}

StatusRecord CatalogFrame::RequireProject(const SQLCHAR* catalog,
                                          SQLSMALLINT catalog_length) const {
  if (!TakesCurrentCatalog(catalog, catalog_length)) return StatusRecord();
  if (statement_->connection != nullptr &&
      !ReadCurrentCatalog(*statement_->connection).empty()) {
    return StatusRecord();
  }
  return StatusRecord(odbc_internal::SqlStateHY000(), kNoProjectMessage);
}

std::string CatalogFrame::CatalogArgument(const SQLCHAR* catalog,
                                          SQLSMALLINT catalog_length,
                                          absl::string_view if_null) const {
  if (TakesCurrentCatalog(catalog, catalog_length) &&
      statement_->connection != nullptr) {
    std::string current = ReadCurrentCatalog(*statement_->connection);
    if (!current.empty()) return current;
  }
  return ReadNameArgument(catalog, catalog_length, if_null);
}

SQLRETURN CatalogFrame::Finish(ResultSet result,
                               const ColumnList& columns) const {
  auto max_rows = statement_->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) return Fail("GetAttribute", max_rows);
  if (*max_rows != 0 && *max_rows < result.rows.size()) {
    result.rows.Truncate(static_cast<std::size_t>(*max_rows));
  }
  DescriptorHandle* ird =
      statement_->GetDescriptorHandle(kImplementationRowDescriptor);
  if (ird == nullptr) {
    return Fail("PopulateIrd",
                StatusRecord("HY000", "No implementation row descriptor"));
  }
  // Descriptor records follow the column positions, whatever the order of
  // the result's schema list (SQLTables lists it by name).
  std::vector<ColumnSchema> by_position = result.schema;
  std::stable_sort(by_position.begin(), by_position.end(),
                   [](const ColumnSchema& a, const ColumnSchema& b) {
                     return a.col_index < b.col_index;
                   });
  auto fields = BuildTableSchemaFromRowSchema(by_position, columns);
  if (!fields.ok()) return Fail("BuildTableSchemaFromRowSchema", fields);
  // The columns are described in a copy; the statement's descriptor takes
  // the new records only together with the result.
  DescriptorHandle described(*ird);
  described.records.clear();
  described.header.count = 0;
  described.connection = statement_->connection;
  StatusRecord populated = StatementHandle::PopulateIrd(
      &described, *fields, tarnwell_v2_minimal_internal::TableReference{},
      true);
  if (!populated.IsEmpty()) return Fail("PopulateIrd", populated);
  // A page read ahead for an earlier query result must not follow this one.
  statement_->DropPagePrefetch();
  ird->records = std::move(described.records);
  ird->header.count = described.header.count;
  ird->connection = described.connection;
  statement_->result_set = std::move(result);
  statement_->page_token.clear();
  statement_->state = STMT_CURSOR_OPEN;
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
