// How a reader of many result pages at once keeps the memory of their
// parsing bounded: when the answer of a jobs.getQueryResults call is
// parsed, and the row tables that pages read before leave for the pages
// after them.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_RESULTS_PARSE_GATE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_RESULTS_PARSE_GATE_H

#include <functional>

#include "cloud/tarnwell/v2/minimal/internal/row_table.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Runs the parse of an answer whose whole body has arrived: the gate calls
// `parse` once, when it lets it run (parsing takes several times the
// memory of the body, waiting takes none). Set it on a call's options.
struct ResultsParseGateOption {
  using Type = std::function<void(std::function<void()> const& parse)>;
};

// Gives the memory of a page's rows, read and no longer needed, to the
// next page read: the table is cleared and kept (a few, of bounded size).
void RecycleRowTable(RowTable table);
// A cleared table holding memory of pages before, or a new one.
RowTable TakeRecycledRowTable();

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_RESULTS_PARSE_GATE_H
