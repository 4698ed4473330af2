// Reading the later pages of a query result ahead of the application.
//
// A `PagePrefetch` reads the pages after a given page token on two threads
// of its own. The requests go out exactly as fetching would send them one
// by one: each with the token the page before it answered, none once a page
// has no token or no rows, and none once the rows read reach the row limit.
// The next request goes out as soon as the page before it has named its
// token: when the answer of a complete job has arrived whole and before its
// rows are read (the reader's `TokenSeen`), else when the page is read. So
// one thread waits on the network while the other reads and builds the
// page before. The page read is the authority: a page that ends the result
// (no token, no rows, the row limit, a failure) drops whatever was asked
// for after it, and a page whose token differs from the one seen early has
// its next page asked for again with the right one. Each thread turns the
// rows it read into a result set and frees the raw rows itself. At most
// `kPagesAhead` pages are read, being read or built and not yet taken (the
// reads in progress included), so what is held ahead stays bounded
// whatever the size of the result. The threads work only on what they
// were given (the reader, the builder and their own copies); they never
// touch a statement.
//
// `Take` hands the pages out in order, waiting for the next one when it is
// still being read or built; a failed read (or a page whose rows could not
// be read) is handed out as its record at the place of its page, after the
// pages before it, and nothing is handed out after it. Destroying the
// prefetch stops it: a read in progress is stopped where it waits (a
// transfer, a retry sleep or the poll) and is waited for, a build in
// progress is waited for, and no further request is sent. The process's
// exit stops it the same way (its exit hook), without waiting.
//
// Each read is bounded like a fetch of the application: a deadline of the
// statement's query time-out, and the prefetch's stop, which SQLCancel
// reaches through the statement while a fetch waits for the page. A build
// makes no call; the stop ends the building between pages.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_PREFETCH_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_PREFETCH_H_

#include <sql.h>
#include <sqlext.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cloud/internal/call_control.h"
#include "cloud/internal/process_threads.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr std::size_t kPagesAhead = 2;

// One page read ahead: its raw answer and its rows as a result set, or the
// record of the failed read (or of a page whose rows could not be read).
struct PrefetchedPage {
  odbc_internal::StatusRecord failure;
  tarnwell_v2_minimal_internal::GetQueryResults page;
  ResultSet result_set;
};

class PagePrefetch {
 public:
  // Hears the next page's token before the page being read is parsed.
  using TokenSeen = std::function<void(const std::string& next_token)>;
  // Reads the page a token names; `stop` says when to give up polling. It
  // may call `token_seen` with the token its answer names, once the answer
  // has arrived and before its rows are read.
  using Reader = std::function<odbc_internal::StatusRecordOr<
      tarnwell_v2_minimal_internal::GetQueryResults>(
      const std::string& page_token, const std::function<bool()>& stop,
      const TokenSeen& token_seen)>;
  // Turns a page's rows into a result set (`ProcessGetQueryResults` unless
  // a test injects another).
  using Builder = std::function<odbc_internal::StatusRecordOr<ResultSet>(
      const tarnwell_v2_minimal_internal::GetQueryResults& page)>;

  // Starts reading at `page_token` (not empty). `rows_read` is the count of
  // rows up to and including the cached page; `max_rows` the row limit
  // (0: none), past which no page is requested.
  // `timeout_seconds` bounds each read (0: no deadline). `builder` builds
  // the result sets (none: `ProcessGetQueryResults`).
  PagePrefetch(Reader reader, std::string job_id, std::string page_token,
               std::int64_t rows_read, SQLULEN max_rows,
               std::uint64_t timeout_seconds = 0, Builder builder = nullptr);
  ~PagePrefetch();
  PagePrefetch(const PagePrefetch&) = delete;
  PagePrefetch& operator=(const PagePrefetch&) = delete;

  // Whether this prefetch serves the page `page_token` of `job_id` under
  // the row limit `max_rows`: what the statement asks for next.
  bool Serves(const std::string& job_id, const std::string& page_token,
              SQLULEN max_rows) const;

  // The next page in order, once read; none when no further page will be
  // read (no token, an empty page, the row limit, or after a failure).
  std::optional<PrefetchedPage> Take();

  // Cancelling it ends the read in progress and every later one.
  const std::shared_ptr<internal::CallControl>& stop() const { return stop_; }

 private:
  struct State;
  struct Assignment;
  // One of the two threads: reads the pages assigned to it and builds them.
  void Work();
  // Under the state's lock: the outcomes of a read and of its build.
  void AssignNextLocked();
  void OnTokenSeenLocked(std::uint64_t ticket, const std::string& token);
  bool OnReadLocked(const Assignment& read,
                    const odbc_internal::StatusRecordOr<
                        tarnwell_v2_minimal_internal::GetQueryResults>& page);
  void EndAfterLocked(std::uint64_t index);

  const Reader reader_;
  const Builder builder_;

  const std::string job_id_;
  const SQLULEN max_rows_;
  const std::uint64_t timeout_seconds_;
  const std::shared_ptr<internal::CallControl> stop_;
  // The token of the page `Take` hands out next.
  std::string next_token_;
  std::shared_ptr<State> state_;
  internal::OwnedThread workers_[2];
  // Declared last, so that it is gone before what its action touches.
  internal::ExitStop exit_stop_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_PREFETCH_H_
