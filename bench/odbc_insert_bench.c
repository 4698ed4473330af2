/* odbc_insert_bench: one load of rows into `demo-project.shop.orders`
 * through the unixODBC Driver Manager against a running `tarnwell_fake`
 * (demo seed), printed as one line of key=value figures for
 * bench/insert_side_by_side.py.
 *
 *   odbc_insert_bench --driver LIB --https URL --ca PEM --key JSON
 *                     --rows N --form plain|array [--first-id ID]
 *     plain: SQLPrepare once, then one SQLExecute per row with its values
 *            bound (what pyodbc's plain executemany does);
 *     array: the N rows bound column-wise as parameter arrays
 *            (SQL_ATTR_PARAMSET_SIZE N) and one SQLExecute (what pyodbc's
 *            fast_executemany does).
 *     rows= seconds= rows_per_s= cpu_ms=
 *
 * Rows with ids from --first-id (default 1,000,000) on are deleted first
 * and counted after the load; neither is timed. The timed part is the
 * SQLPrepare and the executions.
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "odbc_bench_util.h"

/* Builds all N rows in memory, clears the target id range, loads the rows with one prepared
   INSERT, and prints the timing only if a COUNT over the same range finds exactly N. main checks
   the options and owns the environment handle, while Measure owns the connection and the row
   arrays and fixes the order of the steps. Load runs either form from the same arrays, and the
   forms differ only in where BindFrom points the parameters and how often the statement executes.
   Failures come back as a nonzero status, so a failed load prints no figures. */
static const char kProgram[] = "odbc_insert_bench";
/* The order of the placeholders must match parameter numbers 1 to 4 in BindFrom. */
static const char kInsert[] =
    "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
    "VALUES (?, ?, ?, ?)";

/* Bytes per amount, terminator included. The longest text AllocateRows writes is "9999.99", which
   takes 8. In the array form this is also the distance from one amount to the next. */
enum { kAmountText = 12 };

struct Settings {
  const char* driver;
  const char* https;
  const char* ca;
  const char* key;
  const char* form;
  long rows;
  long long first_id;
};

/* Parallel arrays in which element i of each belongs to row i. ODBC reads bound parameters when
   the statement executes, not when they are bound, so the arrays must stay allocated and in place
   until the last SQLExecute. */
struct Rows {
  SQLBIGINT* ids;
  SQLBIGINT* customers;
  char (*amounts)[kAmountText];
  SQLLEN* amount_lengths;
  SQL_DATE_STRUCT* days;
  /* Output, unlike the other arrays: one status per parameter set, so it needs as many elements as
     SQL_ATTR_PARAMSET_SIZE. */
  SQLUSMALLINT* statuses;
};

static int Connect(const struct Settings* settings, SQLHENV env,
                   SQLHDBC* dbc) {
  return ConnectBench(kProgram, env, settings->driver, settings->key,
                      settings->https, settings->ca, dbc);
}

/* Runs `sql` and returns its first column as a number (0 without rows);
 * -1 on failure. */
static long long RunScalar(SQLHDBC dbc, const char* sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  long long value = 0;
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
  /* An ODBC 3 DELETE that matches no row returns SQL_NO_DATA, which counts here as success with
     value 0. */
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, sql);
    value = -1;
  } else if (rc != SQL_NO_DATA && SQLFetch(stmt) == SQL_SUCCESS) {
    SQLBIGINT number = 0;
    SQLGetData(stmt, 1, SQL_C_SBIGINT, &number, 0, NULL);
    value = number;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return value;
}

/* Returns 1 when an allocation fails and leaves the others in place, so the caller must run
   FreeRows either way. */
static int AllocateRows(struct Rows* rows, long count, long long first_id) {
  const size_t n = (size_t)count;
  rows->ids = calloc(n, sizeof *rows->ids);
  rows->customers = calloc(n, sizeof *rows->customers);
  rows->amounts = calloc(n, sizeof *rows->amounts);
  rows->amount_lengths = calloc(n, sizeof *rows->amount_lengths);
  rows->days = calloc(n, sizeof *rows->days);
  rows->statuses = calloc(n, sizeof *rows->statuses);
  if (!rows->ids || !rows->customers || !rows->amounts ||
      !rows->amount_lengths || !rows->days || !rows->statuses) {
    return 1;
  }
  for (size_t i = 0; i < n; ++i) {
    rows->ids[i] = (SQLBIGINT)(first_id + (long long)i);
    rows->customers[i] = 1 + (SQLBIGINT)(i % 3);
    /* Row 12345 gets "2345.45": the whole part repeats every 10,000 rows, the cents every 100. */
    snprintf(rows->amounts[i], kAmountText, "%zu.%02zu", i % 10000, i % 100);
    /* Tells the driver to find the length of the text from its terminator. */
    rows->amount_lengths[i] = SQL_NTS;
    rows->days[i].year = 2024;
    rows->days[i].month = (SQLUSMALLINT)(1 + i % 12);
    /* Stopping at 28 keeps the date valid in every month. Row 27 becomes 2024-04-28 and row 28
       becomes 2024-05-01. */
    rows->days[i].day = (SQLUSMALLINT)(1 + i % 28);
  }
  return 0;
}

/* Also works after a partial AllocateRows, since free ignores null pointers, provided the struct
   started zeroed. */
static void FreeRows(struct Rows* rows) {
  free(rows->ids);
  free(rows->customers);
  free(rows->amounts);
  free(rows->amount_lengths);
  free(rows->days);
  free(rows->statuses);
}

/* Binds the four parameters to element `offset` of the arrays. */
static int BindFrom(SQLHSTMT stmt, struct Rows* rows, size_t offset) {
  SQLRETURN rc[4];
  rc[0] = SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                           SQL_BIGINT, 0, 0, &rows->ids[offset], 0, NULL);
  rc[1] = SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                           SQL_BIGINT, 0, 0, &rows->customers[offset], 0,
                           NULL);
  /* Sent as text for a NUMERIC with precision 10 and scale 2. This is the only parameter with a
     length array; the others are fixed-size and never null. */
  rc[2] = SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC,
                           10, 2, rows->amounts[offset], kAmountText,
                           &rows->amount_lengths[offset]);
  rc[3] = SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_TYPE_DATE,
                           SQL_TYPE_DATE, 10, 0, &rows->days[offset], 0, NULL);
  for (int i = 0; i < 4; ++i) {
    if (!SQL_SUCCEEDED(rc[i])) {
      ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLBindParameter");
      return 1;
    }
  }
  return 0;
}

static int Load(const struct Settings* settings, SQLHDBC dbc,
                struct Rows* rows) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  int status = 1;
  const int array = strcmp(settings->form, "array") == 0;
  if (!SQL_SUCCEEDED(SQLPrepare(stmt, (SQLCHAR*)kInsert, SQL_NTS))) {
    ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLPrepare");
    goto done;
  }
  if (array) {
    /* The attribute takes the count itself, cast to a pointer, not the address of one. Binding is
       column-wise by default, so binding element 0 is enough for the driver to step through each
       array. */
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE,
                   (SQLPOINTER)(SQLULEN)settings->rows, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, rows->statuses, 0);
    if (BindFrom(stmt, rows, 0) != 0) goto done;
    if (!SQL_SUCCEEDED(SQLExecute(stmt))) {
      ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLExecute");
      goto done;
    }
  } else {
    for (long i = 0; i < settings->rows; ++i) {
      /* Moves the parameters on to row i; the prepared statement is kept. */
      if (BindFrom(stmt, rows, (size_t)i) != 0) goto done;
      if (!SQL_SUCCEEDED(SQLExecute(stmt))) {
        ReportFailure(kProgram, SQL_HANDLE_STMT, stmt, "SQLExecute");
        goto done;
      }
    }
  }
  status = 0;
done:
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return status;
}

static int Measure(const struct Settings* settings, SQLHENV env) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (Connect(settings, env, &dbc) != 0) return 1;
  /* Zeroed before any jump to done, where FreeRows reads every pointer. */
  struct Rows rows = {0};
  int status = 1;
  char sql[256];
  snprintf(sql, sizeof sql,
           "DELETE FROM `shop.orders` WHERE order_id >= %lld",
           settings->first_id);
  if (AllocateRows(&rows, settings->rows, settings->first_id) != 0) {
    fprintf(stderr, "%s: out of memory\n", kProgram);
    goto done;
  }
  /* Removes rows left by an earlier run, which would otherwise inflate the count after the load. */
  if (RunScalar(dbc, sql) < 0) goto done;
  const double cpu_start = CpuSeconds();
  const double start = Seconds();
  if (Load(settings, dbc, &rows) != 0) goto done;
  const double seconds = Seconds() - start;
  const double cpu = CpuSeconds() - cpu_start;
  snprintf(sql, sizeof sql,
           "SELECT COUNT(*) FROM `shop.orders` WHERE order_id >= %lld",
           settings->first_id);
  const long long stored = RunScalar(dbc, sql);
  /* Also catches the -1 of a failed count, since main requires at least one row. */
  if (stored != settings->rows) {
    fprintf(stderr, "%s: %lld rows stored of %ld\n", kProgram, stored,
            settings->rows);
    goto done;
  }
  printf("rows=%ld seconds=%.4f rows_per_s=%.1f cpu_ms=%.1f\n", settings->rows,
         seconds, seconds > 0 ? (double)settings->rows / seconds : 0.0,
         cpu * 1e3);
  status = 0;
done:
  FreeRows(&rows);
  /* A connection handle can be freed only once it is disconnected. */
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  return status;
}

int main(int argc, char** argv) {
  struct Settings settings = {NULL, NULL, NULL, NULL, "array", 1000, 1000000};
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
    } else if (strcmp(argv[i], "--form") == 0) {
      settings.form = value;
    } else if (strcmp(argv[i], "--rows") == 0) {
      settings.rows = atol(value);
    } else if (strcmp(argv[i], "--first-id") == 0) {
      settings.first_id = atoll(value);
    }
  }
  /* argc includes the program name, so an even value means an option came without its value. Text
     that is not a number turns into 0 rows in atol and is rejected here too. */
  if (argc % 2 == 0 || settings.driver == NULL || settings.https == NULL ||
      settings.ca == NULL || settings.key == NULL || settings.rows < 1 ||
      (strcmp(settings.form, "plain") != 0 &&
       strcmp(settings.form, "array") != 0)) {
    fprintf(stderr,
            "usage: odbc_insert_bench --driver LIB --https URL --ca PEM "
            "--key JSON [--rows N] [--form plain|array] [--first-id ID]\n");
    return 2;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  /* The Driver Manager needs the ODBC version before it will allocate a connection on this
     environment. */
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  const int status = Measure(&settings, env);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return status;
}
