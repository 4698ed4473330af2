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

extern char** environ;

/* The text value of "key" in the fake's one-line JSON object. */
static int JsonField(const char* json, const char* key, char* out,
                     size_t size) {
  char pattern[64];
  snprintf(pattern, sizeof pattern, "\"%s\"", key);
  const char* at = strstr(json, pattern);
  if (at == NULL) return 0;
  at += strlen(pattern);
  while (*at == ' ' || *at == ':') ++at;
  if (*at != '"') return 0;
  ++at;
  size_t n = 0;
  while (*at != '\0' && *at != '"' && n + 1 < size) {
    if (*at == '\\' && at[1] != '\0') ++at;
    out[n++] = *at++;
  }
  out[n] = '\0';
  return *at == '"';
}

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
  char pki[] = "/tmp/odbc_fetch_bench.XXXXXX";
  if (mkdtemp(pki) == NULL) return 1;
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* fake_argv[8];
  int n = 0;
  fake_argv[n++] = (char*)fake;
  fake_argv[n++] = "--seed";
  fake_argv[n++] = "bench";
  fake_argv[n++] = "--pki-dir";
  fake_argv[n++] = pki;
  if (data != NULL) {
    fake_argv[n++] = "--data";
    fake_argv[n++] = (char*)data;
  }
  fake_argv[n] = NULL;
  pid_t pid = -1;
  if (posix_spawn(&pid, fake, &actions, NULL, fake_argv, environ) != 0) {
    fprintf(stderr, "odbc_fetch_bench: cannot start %s\n", fake);
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  char line[8192];
  size_t used = 0;
  char c;
  while (used + 1 < sizeof line && read(out[0], &c, 1) == 1 && c != '\n') {
    line[used++] = c;
  }
  line[used] = '\0';
  char https[256], ca[1024], key[1024];
  int status = 1;
  if (!JsonField(line, "https", https, sizeof https) ||
      !JsonField(line, "ca", ca, sizeof ca) ||
      !JsonField(line, "sa_key", key, sizeof key)) {
    fprintf(stderr, "odbc_fetch_bench: no endpoints from the fake: %s\n", line);
    goto stop;
  }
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
stop:
  close(in[1]);
  waitpid(pid, NULL, 0);
  char command[256];
  snprintf(command, sizeof command, "rm -rf '%s'", pki);
  if (system(command) != 0) status = 1;
  return status;
}
