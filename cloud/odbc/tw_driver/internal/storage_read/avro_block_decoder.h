// Decoding the Avro row blocks of the storage read service with avro-c.
//
// A session's Avro schema is parsed once; each block of `ReadRowsResponse`
// is read into the typed cells of the driver's row cache with the same
// types, values and NULLs as the JSON pages give. Scalars are written in
// their cell form straight from the Avro value (integers, doubles, date,
// time and timestamp structures, texts); BYTES and NUMERIC cells are the
// texts a page carries (base64, plain decimals). RANGE, records and arrays,
// and values outside the ranges the direct forms cover, are first written
// in the text form a JSON page carries for them ("[start, end)", the
// service's {"f":[{"v":...}]} and [{"v":...}] JSON) and then typed as a
// page's cell of that text is. A block that does not read against the
// schema, or a schema that does not fit the result's columns, is a clear
// error, never a crash.
//
// Rows whose columns are all scalars (each of its Avro type, or a union of
// null and it) are read with avro-c's consumer callbacks, which write each
// cell as its datum is read; other rows are read into one generic Avro
// value and written from it. A decoder holds those consumers and that
// value: it is used by one thread at a time.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_AVRO_BLOCK_DECODER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_AVRO_BLOCK_DECODER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/ds_row_table.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The most bytes one value of a block may claim (avro-c allocates what a
// length says before it reads): more is refused as malformed.
inline constexpr std::size_t kMaxAvroValueBytes = std::size_t{256} << 20;

class AvroBlockDecoder {
 public:
  // A decoder of rows of `fields` written with `avro_schema` (JSON text):
  // "HY000" when the schema does not parse or is not a record of one field
  // per column.
  static odbc_internal::StatusRecordOr<std::unique_ptr<AvroBlockDecoder>> Make(
      const std::string& avro_schema,
      std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> fields);
  ~AvroBlockDecoder();
  AvroBlockDecoder(const AvroBlockDecoder&) = delete;
  AvroBlockDecoder& operator=(const AvroBlockDecoder&) = delete;

  // The rows of `block` typed as a page's rows are (a fresh result set).
  // A block that ends early, holds bytes after its rows or a value that
  // does not read gives "HY000"; a value that does not type gives the
  // record the JSON path gives for its text. The rows are written into
  // `storage`, emptied first: a table of an earlier block keeps its memory,
  // which spares mapping and faulting in fresh pages for every block.
  odbc_internal::StatusRecordOr<ResultSet> Decode(absl::string_view block,
                                                  std::int64_t row_count,
                                                  DSRowTable storage = DSRowTable());

 private:
  struct Impl;
  explicit AvroBlockDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_AVRO_BLOCK_DECODER_H_
