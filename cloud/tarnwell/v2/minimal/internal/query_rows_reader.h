// The readers of query result payloads. Result pages are large (ten
// thousand rows and more), and building a JSON document of every cell
// before copying it into the rows costs more than the transfer itself, so
// the top-level "rows" array is read straight into a `RowTable` while the
// text is read; every other member becomes a JSON document as usual.
//
// Two readers give the same outcome: simdjson's (query_rows_simd_reader.h)
// for the texts it can read exactly so, and a one-pass reader over
// nlohmann's SAX events for every other text.
//
// The rows come out exactly as the document reader (`ReadRowsFromDocument`)
// would give them: a row that is not an object, or has no "f", is an empty
// row; a cell that is not an object, or has no "v", is an empty text; a
// null "v" a null cell; a "v" that is neither text nor null its compact JSON
// text; the last of duplicate members wins; an "f" that is neither null nor
// an array is the type error "type must be array, but is <type>", raised
// when the rows are taken. Nesting is capped as for every service document.
// A cell, or cells in all, larger than a table holds refuse the whole text.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_READER_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_READER_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// What the rows of a page may hold: a cell of at most `cell_bytes`, cells of
// at most `table_bytes` in all. More refuses the page.
struct RowLimits {
  std::size_t cell_bytes = RowTable::kMaxCellBytes;
  std::size_t table_bytes = RowTable::kMaxBytes;
};

struct QueryPayload {
  // Every member but a "rows" array read directly; discarded when the text
  // is not one JSON document, nests too deep or has rows too large.
  nlohmann::json document;
  bool rows_too_large = false;
  bool rows_read = false;
  RowTable rows;
  // The type of the first row's "f" that is neither null nor an array.
  std::optional<nlohmann::json::value_t> rows_error;
};

// `readable_after` bytes after the text may be read (spare capacity of the
// string holding it saves the fast reader a copy).
QueryPayload ReadQueryPayload(absl::string_view text,
                              std::size_t readable_after = 0,
                              RowLimits const& limits = {});

// The one-pass reader over nlohmann's SAX events alone.
QueryPayload ReadQueryPayloadSax(absl::string_view text,
                                 RowLimits const& limits = {});

// The job family's parse of a query answer: INTERNAL "Empty payload in HTTP
// response" for an empty payload, INTERNAL "Result page is too large to
// read: ..." for rows beyond `limits`, INTERNAL "Error parsing Json from
// response payload" when it is not one JSON object (all naming
// `parse_json`).
StatusOr<QueryPayload> ParseQueryPayload(std::string const& payload,
                                         RowLimits const& limits = {});

// The payload's rows: those read directly (throwing their type error), or
// else those of the document's "rows" member.
RowTable TakeRows(QueryPayload& payload);

// The rows of a document's "rows" member, read as `RowData` records (none
// when absent or null; another type than array throws the JSON library's
// type error).
RowTable ReadRowsFromDocument(nlohmann::json const& document);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_READER_H
