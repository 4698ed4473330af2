// A cell seen where it is stored: the bytes of its form (see ds_value.h)
// and the NULL flag, without owning them. The converters and the fetch path
// read cells through this view whether they live in a result's row table
// or in a `DSValue`, which converts to it implicitly.
//
// A view is valid while what it looks at is unchanged. Fixed-size forms in
// a row table have no alignment: read them with memcpy.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_CELL_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_CELL_H_

#include <cstddef>
#include <cstdint>

#include "absl/strings/string_view.h"
#include "absl/types/span.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct DSCell {
  absl::Span<const std::uint8_t> bytes;
  bool is_null = false;

  DSCell() = default;
  DSCell(absl::Span<const std::uint8_t> cell_bytes, bool null)
      : bytes(cell_bytes), is_null(null) {}
  DSCell(absl::string_view cell_bytes, bool null)
      : bytes(reinterpret_cast<const std::uint8_t*>(cell_bytes.data()),
              cell_bytes.size()),
        is_null(null) {}
  // NOLINTNEXTLINE(google-explicit-constructor): a value is a cell.
  DSCell(const DSValue& value) : bytes(value.bytes), is_null(value.is_null) {}

  std::size_t size() const { return bytes.size(); }
  const std::uint8_t* data() const { return bytes.data(); }
  absl::string_view text() const { return BytesAsText(data(), size()); }
  // An owned copy.
  DSValue ToValue() const {
    DSValue value;
    value.bytes.assign(bytes.begin(), bytes.end());
    value.is_null = is_null;
    return value;
  }
};

inline bool operator==(const DSCell& a, const DSCell& b) {
  return a.is_null == b.is_null && a.text() == b.text();
}
inline bool operator!=(const DSCell& a, const DSCell& b) { return !(a == b); }

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_CELL_H_
