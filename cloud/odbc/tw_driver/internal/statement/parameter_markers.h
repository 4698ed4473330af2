// Which kind of parameter markers a statement text uses.
//
// A small lexer walks the text and looks for markers only in the SQL
// itself: string literals ('...', "...", triple-quoted), quoted identifiers
// (`...`) and comments (-- and # to the end of the line, /* ... */) are
// skipped, so '10:30', 'a@b.com' or a "?" in a comment are no markers.
// "@@name" (a system variable) and "::" are no markers either. A "?" is a
// positional marker; "@" or ":" followed by a letter, digit or "_" a named
// one.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PARAMETER_MARKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PARAMETER_MARKERS_H_

#include <cstddef>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct ParameterMarkers {
  bool positional = false;
  bool named = false;
  // How many "?" the text holds.
  std::size_t positional_count = 0;
};

ParameterMarkers FindParameterMarkers(absl::string_view sql);

// "NAMED" when the text has a named marker, else "POSITIONAL" when it has a
// positional one, else empty.
std::string ParameterModeOf(absl::string_view sql);

// The first word of `text` in lower case: leading " \t\n\r" skipped, the
// word ending before " \t\n\r;" or at the end.
std::string GetFirstKeyword(absl::string_view text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PARAMETER_MARKERS_H_
