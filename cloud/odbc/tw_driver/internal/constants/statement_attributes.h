// The statement attributes kept in a statement's own attribute map: the
// values every new statement starts with and the values an application may
// set.
//
// Values are held at the width of the ODBC attribute slot (SQLULEN), so a
// value passed through SQLSetStmtAttr is compared in full, never truncated.
// Both maps are built on first use and never destroyed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_STATEMENT_ATTRIBUTES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_STATEMENT_ATTRIBUTES_H_

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Attribute to the value a new statement starts with.
const std::map<SQLINTEGER, SQLULEN>& DefaultStatementAttributes();

// Attribute to the values it may be set to, in stored order; an empty list
// accepts any value. An attribute without an entry cannot be set through
// the map ("HY092"); SQL_ATTR_ROW_NUMBER has a default but no entry.
const std::map<SQLINTEGER, std::vector<SQLULEN>>&
AcceptedStatementAttributeValues();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_STATEMENT_ATTRIBUTES_H_
