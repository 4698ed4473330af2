// A prepared SQLite statement that finalises itself, with the few helpers
// the fake's catalog code needs. Errors throw SqliteError.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_SQLITE_STATEMENT_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_SQLITE_STATEMENT_H

#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// Use runs in the order Bind, Step until it returns false, then Reset before binding anew. The
// connection is borrowed and must outlive the object. Copying is deleted because two owners would
// finalise the same handle.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string const& sql) : db_(db) {
    // SQLite leaves the handle null when preparing fails, so throwing here leaks nothing although
    // the destructor will not run. With no tail pointer, text after the first statement is
    // ignored.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()),
                           &stmt_, nullptr) != SQLITE_OK) {
      throw SqliteError(sqlite3_errmsg(db));
    }
  }
  ~SqliteStatement() { sqlite3_finalize(stmt_); }
  SqliteStatement(SqliteStatement const&) = delete;
  SqliteStatement& operator=(SqliteStatement const&) = delete;

  // Indexes start at 1, while the column readers below count from 0. SQLITE_TRANSIENT makes SQLite
  // copy the text, so a temporary may be passed.
  SqliteStatement& Bind(int index, std::string const& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  SqliteStatement& Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    auto const rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteError(sqlite3_errmsg(db_));
  }
  void Reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter that is not bound
    // again NULL.
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int column) const {
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its length. NULL comes back as an empty string, so callers cannot tell the two apart.
    auto const* p = sqlite3_column_text(stmt_, column);
    if (p == nullptr) return {};
    return std::string(reinterpret_cast<char const*>(p),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_SQLITE_STATEMENT_H
