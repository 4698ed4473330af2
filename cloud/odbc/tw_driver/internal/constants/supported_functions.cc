/*
 * Answers whether the driver offers an ODBC function, from two tables that map a function id to a
 * flag. The tables are built on first use and kept for the life of the process. Presence and flag
 * carry different facts: a key says that the id belongs to that table's group, the flag says
 * whether the function is supported. The two membership tests look only at keys, while the support
 * query reads the flag.
 */
#include "cloud/odbc/tw_driver/internal/constants/supported_functions.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// An entry with false is still needed: without it the id would no longer count as an ODBC 2
// function, although the support query would answer false either way.
const SupportedFunctionMap& SupportedODBC2Functions() {
  static const SupportedFunctionMap* const functions =
      new SupportedFunctionMap{
          {SQL_API_SQLALLOCCONNECT, false},
          {SQL_API_SQLALLOCENV, false},
          {SQL_API_SQLALLOCSTMT, false},
          {SQL_API_SQLERROR, false},
          {SQL_API_SQLFREECONNECT, false},
          {SQL_API_SQLFREEENV, false},
          {SQL_API_SQLFREESTMT, true},
          {SQL_API_SQLSETPARAM, false},
          {SQL_API_SQLTRANSACT, false},
          {SQL_API_SQLGETCONNECTOPTION, false},
          {SQL_API_SQLGETSTMTOPTION, false},
          {SQL_API_SQLSETCONNECTOPTION, false},
          {SQL_API_SQLSETSTMTOPTION, false},
          {SQL_API_SQLPARAMOPTIONS, false},
          {SQL_API_SQLSETSCROLLOPTIONS, false},
          {SQL_API_SQLBINDPARAMETER, true},
      };
  return *functions;
}

// Not every entry is true: SQL_API_SQLBULKOPERATIONS and SQL_API_SQLSETPOS are known ids that are
// reported as unsupported.
const SupportedFunctionMap& SupportedODBC3Functions() {
  static const SupportedFunctionMap* const functions =
      new SupportedFunctionMap{
          {SQL_API_SQLBINDCOL, true},
          {SQL_API_SQLCANCEL, true},
          {SQL_API_SQLCOLATTRIBUTE, true},
          {SQL_API_SQLCONNECT, true},
          {SQL_API_SQLDESCRIBECOL, true},
          {SQL_API_SQLDISCONNECT, true},
          {SQL_API_SQLEXECDIRECT, true},
          {SQL_API_SQLEXECUTE, true},
          {SQL_API_SQLFETCH, true},
          {SQL_API_SQLGETCURSORNAME, true},
          {SQL_API_SQLNUMRESULTCOLS, true},
          {SQL_API_SQLPREPARE, true},
          {SQL_API_SQLROWCOUNT, true},
          {SQL_API_SQLSETCURSORNAME, true},
          {SQL_API_SQLBULKOPERATIONS, false},
          {SQL_API_SQLCOLUMNS, true},
          {SQL_API_SQLDRIVERCONNECT, true},
          {SQL_API_SQLGETDATA, true},
          {SQL_API_SQLGETFUNCTIONS, true},
          {SQL_API_SQLGETINFO, true},
          {SQL_API_SQLGETTYPEINFO, true},
          {SQL_API_SQLPARAMDATA, true},
          {SQL_API_SQLPUTDATA, true},
          {SQL_API_SQLSPECIALCOLUMNS, true},
          {SQL_API_SQLSTATISTICS, true},
          {SQL_API_SQLTABLES, true},
          {SQL_API_SQLBROWSECONNECT, true},
          {SQL_API_SQLCOLUMNPRIVILEGES, true},
          {SQL_API_SQLDATASOURCES, true},
          {SQL_API_SQLDESCRIBEPARAM, true},
          {SQL_API_SQLFOREIGNKEYS, true},
          {SQL_API_SQLMORERESULTS, true},
          {SQL_API_SQLNATIVESQL, true},
          {SQL_API_SQLNUMPARAMS, true},
          {SQL_API_SQLPRIMARYKEYS, true},
          {SQL_API_SQLPROCEDURECOLUMNS, true},
          {SQL_API_SQLPROCEDURES, true},
          {SQL_API_SQLSETPOS, false},
          {SQL_API_SQLTABLEPRIVILEGES, true},
          {SQL_API_SQLDRIVERS, true},
          {SQL_API_SQLALLOCHANDLE, true},
          {SQL_API_SQLBINDPARAM, true},
          {SQL_API_SQLCLOSECURSOR, true},
          {SQL_API_SQLCOPYDESC, true},
          {SQL_API_SQLENDTRAN, true},
          {SQL_API_SQLFREEHANDLE, true},
          {SQL_API_SQLGETCONNECTATTR, true},
          {SQL_API_SQLGETDESCFIELD, true},
          {SQL_API_SQLGETDESCREC, true},
          {SQL_API_SQLGETDIAGFIELD, true},
          {SQL_API_SQLGETDIAGREC, true},
          {SQL_API_SQLGETENVATTR, true},
          {SQL_API_SQLGETSTMTATTR, true},
          {SQL_API_SQLSETCONNECTATTR, true},
          {SQL_API_SQLSETDESCFIELD, true},
          {SQL_API_SQLSETDESCREC, true},
          {SQL_API_SQLSETENVATTR, true},
          {SQL_API_SQLSETSTMTATTR, true},
          {SQL_API_SQLFETCHSCROLL, true},
      };
  return *functions;
}

// True for unsupported functions too: SQL_API_SQLALLOCENV is a key with the flag false, so it
// passes here while IsFunctionSupported refuses it.
bool IsODBC2FunctionId(SQLUSMALLINT function_id) {
  return SupportedODBC2Functions().count(function_id) != 0;
}

// Tests the key and not the flag, so SQL_API_SQLSETPOS gives true.
bool IsODBC3FunctionId(SQLUSMALLINT function_id) {
  return SupportedODBC3Functions().count(function_id) != 0;
}

// The first table that holds the id decides. SQL_API_SQLFREESTMT is not in the ODBC 3 table, is
// found in the ODBC 2 table and gives true; SQL_API_SQLSETPOS is found at once with false, and the
// second table is not consulted.
bool IsFunctionSupported(SQLUSMALLINT function_id) {
  for (const SupportedFunctionMap* functions :
       {&SupportedODBC3Functions(), &SupportedODBC2Functions()}) {
    auto it = functions->find(function_id);
    if (it != functions->end()) return it->second;
  }
  // An id in neither table counts as unsupported. That includes SQL_API_ODBC3_ALL_FUNCTIONS, which
  // asks for a whole set of functions and names no single one.
  return false;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
