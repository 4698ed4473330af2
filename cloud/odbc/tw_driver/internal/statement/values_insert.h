// Recognising a plain INSERT of one VALUES tuple, and writing the same
// INSERT with that tuple repeated: the form in which parameter arrays are
// sent as one statement per batch of parameter sets.
//
// The form recognised is
//   INSERT INTO table [(column, ...)] VALUES (element, ...)
// where the table is a dotted path of bare or backtick-quoted names, and
// each element is a positional marker "?" or a literal: a number, a
// string or bytes literal, NULL, TRUE, FALSE, or a typed literal such as
// DATE '2024-01-01'. Blanks and comments (--, #, /* */) may stand between
// the words; after the tuple only one ";", blanks and comments. Raw
// strings, expressions, named markers, several tuples, INSERT ... SELECT
// and anything else after the tuple are not this form.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_VALUES_INSERT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_VALUES_INSERT_H_

#include <cstddef>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct ValuesInsert {
  // The text up to and including the VALUES keyword, as written.
  std::string head;
  // The tuple rebuilt from its elements: "(" elements joined by ", " ")",
  // each element as written.
  std::string tuple;
  // The "?" markers of the tuple.
  std::size_t markers = 0;
};

// The parts of `sql` when it is the form above with at least one marker.
std::optional<ValuesInsert> ParseValuesInsert(absl::string_view sql);

// `insert.head` followed by `tuples` copies of the tuple, separated by
// ", " (at least one copy).
std::string RepeatValuesTuple(const ValuesInsert& insert, std::size_t tuples);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_VALUES_INSERT_H_
