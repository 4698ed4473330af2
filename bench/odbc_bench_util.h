/* What the ODBC benches share: the connect, diagnostics on failure, a
 * monotonic clock, the client's CPU time, and the column-wise binding of the
 * bench table's ten columns in arrays of kArray rows, the way a bulk-reading
 * application binds them. */
#ifndef TW_BENCH_ODBC_BENCH_UTIL_H_
#define TW_BENCH_ODBC_BENCH_UTIL_H_

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>

enum { kArray = 1000, kLabel = 32, kAmount = 32, kHash = 40, kFiller = 8 };

struct Columns {
  SQLBIGINT id[kArray];
  SQLBIGINT group_id[kArray];
  SQLDOUBLE value[kArray];
  SQLCHAR label[kArray][kLabel];
  SQL_DATE_STRUCT day[kArray];
  SQL_TIMESTAMP_STRUCT at[kArray];
  SQLCHAR flag[kArray];
  SQLCHAR amount[kArray][kAmount];
  SQLCHAR hash[kArray][kHash];
  SQLCHAR filler[kArray][kFiller];
  SQLLEN lengths[10][kArray];
};

static inline void ReportFailure(const char* program, SQLSMALLINT type,
                          SQLHANDLE handle, const char* what) {
  SQLCHAR state[6], message[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  fprintf(stderr, "%s: %s failed\n", program, what);
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message,
                     &length) == SQL_SUCCESS;
       ++i) {
    fprintf(stderr, "  %s %s\n", state, message);
  }
}

/* Connects `*dbc`, allocated from `env`, to the bench warehouse through the
 * driver library `driver` with the service-account key file `key`, the
 * fake's HTTPS address `https` and the CA file `ca`; 0 on success, and on
 * failure prints the diagnostics and leaves `*dbc` null. */
static inline int ConnectBench(const char* program, SQLHENV env,
                               const char* driver, const char* key,
                               const char* https, const char* ca,
                               SQLHDBC* dbc) {
  char connection[4096];
  snprintf(connection, sizeof connection,
           "Driver=%s;OAuthMechanism=0;KeyFilePath=%s;"
           "PrivateEndpointLinkUris=TARNWELL=%s;TrustedCerts=%s;"
           "Catalog=demo-project;",
           driver, key, https, ca);
  SQLAllocHandle(SQL_HANDLE_DBC, env, dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(*dbc, NULL, (SQLCHAR*)connection,
                                      SQL_NTS, NULL, 0, NULL,
                                      SQL_DRIVER_NOPROMPT))) {
    ReportFailure(program, SQL_HANDLE_DBC, *dbc, "SQLDriverConnect");
    SQLFreeHandle(SQL_HANDLE_DBC, *dbc);
    *dbc = SQL_NULL_HDBC;
    return 1;
  }
  return 0;
}

static inline double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* User plus system CPU seconds of this process, every thread included. */
static inline double CpuSeconds(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6 +
         (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6;
}

/* Page faults of the process so far (minor and major). */
static inline long PageFaults(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

static inline long PeakRssKib(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/* Binds the bench table's columns, in table order, to `columns`; 0 on
 * success. Sets the row-array size and the rows-fetched pointer too. */
static inline int BindBenchColumns(const char* program, SQLHSTMT stmt,
                            struct Columns* columns, SQLULEN* fetched) {
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(SQLULEN)kArray, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, fetched, 0);
  struct {
    SQLSMALLINT type;
    SQLPOINTER target;
    SQLLEN length;
  } binds[10] = {
      {SQL_C_SBIGINT, columns->id, 0},
      {SQL_C_SBIGINT, columns->group_id, 0},
      {SQL_C_DOUBLE, columns->value, 0},
      {SQL_C_CHAR, columns->label, kLabel},
      {SQL_C_TYPE_DATE, columns->day, 0},
      {SQL_C_TYPE_TIMESTAMP, columns->at, 0},
      {SQL_C_BIT, columns->flag, 0},
      {SQL_C_CHAR, columns->amount, kAmount},
      {SQL_C_CHAR, columns->hash, kHash},
      {SQL_C_CHAR, columns->filler, kFiller},
  };
  for (SQLUSMALLINT i = 0; i < 10; ++i) {
    if (!SQL_SUCCEEDED(SQLBindCol(stmt, (SQLUSMALLINT)(i + 1), binds[i].type,
                                  binds[i].target, binds[i].length,
                                  columns->lengths[i]))) {
      ReportFailure(program, SQL_HANDLE_STMT, stmt, "SQLBindCol");
      return 1;
    }
  }
  return 0;
}

/* FNV-1a over `size` bytes, continuing from `hash`. */
static inline unsigned long long HashBytes(unsigned long long hash,
                                           const void* data, size_t size) {
  const unsigned char* p = (const unsigned char*)data;
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 1099511628211ULL;
  }
  return hash;
}

/* The checksum of the `fetched` rows of one rowset: the sum (mod 2^64) of
 * a hash of each row's cells, so that two libraries that fetched the same
 * rows in any order agree. A NULL cell hashes as its indicator alone; a
 * text cell as the bytes its length names. */
static inline unsigned long long RowsetChecksum(const struct Columns* c,
                                                SQLULEN fetched) {
  const struct {
    const unsigned char* base;
    size_t width;
    int text;
  } cells[10] = {
      {(const unsigned char*)c->id, sizeof c->id[0], 0},
      {(const unsigned char*)c->group_id, sizeof c->group_id[0], 0},
      {(const unsigned char*)c->value, sizeof c->value[0], 0},
      {(const unsigned char*)c->label, kLabel, 1},
      {(const unsigned char*)c->day, sizeof c->day[0], 0},
      {(const unsigned char*)c->at, sizeof c->at[0], 0},
      {(const unsigned char*)c->flag, sizeof c->flag[0], 0},
      {(const unsigned char*)c->amount, kAmount, 1},
      {(const unsigned char*)c->hash, kHash, 1},
      {(const unsigned char*)c->filler, kFiller, 1},
  };
  unsigned long long sum = 0;
  for (SQLULEN row = 0; row < fetched; ++row) {
    unsigned long long hash = 14695981039346656037ULL;
    for (int i = 0; i < 10; ++i) {
      const SQLLEN length = c->lengths[i][row];
      hash = HashBytes(hash, &length, sizeof length);
      if (length == SQL_NULL_DATA) continue;
      size_t size = cells[i].width;
      if (cells[i].text && length >= 0 && (size_t)length < size) {
        size = (size_t)length;
      } else if (cells[i].text) {
        size = size - 1; /* truncated: the bytes the buffer holds */
      }
      hash = HashBytes(hash, cells[i].base + row * cells[i].width, size);
    }
    sum += hash;
  }
  return sum;
}

#endif /* TW_BENCH_ODBC_BENCH_UTIL_H_ */
