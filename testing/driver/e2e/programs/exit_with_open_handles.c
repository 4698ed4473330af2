/* An application that leaves every handle open: it connects to the data
 * source "TarnwellFake", runs a query over many rows, fetches the number of
 * rows given as its argument and returns from main without freeing anything,
 * as C hosts and scripts killed by their runtime do. The driver may still be
 * reading pages ahead on its own threads while the process runs its exit
 * handlers; the process must end with status 0 all the same.
 *
 *   exit_with_open_handles ROWS
 *
 * Exit status: 0 after the fetches, 2 when a call failed (the reason on
 * standard error), anything else when the exit itself went wrong. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>

static int Fail(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLCHAR message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                &length);
  fprintf(stderr, "%s failed: %s %s\n", what, state, message);
  return 2;
}

int main(int argc, char** argv) {
  const long rows = argc > 1 ? atol(argv[1]) : 1;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) {
    fprintf(stderr, "no environment\n");
    return 2;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL,
                                      (SQLCHAR*)"DSN=TarnwellFake", SQL_NTS,
                                      NULL, 0, NULL, SQL_DRIVER_NOPROMPT))) {
    return Fail("SQLDriverConnect", SQL_HANDLE_DBC, dbc);
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
  if (!SQL_SUCCEEDED(SQLExecDirect(
          statement,
          (SQLCHAR*)"SELECT id, label FROM `demo-project.bench.rows`",
          SQL_NTS))) {
    return Fail("SQLExecDirect", SQL_HANDLE_STMT, statement);
  }
  for (long i = 0; i < rows; ++i) {
    if (!SQL_SUCCEEDED(SQLFetch(statement))) {
      return Fail("SQLFetch", SQL_HANDLE_STMT, statement);
    }
  }
  return 0;
}
