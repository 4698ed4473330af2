/* odbc_storage_bench: one fetch of the bench table through the unixODBC
 * Driver Manager against a running `tarnwell_fake --seed bench:N`, by pages
 * or through the storage read service, printed as one line of key=value
 * figures for bench/storage_side_by_side.py.
 *
 *   odbc_storage_bench --driver LIB --https URL --grpcs HOST:PORT --ca PEM
 *                      --key JSON [--streams N]
 *     --streams 0 (the default) reads by pages; N > 0 reads through the
 *     storage read service with MaxThreads=N. The table is bound
 *     column-wise in arrays of 1,000 rows:
 *     rows= execute_s= e2e_rows_per_s= cpu_us_per_row= peak_rss_kib=
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "odbc_bench_util.h"

static const char kProgram[] = "odbc_storage_bench";
static const char kBenchTable[] = "SELECT * FROM `demo-project.bench.rows`";

int main(int argc, char** argv) {
  const char* driver = NULL;
  const char* https = NULL;
  const char* grpcs = NULL;
  const char* ca = NULL;
  const char* key = NULL;
  int streams = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* value = argv[i + 1];
    if (strcmp(argv[i], "--driver") == 0) {
      driver = value;
    } else if (strcmp(argv[i], "--https") == 0) {
      https = value;
    } else if (strcmp(argv[i], "--grpcs") == 0) {
      grpcs = value;
    } else if (strcmp(argv[i], "--ca") == 0) {
      ca = value;
    } else if (strcmp(argv[i], "--key") == 0) {
      key = value;
    } else if (strcmp(argv[i], "--streams") == 0) {
      streams = atoi(value);
    }
  }
  if (!driver || !https || !grpcs || !ca || !key || streams < 0) {
    fprintf(stderr,
            "usage: odbc_storage_bench --driver LIB --https URL --grpcs "
            "HOST:PORT --ca PEM --key JSON [--streams N]\n");
    return 2;
  }
  char connection[4096];
  snprintf(connection, sizeof connection,
           "Driver=%s;OAuthMechanism=0;KeyFilePath=%s;"
           "PrivateEndpointLinkUris=TARNWELL=%s,READ_API=%s;TrustedCerts=%s;"
           "Catalog=demo-project;AllowHtapiForLargeResults=%d;MaxThreads=%d;",
           driver, key, https, grpcs, ca, streams > 0 ? 1 : 0,
           streams > 0 ? streams : 8);
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connection, SQL_NTS,
                                      NULL, 0, NULL, SQL_DRIVER_NOPROMPT))) {
    ReportFailure(kProgram, SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    return 1;
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  static struct Columns columns;
  SQLULEN fetched = 0;
  int status = 1;
  if (BindBenchColumns(kProgram, stmt, &columns, &fetched) != 0) goto done;
  const double cpu_start = CpuSeconds();
  const double start = Seconds();
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)kBenchTable, SQL_NTS))) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    goto done;
  }
  const double executed = Seconds();
  long long rows = 0;
  unsigned long long checksum = 0;
  SQLRETURN rc;
  while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    rows += (long long)fetched;
    checksum += RowsetChecksum(&columns, fetched);
  }
  const double end = Seconds();
  const double cpu = CpuSeconds() - cpu_start;
  if (rc != SQL_NO_DATA) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLFetch");
    goto done;
  }
  printf("rows=%lld checksum=%016llx execute_s=%.4f e2e_rows_per_s=%.0f "
         "cpu_us_per_row=%.3f peak_rss_kib=%ld\n",
         rows, checksum, executed - start, end > start ? (double)rows / (end - start) : 0.0,
         rows > 0 ? cpu * 1e6 / (double)rows : 0.0, PeakRssKib());
  status = rows > 0 ? 0 : 1;
done:
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return status;
}
