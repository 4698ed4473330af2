/* odbc_figures_bench: one measurement of the driver through the unixODBC
 * Driver Manager against a running `tarnwell_fake --seed bench,demo`,
 * printed as one line of key=value figures for bench/side_by_side.py.
 *
 *   odbc_figures_bench --driver LIB --https URL --ca PEM --key JSON
 *                      --mode fetch [--limit N]
 *     the bench table bound column-wise in arrays of 1,000 rows:
 *     rows= checksum= execute_s= first_fetch_s= fetch_rows_per_s=
 *     e2e_rows_per_s= cpu_us_per_row= peak_rss_kib= page_faults=
 *     (checksum: of every cell fetched, order-independent; the same rows
 *     give the same checksum whatever library fetched them)
 *   ... --mode connect [--count N]
 *     N connects and disconnects on fresh connection handles:
 *     connect_ms=a,b,c,... connect_cpu_ms=a,b,c,...
 *   ... --mode first_row [--count N]
 *     N executions of a one-row SELECT, each followed by its fetch:
 *     execute_ms=a,b,c,... (the SQLExecDirect) and
 *     statement_cpu_ms=a,b,c,... (the client CPU of the execution and
 *     its fetch)
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "odbc_bench_util.h"

static const char kProgram[] = "odbc_figures_bench";
/* Ends without a clause of its own, so the measurements can append LIMIT to it. */
static const char kBenchTable[] = "SELECT * FROM `demo-project.bench.rows`";

/* The strings are borrowed from argv or literals and never freed. A limit of zero or less means
   the whole table and matters only to the fetch mode; count matters only to the connect and
   first_row modes. */
struct Settings {
  const char* driver;
  const char* https;
  const char* ca;
  const char* key;
  const char* mode;
  long limit;
  int count;
};

static int Connect(const struct Settings* settings, SQLHENV env,
                   SQLHDBC* dbc) {
  return ConnectBench(kProgram, env, settings->driver, settings->key,
                      settings->https, settings->ca, dbc);
}

/* The order matters: ODBC refuses to free a connection handle that is still connected. */
static void Disconnect(SQLHDBC dbc) {
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

/* Each round allocates, connects, disconnects and frees its own handle, so the wall figure covers
   the teardown as well as the connect. Wall times are printed as they are taken, while CPU times
   collect in a buffer, because both lists share one output line. */
static int MeasureConnects(const struct Settings* settings, SQLHENV env) {
  char cpu_text[64 * 1024] = "";
  size_t used = 0;
  printf("connect_ms=");
  for (int i = 0; i < settings->count; ++i) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    const double cpu_start = CpuSeconds();
    const double start = Seconds();
    if (Connect(settings, env, &dbc) != 0) return 1;
    Disconnect(dbc);
    printf("%s%.3f", i == 0 ? "" : ",", (Seconds() - start) * 1e3);
    /* Appends only while more than 32 bytes are left, room for a comma, a figure and the
       terminator. With entries such as ",12.345" (7 bytes) that is over 9,000 rounds; after that
       the CPU list stops growing while the wall list goes on. */
    if (used < sizeof cpu_text - 32) {
      used += (size_t)snprintf(cpu_text + used, sizeof cpu_text - used, "%s%.3f",
                               i == 0 ? "" : ",",
                               (CpuSeconds() - cpu_start) * 1e3);
    }
  }
  printf(" connect_cpu_ms=%s\n", cpu_text);
  return 0;
}

/* All rounds share one connection, made before any clock is read, so connecting is in none of the
   figures. Each round uses a new statement handle, and the first failure ends the loop. */
static int MeasureFirstRows(const struct Settings* settings, SQLHENV env) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (Connect(settings, env, &dbc) != 0) return 1;
  char query[256];
  snprintf(query, sizeof query, "%s LIMIT 1", kBenchTable);
  int status = 0;
  char cpu_text[64 * 1024] = "";
  size_t used = 0;
  printf("execute_ms=");
  for (int i = 0; i < settings->count && status == 0; ++i) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const double cpu_start = CpuSeconds();
    const double start = Seconds();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)query, SQL_NTS))) {
      ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLExecDirect");
      status = 1;
    } else {
      /* Read before the fetch, so the wall figure is the execution alone; the CPU figure below is
         taken after the fetch and includes it. */
      const double executed = Seconds();
      if (!SQL_SUCCEEDED(SQLFetch(stmt))) {
        ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLFetch");
        status = 1;
      }
      printf("%s%.3f", i == 0 ? "" : ",", (executed - start) * 1e3);
      if (used < sizeof cpu_text - 32) {
        used += (size_t)snprintf(cpu_text + used, sizeof cpu_text - used,
                                 "%s%.3f", i == 0 ? "" : ",",
                                 (CpuSeconds() - cpu_start) * 1e3);
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  printf(" statement_cpu_ms=%s\n", cpu_text);
  Disconnect(dbc);
  return status;
}

static int MeasureFetch(const struct Settings* settings, SQLHENV env) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (Connect(settings, env, &dbc) != 0) return 1;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  /* Static because the arrays take over 200 KB, which would otherwise sit on the stack. */
  static struct Columns columns;
  /* The driver writes each rowset's row count here through the pointer bound below, so it must
     stay in scope until the last fetch. */
  SQLULEN fetched = 0;
  int status = 1;
  char query[256];
  if (settings->limit > 0) {
    snprintf(query, sizeof query, "%s LIMIT %ld", kBenchTable,
             settings->limit);
  } else {
    snprintf(query, sizeof query, "%s", kBenchTable);
  }
  /* Binding comes before the clocks start and so is not timed. */
  if (BindBenchColumns(kProgram, stmt, &columns, &fetched) != 0) goto done;
  const double cpu_start = CpuSeconds();
  const double start = Seconds();
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)query, SQL_NTS))) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    goto done;
  }
  const double executed = Seconds();
  double first_fetch = 0;
  long long rows = 0;
  unsigned long long checksum = 0;
  SQLRETURN rc;
  while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    /* Only the first rowset sees rows at zero; the time runs from the end of the execution. */
    if (rows == 0) first_fetch = Seconds() - executed;
    rows += (long long)fetched;
    /* Only the fetched rows are hashed, since a short rowset leaves older cells behind it: 2,500
       rows arrive as 1,000, 1,000 and 500, and the last 500 array rows are then stale. The hashing
       falls within the timed span, in both wall and CPU time. */
    checksum += RowsetChecksum(&columns, fetched);
  }
  const double end = Seconds();
  const double cpu = CpuSeconds() - cpu_start;
  if (rc != SQL_NO_DATA) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLFetch");
    goto done;
  }
  /* With 1,000,000 rows, 0.5 s to execute and 2 s to fetch, the fetch rate is 500,000 and the
     end-to-end rate 400,000 rows/s. Peak RSS and page faults cover the whole process, connecting
     included. */
  printf(
      "rows=%lld checksum=%016llx execute_s=%.4f first_fetch_s=%.4f "
      "fetch_rows_per_s=%.0f e2e_rows_per_s=%.0f cpu_us_per_row=%.3f "
      "peak_rss_kib=%ld page_faults=%ld\n",
      rows, checksum, executed - start, first_fetch,
      end > executed ? (double)rows / (end - executed) : 0.0,
      end > start ? (double)rows / (end - start) : 0.0,
      rows > 0 ? cpu * 1e6 / (double)rows : 0.0, PeakRssKib(), PageFaults());
  /* An empty result counts as a failure, though its line is still printed. */
  status = rows > 0 ? 0 : 1;
done:
  /* The statement goes first, because disconnecting drops the connection's statements and would
     leave this handle invalid. */
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  Disconnect(dbc);
  return status;
}

int main(int argc, char** argv) {
  /* Positional, so it must follow the field order of the struct: fetch mode, no limit, one round
     by default. */
  struct Settings settings = {NULL, NULL, NULL, NULL, "fetch", 0, 1};
  /* Takes arguments in pairs; an unknown option is skipped together with its value. */
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* value = argv[i + 1];
    if (strcmp(argv[i], "--driver") == 0) {
      settings.driver = value;
    } else if (strcmp(argv[i], "--https") == 0) {
      settings.https = value;
    } else if (strcmp(argv[i], "--ca") == 0) {
      settings.ca = value;
    } else if (strcmp(argv[i], "--key") == 0) {
      settings.key = value;
    } else if (strcmp(argv[i], "--mode") == 0) {
      settings.mode = value;
    } else if (strcmp(argv[i], "--limit") == 0) {
      settings.limit = atol(value);
    } else if (strcmp(argv[i], "--count") == 0) {
      settings.count = atoi(value);
    }
  }
  /* Complete pairs plus the program name make argc odd, so an even argc means an option lacks its
     value. A count that is not a number parses as 0 and is rejected here, whatever the mode. */
  if (argc % 2 == 0 || settings.driver == NULL || settings.https == NULL ||
      settings.ca == NULL || settings.key == NULL || settings.count < 1) {
    fprintf(stderr,
            "usage: odbc_figures_bench --driver LIB --https URL --ca PEM "
            "--key JSON [--mode fetch|connect|first_row] [--limit N] "
            "[--count N]\n");
    return 2;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  /* The version must be set before a connection handle can be allocated from this environment. */
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  /* Stays 2, the usage error's exit code, when the mode is unknown; a measurement returns 0 or 1. */
  int status = 2;
  if (strcmp(settings.mode, "fetch") == 0) {
    status = MeasureFetch(&settings, env);
  } else if (strcmp(settings.mode, "connect") == 0) {
    status = MeasureConnects(&settings, env);
  } else if (strcmp(settings.mode, "first_row") == 0) {
    status = MeasureFirstRows(&settings, env);
  } else {
    fprintf(stderr, "%s: unknown mode %s\n", kProgram, settings.mode);
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return status;
}
