/* odbc_soak_bench: a long run of many application threads through the
 * unixODBC Driver Manager and the driver against a `tarnwell_fake --seed
 * bench:ROWS` child process, printing this process's memory as it goes, to
 * see whether anything is kept that should not be.
 *
 * Each thread, until the time is up, connects, runs two statements on the
 * connection and frees it. The statements take turns at what an application
 * does with a result: read it whole; read a few rowsets and close the
 * cursor; read a few rowsets, SQLCancel and close; read one rowset and free
 * the statement mid-result; read it whole while another thread calls
 * SQLCancel on it. Half the connections run SQLExecDirect, half SQLPrepare
 * and SQLExecute. Pages are small (RowsFetchedPerBlock) so that every result
 * is paged and read ahead.
 *
 * Every --interval seconds, one line:
 *
 *   t_s= rss_mib= threads= connects= statements= rows= cancelled= errors=
 *   heap_in_use_mib= heap_free_mib= mmapped_mib= arenas=
 *
 * (heap_* and arenas from glibc's malloc statistics: memory in live blocks,
 * memory free inside the arenas, large blocks in their own mappings, and
 * the number of arenas), and at the end one line comparing the RSS after
 * the first minute with the rest:
 *
 *   rss_after_1min_mib= rss_min_mib= rss_max_mib= spread_pct=
 *   slope_mib_per_min=
 *
 * (the range of the samples from the first minute on, relative to the one
 * at the first minute, and the least-squares growth over them).
 *
 *   odbc_soak_bench [--threads N] [--seconds S] [--interval S] [--rows N]
 *                   [--page-rows N] [--fake PATH] [--driver PATH]
 *
 * Defaults: 16 threads, 660 s (one minute to settle and ten to watch),
 * 30 s, 20,000 rows, 1,000 rows a page. Exits 1 when no statement ran or a
 * failure other than a cancel was seen.
 */
#define _GNU_SOURCE
#include <malloc.h>
#include <pthread.h>
#include <sql.h>
#include <sqlext.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "odbc_bench_util.h"
#include "odbc_fake_child.h"

static const char kProgram[] = "odbc_soak_bench";
static const char kBenchTable[] = "SELECT * FROM `demo-project.bench.rows`";
enum { kPartRowsets = 3, kMaxThreads = 256, kMaxSamples = 4096 };

/* What a statement does with its result, in turn. */
enum Use {
  kWhole,
  kPartThenClose,
  kPartThenCancel,
  kFreeMidResult,
  kCancelledByOther,
  kUses
};

static char g_connection[4096];
static atomic_int g_stop;
static atomic_llong g_connects, g_statements, g_rows, g_cancelled, g_errors;

/* The statement of one worker that the canceller may cancel: published
 * under the mutex, which also holds off SQLFreeHandle while SQLCancel runs. */
struct Slot {
  pthread_mutex_t mutex;
  SQLHSTMT stmt;
};
static struct Slot g_slots[kMaxThreads];

static void Publish(struct Slot* slot, SQLHSTMT stmt) {
  pthread_mutex_lock(&slot->mutex);
  slot->stmt = stmt;
  pthread_mutex_unlock(&slot->mutex);
}

/* A failure: a cancel (HY008) is counted as one, anything else as an
 * error, the first few printed. A statement another thread cancels may
 * also fail otherwise, as any application sees it: the cancel can land
 * between two calls (the cursor is closed: 24000, or the Driver Manager's
 * HY010), and the Driver Manager clears the statement's diagnostics when
 * SQLCancel enters, so a call it ended may have no record left. */
static void Failed(SQLSMALLINT type, SQLHANDLE handle, const char* what,
                   int cancelled_by_other) {
  SQLCHAR state[6] = "";
  SQLCHAR message[1024] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                &length);
  const char* const text = (const char*)state;
  if (strcmp(text, "HY008") == 0 ||
      (cancelled_by_other &&
       (strcmp(text, "24000") == 0 || strcmp(text, "HY010") == 0 ||
        strcmp(text, "00000") == 0 || text[0] == '\0'))) {
    atomic_fetch_add(&g_cancelled, 1);
    return;
  }
  if (atomic_fetch_add(&g_errors, 1) < 5) {
    fprintf(stderr, "%s: %s failed: %s %s\n", kProgram, what, state, message);
  }
}

/* Fetches up to `rowsets` rowsets (-1: all); SQL_NO_DATA, an error, or
 * SQL_SUCCESS when it stopped early. */
static SQLRETURN FetchRowsets(SQLHSTMT stmt, const SQLULEN* fetched,
                              int rowsets) {
  SQLRETURN rc = SQL_SUCCESS;
  for (int i = 0; rowsets < 0 || i < rowsets; ++i) {
    rc = SQLFetch(stmt);
    if (!SQL_SUCCEEDED(rc)) return rc;
    atomic_fetch_add(&g_rows, (long long)*fetched);
  }
  return SQL_SUCCESS;
}

static void RunStatement(SQLHDBC dbc, struct Slot* slot, struct Columns* columns,
                         int prepared, enum Use use) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
    Failed(SQL_HANDLE_DBC, dbc, "SQLAllocHandle", 0);
    return;
  }
  SQLULEN fetched = 0;
  if (BindBenchColumns(kProgram, stmt, columns, &fetched) != 0) {
    atomic_fetch_add(&g_errors, 1);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return;
  }
  if (use == kCancelledByOther) Publish(slot, stmt);
  SQLRETURN rc;
  if (prepared) {
    rc = SQLPrepare(stmt, (SQLCHAR*)kBenchTable, SQL_NTS);
    if (SQL_SUCCEEDED(rc)) rc = SQLExecute(stmt);
  } else {
    rc = SQLExecDirect(stmt, (SQLCHAR*)kBenchTable, SQL_NTS);
  }
  atomic_fetch_add(&g_statements, 1);
  if (!SQL_SUCCEEDED(rc)) {
    Failed(SQL_HANDLE_STMT, stmt, prepared ? "SQLExecute" : "SQLExecDirect",
           use == kCancelledByOther);
  } else {
    switch (use) {
      case kWhole:
      case kCancelledByOther:
        rc = FetchRowsets(stmt, &fetched, -1);
        break;
      case kPartThenClose:
        rc = FetchRowsets(stmt, &fetched, kPartRowsets);
        if (SQL_SUCCEEDED(rc)) rc = SQLCloseCursor(stmt);
        break;
      case kPartThenCancel:
        rc = FetchRowsets(stmt, &fetched, kPartRowsets);
        if (SQL_SUCCEEDED(rc)) rc = SQLCancel(stmt);
        if (SQL_SUCCEEDED(rc)) rc = SQLFreeStmt(stmt, SQL_CLOSE);
        break;
      case kFreeMidResult:
        rc = FetchRowsets(stmt, &fetched, 1);
        break;
      case kUses:
        break;
    }
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
      Failed(SQL_HANDLE_STMT, stmt, "SQLFetch", use == kCancelledByOther);
    }
  }
  if (use == kCancelledByOther) Publish(slot, SQL_NULL_HSTMT);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

struct Worker {
  pthread_t thread;
  int index;
  SQLHENV env;
};

static void* Work(void* argument) {
  struct Worker* worker = (struct Worker*)argument;
  struct Slot* slot = &g_slots[worker->index];
  struct Columns* columns = malloc(sizeof *columns);
  if (columns == NULL) return NULL;
  unsigned turn = (unsigned)worker->index;
  while (!atomic_load(&g_stop)) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, worker->env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL, (SQLCHAR*)g_connection,
                                        SQL_NTS, NULL, 0, NULL,
                                        SQL_DRIVER_NOPROMPT))) {
      Failed(SQL_HANDLE_DBC, dbc, "SQLDriverConnect", 0);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      continue;
    }
    atomic_fetch_add(&g_connects, 1);
    const int prepared = (int)(turn & 1u);
    for (int i = 0; i < 2 && !atomic_load(&g_stop); ++i) {
      RunStatement(dbc, slot, columns, prepared, (enum Use)(turn % kUses));
      ++turn;
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  free(columns);
  return NULL;
}

/* Cancels the published statements every 20 ms until the end. */
static void* Cancel(void* argument) {
  const int threads = *(const int*)argument;
  const struct timespec pause = {0, 20 * 1000 * 1000};
  while (!atomic_load(&g_stop)) {
    nanosleep(&pause, NULL);
    for (int i = 0; i < threads; ++i) {
      pthread_mutex_lock(&g_slots[i].mutex);
      if (g_slots[i].stmt != SQL_NULL_HSTMT) SQLCancel(g_slots[i].stmt);
      pthread_mutex_unlock(&g_slots[i].mutex);
    }
  }
  return NULL;
}

/* A "Name:   value kB" field of /proc/self/status; -1 when absent. */
static long StatusField(const char* name) {
  FILE* file = fopen("/proc/self/status", "r");
  if (file == NULL) return -1;
  char line[256];
  long value = -1;
  const size_t length = strlen(name);
  while (fgets(line, sizeof line, file) != NULL) {
    if (strncmp(line, name, length) == 0 && line[length] == ':') {
      value = atol(line + length + 1);
      break;
    }
  }
  fclose(file);
  return value;
}

/* The number of arenas malloc_info reports. */
static int ArenaCount(void) {
  char* text = NULL;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  if (stream == NULL) return -1;
  malloc_info(0, stream);
  fclose(stream);
  int count = 0;
  for (const char* at = text; (at = strstr(at, "<heap nr=")) != NULL; ++at) {
    ++count;
  }
  free(text);
  return count;
}

static double Mib(double bytes) { return bytes / (1024.0 * 1024.0); }

static long Sample(double elapsed) {
  const long rss_kib = StatusField("VmRSS");
  const struct mallinfo2 heap = mallinfo2();
  printf("t_s=%.0f rss_mib=%.1f threads=%ld connects=%lld statements=%lld "
         "rows=%lld cancelled=%lld errors=%lld heap_in_use_mib=%.1f "
         "heap_free_mib=%.1f mmapped_mib=%.1f arenas=%d\n",
         elapsed, rss_kib / 1024.0, StatusField("Threads"),
         atomic_load(&g_connects), atomic_load(&g_statements),
         atomic_load(&g_rows), atomic_load(&g_cancelled),
         atomic_load(&g_errors), Mib((double)heap.uordblks),
         Mib((double)heap.fordblks), Mib((double)heap.hblkhd), ArenaCount());
  fflush(stdout);
  return rss_kib;
}

static int Usage(void) {
  fprintf(stderr,
          "usage: %s [--threads N] [--seconds S] [--interval S] [--rows N] "
          "[--page-rows N] [--fake PATH] [--driver PATH]\n",
          kProgram);
  return 2;
}

int main(int argc, char** argv) {
  int threads = 16;
  int seconds = 660;
  int interval = 30;
  long rows = 20000;
  long page_rows = 1000;
  const char* fake = TW_FAKE_PROGRAM;
  const char* driver = TW_DRIVER_LIBRARY;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    const char* value = argv[i + 1];
    if (strcmp(argv[i], "--threads") == 0) {
      threads = atoi(value);
    } else if (strcmp(argv[i], "--seconds") == 0) {
      seconds = atoi(value);
    } else if (strcmp(argv[i], "--interval") == 0) {
      interval = atoi(value);
    } else if (strcmp(argv[i], "--rows") == 0) {
      rows = atol(value);
    } else if (strcmp(argv[i], "--page-rows") == 0) {
      page_rows = atol(value);
    } else if (strcmp(argv[i], "--fake") == 0) {
      fake = value;
    } else if (strcmp(argv[i], "--driver") == 0) {
      driver = value;
    } else {
      return Usage();
    }
  }
  if (threads < 1 || threads > kMaxThreads || seconds < 1 || interval < 1 ||
      rows < 1 || page_rows < 1) {
    return Usage();
  }
  char seed[64];
  snprintf(seed, sizeof seed, "bench:%ld", rows);
  struct FakeChild child;
  if (StartFakeChild(kProgram, fake, seed, NULL, &child) != 0) return 1;
  snprintf(g_connection, sizeof g_connection,
           "Driver=%s;OAuthMechanism=0;KeyFilePath=%s;"
           "PrivateEndpointLinkUris=TARNWELL=%s;TrustedCerts=%s;"
           "Catalog=demo-project;RowsFetchedPerBlock=%ld;",
           driver, child.key, child.https, child.ca, page_rows);

  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  for (int i = 0; i < threads; ++i) {
    pthread_mutex_init(&g_slots[i].mutex, NULL);
    g_slots[i].stmt = SQL_NULL_HSTMT;
  }
  const double start = Seconds();
  Sample(0);
  static struct Worker workers[kMaxThreads];
  for (int i = 0; i < threads; ++i) {
    workers[i].index = i;
    workers[i].env = env;
    pthread_create(&workers[i].thread, NULL, Work, &workers[i]);
  }
  pthread_t canceller;
  pthread_create(&canceller, NULL, Cancel, &threads);

  static long samples[kMaxSamples];
  static double times[kMaxSamples];
  int sampled = 0;
  for (double next = start + interval; next <= start + seconds;
       next += interval) {
    const double now = Seconds();
    if (next > now) {
      const double wait = next - now;
      struct timespec pause = {(time_t)wait,
                               (long)((wait - (double)(time_t)wait) * 1e9)};
      while (nanosleep(&pause, &pause) != 0) {
      }
    }
    const long rss = Sample(Seconds() - start);
    if (sampled < kMaxSamples) {
      times[sampled] = Seconds() - start;
      samples[sampled++] = rss;
    }
  }
  atomic_store(&g_stop, 1);
  for (int i = 0; i < threads; ++i) pthread_join(workers[i].thread, NULL);
  pthread_join(canceller, NULL);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  int status = StopFakeChild(&child);

  /* The first sample at or after one minute, and the range after it. */
  int first = 0;
  while (first < sampled && times[first] < 59.0) ++first;
  if (first < sampled) {
    long low = samples[first];
    long high = samples[first];
    /* The least-squares slope tells growth from the pages in flight,
     * which move single samples up and down. */
    double st = 0, sr = 0, stt = 0, str = 0;
    const int n = sampled - first;
    for (int i = first; i < sampled; ++i) {
      if (samples[i] < low) low = samples[i];
      if (samples[i] > high) high = samples[i];
      const double t = times[i] / 60.0;
      const double r = samples[i] / 1024.0;
      st += t;
      sr += r;
      stt += t * t;
      str += t * r;
    }
    const double spread = n * stt - st * st;
    printf("rss_after_1min_mib=%.1f rss_min_mib=%.1f rss_max_mib=%.1f "
           "spread_pct=%.1f slope_mib_per_min=%.2f\n",
           samples[first] / 1024.0, low / 1024.0, high / 1024.0,
           100.0 * (double)(high - low) / (double)samples[first],
           n > 1 && spread > 0 ? (n * str - st * sr) / spread : 0.0);
  }
  if (atomic_load(&g_statements) == 0 || atomic_load(&g_errors) != 0) {
    status = 1;
  }
  return status;
}
