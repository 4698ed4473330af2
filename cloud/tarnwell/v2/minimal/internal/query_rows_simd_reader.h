// The fast reader of query result payloads: simdjson validates and indexes
// the whole text, the rows go from its index straight into the `RowTable`
// (string cells are copied once, already unescaped), and the other members
// become the same JSON document the nlohmann reader would build.
//
// It declines (no value) whenever its outcome could differ from the
// nlohmann reader's: a text simdjson refuses (not JSON, invalid UTF-8,
// numbers beyond 64 bits or the double range, a byte order mark, more than
// 4 GiB), nesting deeper than simdjson's cap (set below the reader's), or a
// top level that is not an object. Then the one-pass nlohmann reader
// decides.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_SIMD_READER_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_SIMD_READER_H

#include <cstddef>
#include <optional>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Bytes that must be readable after the text for simdjson to read it in
// place; with fewer it reads a copy.
std::size_t SimdReaderPadding();

// The payload of `text`, or nothing when the nlohmann reader must decide.
// `readable_after` bytes after the text may be read (their values do not
// matter). Rows beyond `limits` give a payload marked `rows_too_large`.
std::optional<QueryPayload> ReadQueryPayloadSimd(absl::string_view text,
                                                 std::size_t readable_after,
                                                 RowLimits const& limits);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_ROWS_SIMD_READER_H
