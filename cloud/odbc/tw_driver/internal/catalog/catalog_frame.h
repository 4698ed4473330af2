// What every catalog worker shares: the cells of catalog rows, the reading
// and normalising of name arguments, and `CatalogFrame`, the steps each
// worker runs around its own fetching work (handle check, METADATA_ID,
// connection checks, the default catalog, and installing the finished
// result with its column description).
//
//   SQLRETURN code = SQL_SUCCESS;
//   auto frame = CatalogFrame::Begin(handle, "SQLTables", true, &code);
//   if (!frame) return code;
//   auto metadata_id = frame->MetadataId();
//   if (!metadata_id.ok()) return frame->Fail("GetAttribute", ...);
//   ...
//   return frame->Finish(std::move(result), TablesColumnList());
//
// A failing call leaves the statement's result, state, page token and
// implementation row descriptor as they were: the descriptor is filled in a
// copy and both are installed only once everything succeeded.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_FRAME_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_FRAME_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "re2/re2.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;
class StatementHandle;

// The pattern that accepts every name; the value of a null pattern argument.
inline constexpr absl::string_view kMatchAllPattern = "%";

// Cells of catalog rows. A NULL cell is one zero byte flagged NULL; a text
// cell holds the text's bytes (an empty text is an empty string, not NULL);
// an integer cell its 8 bytes.
inline DSValue NullCell() { return DSValue::Null(); }
inline DSValue TextCell(absl::string_view text) {
  return DSValue::FromText(text);
}
// NULL for an empty text.
inline DSValue TextOrNullCell(absl::string_view text) {
  return text.empty() ? NullCell() : TextCell(text);
}
inline DSValue IntegerCell(std::int64_t value) {
  return DSValue::FromObject(value);
}

// The text of a name argument: `if_null` for a null pointer, empty for
// length 0, up to the terminating zero byte for SQL_NTS (and any other
// negative length), else exactly `length` bytes.
std::string ReadNameArgument(const SQLCHAR* name, SQLSMALLINT length,
                             absl::string_view if_null = "");

// Whether a catalog argument stands for the current catalog: a null
// pointer, length 0, or an empty text at SQL_NTS (applications pass "" for
// "not given" as often as null).
bool TakesCurrentCatalog(const SQLCHAR* catalog, SQLSMALLINT length);

// Removes white space (space, tab, line feed, vertical tab, form feed,
// carriage return) at the end; `TrimWhitespace` at both ends.
void TrimTrailingWhitespace(std::string& text);
void TrimWhitespace(std::string& text);
// Removes every single and double quote character wherever it stands.
void RemoveQuotes(std::string& text);
// The normalisation of identifier arguments under SQL_ATTR_METADATA_ID:
// without quote characters, trailing white space goes and ASCII letters are
// upper-cased; with any quote character, white space goes at both ends and
// then every quote, letter case kept.
void NormalizeIdentifierArgument(std::string& text);

// Whether `text` holds "_", "%" or a backslash.
bool HasSearchPatternCharacters(absl::string_view text);

// Whether `name` passes a listing's name test: every name when METADATA_ID
// is 0 and the pattern is exactly "%", else a whole match of `matcher`.
bool NameMatches(const RE2& matcher, absl::string_view pattern,
                 SQLULEN metadata_id, absl::string_view name);

// The one refusal of the catalog functions that need a project when none
// is named ("HY000").
inline constexpr char kNoProjectMessage[] =
    "No project to read: give one as the catalog argument (CatalogName) or "
    "set Catalog for the connection (in the connection string or data "
    "source, or with SQL_ATTR_CURRENT_CATALOG)";

// The connection's current catalog, read whole through
// SQL_ATTR_CURRENT_CATALOG (empty when it has none).
std::string ReadCurrentCatalog(const ConnectionHandle& connection);

// The window limit of the parallel listings: the process-wide MaxThreads,
// or none when no trace options exist.
std::optional<std::int32_t> CatalogWindowLimit();

class CatalogFrame {
 public:
  // Logs "<log name>Internal:: Start" when `log_start` is set and validates
  // the handle. A failure is logged ("<log name>::ValidateStatementHandle::
  // ...") and its code stored in `invalid_code`; no diagnostic is touched.
  static std::optional<CatalogFrame> Begin(SQLHSTMT handle,
                                           std::string log_name,
                                           bool log_start,
                                           SQLRETURN* invalid_code);

  StatementHandle& statement() const { return *statement_; }
  // The statement's connection; may be null.
  ConnectionHandle* connection() const;
  const std::string& log_name() const { return log_name_; }

  // Logs "<log name>::<step>:: <message>" at ERROR (or "<log name>::
  // <message>" for an empty step) and ends the call with `record` through
  // `ToSqlReturn`.
  SQLRETURN Fail(absl::string_view step,
                 const odbc_internal::StatusRecord& record) const;
  template <typename T>
  SQLRETURN Fail(absl::string_view step,
                 const odbc_internal::StatusRecordOr<T>& outcome) const {
    return Fail(step, outcome.record_or_success().IsEmpty()
                          ? odbc_internal::StatusRecord("HY000", "No result")
                          : outcome.record_or_success());
  }

  // SQL_ATTR_METADATA_ID of the statement.
  odbc_internal::StatusRecordOr<SQLULEN> MetadataId() const;
  // "HY013" "Internal connection handle is null" without a connection.
  odbc_internal::StatusRecord RequireConnection() const;
  // "08S01" "Connection to the data source is broken" when not connected.
  odbc_internal::StatusRecord RequireConnected() const;
  // "HY000" `kNoProjectMessage` when the catalog argument stands for the
  // current catalog (`TakesCurrentCatalog`) and the connection has none;
  // empty when a project is named.
  odbc_internal::StatusRecord RequireProject(const SQLCHAR* catalog,
                                             SQLSMALLINT catalog_length) const;
  // The catalog argument: where `TakesCurrentCatalog` holds, the
  // connection's current catalog when it has one; otherwise the argument's text, or
  // `if_null` for a null pointer.
  std::string CatalogArgument(const SQLCHAR* catalog,
                              SQLSMALLINT catalog_length,
                              absl::string_view if_null = kMatchAllPattern) const;

  // Cuts the rows to SQL_ATTR_MAX_ROWS, describes the columns of `columns`
  // in the implementation row descriptor and installs the result: the
  // statement's result set, an empty page token, no page prefetch of an
  // earlier result, and state 6. SQL_SUCCESS;
  // a failing step ends the call with its record and changes nothing.
  SQLRETURN Finish(ResultSet result, const ColumnList& columns) const;

 private:
  CatalogFrame(StatementHandle* statement, std::string log_name)
      : statement_(statement), log_name_(std::move(log_name)) {}

  StatementHandle* statement_;
  std::string log_name_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_FRAME_H_
