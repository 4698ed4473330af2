// The one-pass reader of query result payloads. Result pages are large (ten
// thousand rows and more), and building a JSON document of every cell
// before copying it into the rows costs more than the transfer itself, so
// the top-level "rows" array is read straight into a `RowTable` while the
// parse runs; every other member becomes a JSON document as usual.
//
// The rows come out exactly as the document reader (`ReadRowsFromDocument`)
// would give them: a row that is not an object, or has no "f", is an empty
// row; a cell that is not an object, or has no "v", is an empty text; a
// null "v" a null cell; a "v" that is neither text nor null its compact JSON
// text; the last of duplicate members wins; an "f" that is neither null nor
// an array is the type error "type must be array, but is <type>", raised
// when the rows are taken. Nesting is capped as for every service document.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_READER_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_READER_H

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

struct QueryPayload {
  // Every member but a "rows" array read directly; discarded when the text
  // is not one JSON document or nests too deep.
  nlohmann::json document;
  bool rows_read = false;
  RowTable rows;
  // The type of the first row's "f" that is neither null nor an array.
  std::optional<nlohmann::json::value_t> rows_error;
};

QueryPayload ReadQueryPayload(absl::string_view text);

// The job family's parse of a query answer: INTERNAL "Empty payload in HTTP
// response" for an empty payload, INTERNAL "Error parsing Json from response
// payload" when it is not one JSON object (both naming `parse_json`).
StatusOr<QueryPayload> ParseQueryPayload(std::string const& payload);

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
