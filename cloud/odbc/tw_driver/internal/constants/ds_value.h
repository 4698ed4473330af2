// The driver's cell model: a cell (`DSValue`) is an owned sequence of bytes
// whose form is fixed by its column's `DSType`; a row (`DSRow`) holds one
// cell per column, by 0-based column position.
//
// SQL NULL is the one-byte cell {0} (`NullCell`); an empty text is a cell
// of zero bytes, which reads as an empty string, not as NULL.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_VALUE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_VALUE_H_

#include <cstdint>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using DSValue = std::vector<std::uint8_t>;
using DSRow = std::vector<DSValue>;

// The cell that stands for SQL NULL: exactly one zero byte. Row builders
// copy it into every cell whose value is NULL.
inline DSValue NullCell() { return DSValue(1, 0); }

inline bool IsNullCell(const DSValue& cell) {
  return cell.size() == 1 && cell[0] == 0;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DS_VALUE_H_
