// Rewriting of ODBC escape clauses in statement text.
//
// Applications write escape clauses in braces: date, time and timestamp
// literals ({d '...'}, {t '...'}, {ts '...'}), GUID literals, scalar
// functions ({fn ...}), outer joins ({oj ...}) and the LIKE escape character
// ({escape '\'}). The service's dialect has none of them, so every statement
// text passes through `ScanSqlToken` before it is prepared or executed.
//
// The scanner works on bytes and knows only ASCII. It leaves string
// literals, quoted identifiers and comments untouched, rewrites each
// outermost brace pair, and repeats while anything changed (at most 10
// passes), so nested clauses are rewritten from the outside in. Literals it
// re-emits are always single-quoted with every inner quote escaped, so a
// quote inside a clause's literal can never end the literal early.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SQL_TOKEN_SCANNER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SQL_TOKEN_SCANNER_H_

#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr char kReturnValueCallRefused[] =
    "Procedure return values are not supported: call the procedure with "
    "{call ...} instead of {?=call ...}";

// The statement text with its escape clauses rewritten. Never fails; a text
// without "{" comes back unchanged. Scalar functions ({fn ...}) take the
// service's form (scalar_functions.h); a procedure call {call p(...)}
// becomes "CALL p(...)". A function without a service form goes as
// written, its keyword dropped; other clauses not understood stay in
// braces. When the text cannot be sent at all, `*refusal` (when given) says
// why, else it is left empty: a call for a procedure's return value
// ({?=call ...}), or a function whose service form would reorder its
// parameter markers. `database` is the connection's project, which {fn
// DATABASE()} names.
std::string ScanSqlToken(absl::string_view sql, std::string* refusal = nullptr,
                         absl::string_view database = {});

// Whether a clause body is a procedure call for its return value
// ("?=call ...", any white space and letter case).
bool IsReturnValueCall(absl::string_view body);

// The replacement for one clause, given its body (the text between the
// braces). A clause that is not understood stays in braces with the white
// space just inside them removed.
std::string RewriteEscapeClause(absl::string_view body);

// Reads one quoted literal (single or double quotes) that must fill `text`
// apart from surrounding white space. A doubled delimiter stands for one
// delimiter; backslash escapes are kept as written. On success `*literal`
// holds the text between the quotes.
bool ExtractQuotedLiteral(absl::string_view text, std::string* literal);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SQL_TOKEN_SCANNER_H_
