/* odbc_fetch_bench: reads the bench table of a `tarnwell_fake --seed bench`
 * process through the unixODBC Driver Manager and the driver, the way a
 * bulk-reading application does: SQLBindCol on the ten columns, column-wise
 * arrays of 1,000 rows, SQLFetch until SQL_NO_DATA. Timed from SQLExecDirect
 * to SQL_NO_DATA; ends with one line:
 *
 *   rows=N rows_per_s=X peak_rss_kib=Y
 *
 *   odbc_fetch_bench [--data FILE.sqlite] [--fake PATH] [--driver PATH]
 *
 * The SQLite file keeps the seeded rows between runs (seeding a million
 * rows takes a while the first time). Peak RSS is this process's.
 */
#define _GNU_SOURCE
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "odbc_bench_util.h"
#include "odbc_fake_child.h"

int main(int argc, char** argv) {
  const char* data = NULL;
  const char* fake = TW_FAKE_PROGRAM;
  const char* driver = TW_DRIVER_LIBRARY;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data = argv[++i];
    } else if (strcmp(argv[i], "--fake") == 0 && i + 1 < argc) {
      fake = argv[++i];
    } else if (strcmp(argv[i], "--driver") == 0 && i + 1 < argc) {
      driver = argv[++i];
    } else {
      fprintf(stderr,
              "usage: odbc_fetch_bench [--data FILE.sqlite] [--fake PATH] "
              "[--driver PATH]\n");
      return 2;
    }
  }
  struct FakeChild child;
  if (StartFakeChild("odbc_fetch_bench", fake, "bench", data, &child) != 0) {
    return 1;
  }
  int status = 1;
  const char* https = child.https;
  const char* ca = child.ca;
  const char* key = child.key;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  if (ConnectBench("odbc_fetch_bench", env, driver, key, https, ca, &dbc) !=
      0) {
    goto free_env;
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  static struct Columns columns;
  SQLULEN fetched = 0;
  if (BindBenchColumns("odbc_fetch_bench", stmt, &columns, &fetched) != 0) {
    goto disconnect;
  }
  const double start = Seconds();
  if (!SQL_SUCCEEDED(SQLExecDirect(
          stmt, (SQLCHAR*)"SELECT * FROM `demo-project.bench.rows`",
          SQL_NTS))) {
    ReportFailure("odbc_fetch_bench", SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    goto disconnect;
  }
  const double executed = Seconds();
  long long rows = 0;
  long long checksum = 0;
  SQLRETURN rc;
  while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    rows += (long long)fetched;
    checksum += columns.id[fetched - 1];
  }
  const double elapsed = Seconds() - start;
  if (rc != SQL_NO_DATA) {
    ReportFailure("odbc_fetch_bench", SQL_HANDLE_STMT, stmt, "SQLFetch");
    goto disconnect;
  }
  printf("rows=%lld rows_per_s=%.0f peak_rss_kib=%ld\n", rows,
         elapsed > 0 ? (double)rows / elapsed : 0.0, PeakRssKib());
  /* Where the time went: SQLExecDirect (the service runs the query and
   * answers the first page) and the fetches after it. */
  fprintf(stderr, "execute_s=%.3f fetch_s=%.3f\n", executed - start,
          elapsed - (executed - start));
  status = checksum > 0 ? 0 : 1;
disconnect:
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
free_env:
  if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (StopFakeChild(&child) != 0) status = 1;
  return status;
}
