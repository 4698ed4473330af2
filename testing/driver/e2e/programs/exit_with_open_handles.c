/* An application that leaves every handle open: it connects to the data
 * source "TarnwellFake", runs a query over many rows, fetches the number of
 * rows given as its argument and exits without freeing anything, as C hosts
 * and scripts killed by their runtime do. The driver may still be reading
 * ahead on its own threads while the process runs its exit handlers; the
 * process must end with status 0 all the same, and soon.
 *
 *   exit_with_open_handles ROWS [MODE [SETTINGS]]
 *
 * MODE "return" (the default) returns from main after the fetches; MODE
 * "thread" calls exit() from a second thread once ROWS rows were fetched,
 * while the main thread goes on fetching (and executing again at the end);
 * MODE "free-at-exit" returns from main and frees the handles from an exit
 * handler registered before the driver was loaded, as a host's static
 * destructors do.
 * SETTINGS is appended to the connection string (";" pieces).
 *
 * Before the driver is loaded, the program registers an exit handler of its
 * own. Exit handlers run in the reverse order of registration, so it runs
 * after those of every library the driver loads: it holds the process
 * there for EXIT_HOLD_MS milliseconds (default 300), so that a driver
 * thread still running on torn-down libraries crashes the process instead
 * of being cut short by its end. It prints on standard error how long the
 * exit handlers before it took, as "exit handlers took N ms".
 *
 * Exit status: 0 after the fetches, 2 when a call failed (the reason on
 * standard error), anything else when the exit itself went wrong. */
#include <pthread.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static struct timespec exit_began;
static long hold_ms = 300;

static long MillisecondsSince(const struct timespec* start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start->tv_sec) * 1000 +
         (now.tv_nsec - start->tv_nsec) / 1000000;
}

static void MarkExit(void) { clock_gettime(CLOCK_MONOTONIC, &exit_began); }

static void HoldAfterLibraries(void) {
  fprintf(stderr, "exit handlers took %ld ms\n",
          MillisecondsSince(&exit_began));
  struct timespec hold = {hold_ms / 1000, (hold_ms % 1000) * 1000000};
  while (nanosleep(&hold, &hold) != 0) {
  }
}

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

static SQLHENV env = SQL_NULL_HENV;
static SQLHDBC dbc = SQL_NULL_HDBC;
static SQLHSTMT statement = SQL_NULL_HSTMT;

static void FreeHandles(void) {
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  fprintf(stderr, "handles freed at exit\n");
}

static const char kQuery[] = "SELECT id, label FROM `demo-project.bench.rows`";

static pthread_mutex_t progress_mu = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t progress_cv = PTHREAD_COND_INITIALIZER;
static long fetched = 0;
static long rows_wanted = 1;

static int exit_began_flag = 0;

static int ExitBegan(void) {
  pthread_mutex_lock(&progress_mu);
  const int began = exit_began_flag;
  pthread_mutex_unlock(&progress_mu);
  return began;
}

static void* ExitOnceFetched(void* unused) {
  (void)unused;
  pthread_mutex_lock(&progress_mu);
  while (fetched < rows_wanted) pthread_cond_wait(&progress_cv, &progress_mu);
  exit_began_flag = 1;
  pthread_mutex_unlock(&progress_mu);
  MarkExit();
  exit(0);
  return NULL;
}

static void CountFetched(void) {
  pthread_mutex_lock(&progress_mu);
  ++fetched;
  if (fetched == rows_wanted) pthread_cond_signal(&progress_cv);
  pthread_mutex_unlock(&progress_mu);
}

int main(int argc, char** argv) {
  rows_wanted = argc > 1 ? atol(argv[1]) : 1;
  const int from_thread = argc > 2 && strcmp(argv[2], "thread") == 0;
  const char* settings = argc > 3 ? argv[3] : "";
  const char* hold = getenv("EXIT_HOLD_MS");
  if (hold != NULL) hold_ms = atol(hold);
  atexit(HoldAfterLibraries);
  if (argc > 2 && strcmp(argv[2], "free-at-exit") == 0) atexit(FreeHandles);

  char connection[1024];
  snprintf(connection, sizeof connection, "DSN=TarnwellFake;%s", settings);
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) {
    fprintf(stderr, "no environment\n");
    return 2;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connection,
                                      SQL_NTS, NULL, 0, NULL,
                                      SQL_DRIVER_NOPROMPT))) {
    return Fail("SQLDriverConnect", SQL_HANDLE_DBC, dbc);
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
  if (!SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)kQuery, SQL_NTS))) {
    return Fail("SQLExecDirect", SQL_HANDLE_STMT, statement);
  }
  if (from_thread) {
    pthread_t exiter;
    if (pthread_create(&exiter, NULL, ExitOnceFetched, NULL) != 0) {
      fprintf(stderr, "no thread\n");
      return 2;
    }
    /* Fetches until the other thread ends the process; a finished result
     * is executed again. A call the exit cut short may fail: that is no
     * fault of the run. */
    for (;;) {
      SQLRETURN rc = SQLFetch(statement);
      if (rc == SQL_NO_DATA) {
        SQLCloseCursor(statement);
        SQLExecDirect(statement, (SQLCHAR*)kQuery, SQL_NTS);
      } else if (SQL_SUCCEEDED(rc)) {
        CountFetched();
      } else if (!ExitBegan()) {
        return Fail("SQLFetch", SQL_HANDLE_STMT, statement);
      }
    }
  }
  for (long i = 0; i < rows_wanted; ++i) {
    if (!SQL_SUCCEEDED(SQLFetch(statement))) {
      return Fail("SQLFetch", SQL_HANDLE_STMT, statement);
    }
  }
  MarkExit();
  return 0;
}
