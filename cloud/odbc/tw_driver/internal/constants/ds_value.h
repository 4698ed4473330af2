// The driver's cell model: a cell (`DSValue`) is an owned sequence of bytes
// whose form is fixed by its column's `DSType`, with a flag that says
// whether the cell is SQL NULL; a row (`DSRow`) holds one cell per column,
// by 0-based column position.
//
// Only the flag says NULL. A NULL cell still carries its one zero byte (so
// that its stored length is 1), but a text cell of one zero byte is a text,
// and an empty text is a cell of zero bytes.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_VALUE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// `size` bytes viewed as text (all of them, zero bytes included). No bytes
// give a view of "" rather than a null pointer, so converters may hand the
// view's data to memcpy whatever its length.
inline absl::string_view BytesAsText(const std::uint8_t* data,
                                     std::size_t size) {
  if (size == 0) return absl::string_view("", 0);
  return absl::string_view(reinterpret_cast<const char*>(data), size);
}

struct DSValue {
  std::vector<std::uint8_t> bytes;
  bool is_null = false;

  // The NULL cell: one zero byte and the flag set.
  static DSValue Null() {
    DSValue cell;
    cell.bytes.assign(1, 0);
    cell.is_null = true;
    return cell;
  }
  // A non-NULL cell holding exactly the bytes of `text`.
  static DSValue FromText(absl::string_view text) {
    DSValue cell;
    cell.bytes.assign(text.begin(), text.end());
    return cell;
  }
  // A non-NULL cell holding the object representation of `value` (the
  // fixed-size forms: integers, doubles, date and time structures).
  template <typename T>
  static DSValue FromObject(const T& value) {
    DSValue cell;
    cell.bytes.resize(sizeof(T));
    std::memcpy(cell.bytes.data(), &value, sizeof(T));
    return cell;
  }

  std::size_t size() const { return bytes.size(); }
  const std::uint8_t* data() const { return bytes.data(); }
  absl::string_view text() const { return BytesAsText(data(), size()); }
};

inline bool operator==(const DSValue& a, const DSValue& b) {
  return a.is_null == b.is_null && a.bytes == b.bytes;
}
inline bool operator!=(const DSValue& a, const DSValue& b) { return !(a == b); }

using DSRow = std::vector<DSValue>;

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_VALUE_H_
