/* Peak memory of one large value through the driver alone (libodbc, no
 * language binding and so no copy of the value but the application's own).
 *
 *     odbc_big_values_bench CONNECTION_STRING param|row CHARACTERS
 *
 * `param` binds a string of CHARACTERS 'x' as an SQL_C_CHAR parameter of
 * `SELECT LENGTH(?)`; `row` fetches one cell of CHARACTERS characters whole
 * with SQLGetData into one buffer. Prints the peak RSS above what the
 * process held once connected (the application's buffer allocated and
 * touched before that point, so it is not counted), in MB. */
#include <stdlib.h>
#include <string.h>

#include "odbc_bench_util.h"

static const char* kProgram = "odbc_big_values_bench";

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s CONNECTION_STRING param|row CHARACTERS\n",
            kProgram);
    return 2;
  }
  const int param = strcmp(argv[2], "param") == 0;
  const long n = atol(argv[3]);
  if (n <= 0 || (!param && strcmp(argv[2], "row") != 0)) {
    fprintf(stderr, "%s: mode is param or row, CHARACTERS a count\n", kProgram);
    return 2;
  }
  char* buffer = malloc((size_t)n + 1);
  if (buffer == NULL) return 1;
  memset(buffer, param ? 'x' : 0, (size_t)n + 1);
  buffer[n] = 0;

  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS,
                                      NULL, 0, NULL, SQL_DRIVER_NOPROMPT))) {
    ReportFailure(kProgram, SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    return 1;
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT 1", SQL_NTS))) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SELECT 1");
    return 1;
  }
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
  }
  SQLFreeStmt(stmt, SQL_CLOSE);
  const long base = PeakRssKib();

  long got = -1;
  if (param) {
    SQLLEN length = n;
    SQLBIGINT count = 0;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                     (SQLULEN)n, 0, buffer, n + 1, &length);
    if (!SQL_SUCCEEDED(
            SQLExecDirect(stmt, (SQLCHAR*)"SELECT LENGTH(?) AS n", SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetch(stmt)) ||
        !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SBIGINT, &count, 0, NULL))) {
      ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "the parameter query");
      return 1;
    }
    got = (long)count;
  } else {
    char query[80];
    SQLLEN length = 0;
    snprintf(query, sizeof query, "SELECT printf('%%.*c', %ld, 'x') AS s", n);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)query, SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetch(stmt)) ||
        !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, n + 1,
                                  &length))) {
      ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "the row query");
      return 1;
    }
    got = (long)length;
  }
  const long peak = PeakRssKib();
  if (got != n) {
    fprintf(stderr, "%s: the value came back as %ld characters, not %ld\n",
            kProgram, got, n);
    return 1;
  }
  printf("%.0f\n", (double)(peak - base) / 1024.0);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  free(buffer);
  return 0;
}
