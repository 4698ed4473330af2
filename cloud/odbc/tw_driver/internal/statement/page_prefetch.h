// Reading the later pages of a query result ahead of the application.
//
// A `PagePrefetch` reads the pages after a given page token on a thread of
// its own, one request after the other, exactly as fetching would send them
// one by one: each with the token the page before it answered, none once a
// page has no token or no rows, and none once the rows read reach the row
// limit. At most `kPagesAhead` pages are read and not yet taken (the one
// being read included). The thread works only on what it was given (the
// reader and its own copies); it never touches a statement.
//
// `Take` hands the pages out in order, waiting for the next one when it is
// still being read; a failed read is handed out as its record at the place
// of its page, and nothing is read after it. Destroying the prefetch stops
// it: a read in progress is told to stop polling and is waited for, and no
// further request is sent.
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

#include "cloud/odbc/tw_driver/internal/diagnostics.h"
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
  // Reads the page a token names; `stop` says when to give up polling.
  using Reader = std::function<odbc_internal::StatusRecordOr<
      tarnwell_v2_minimal_internal::GetQueryResults>(
      const std::string& page_token, const std::function<bool()>& stop)>;

  // Starts reading at `page_token` (not empty). `rows_read` is the count of
  // rows up to and including the cached page; `max_rows` the row limit
  // (0: none), past which no page is requested.
  PagePrefetch(Reader reader, std::string job_id, std::string page_token,
               std::int64_t rows_read, SQLULEN max_rows);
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

 private:
  struct State;
  void Run(Reader reader, std::string page_token, std::int64_t rows_read);

  const std::string job_id_;
  const SQLULEN max_rows_;
  // The token of the page `Take` hands out next.
  std::string next_token_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_PREFETCH_H_
