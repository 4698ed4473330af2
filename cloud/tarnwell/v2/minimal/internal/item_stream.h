// The stream every list operation of the REST client returns: a single-pass
// range of `StatusOr<T>` whose last element may be an error. Pages are read
// through the core's paged stream reader.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_ITEM_STREAM_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_ITEM_STREAM_H

#include "cloud/internal/paged_stream_reader.h"
#include "cloud/internal/stream_range.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

template <typename T>
using ItemStream = ::korvel::cloud::StreamRange<T>;

template <typename T, typename Request, typename Response>
using PagedStreamReader =
    ::korvel::cloud::internal::PagedStreamReader<T, Request, Response>;

// The stream of a connection that does not implement a list operation: one
// UNIMPLEMENTED "not implemented" element (no error details), then the end.
template <typename T>
ItemStream<T> UnimplementedItemStream() {
  return internal::MakeStreamRange<T>(
      [] { return Status(StatusCode::kUnimplemented, "not implemented"); });
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_ITEM_STREAM_H
