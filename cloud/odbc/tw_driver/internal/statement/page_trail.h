// The pages of one query result followed so far: which page tokens were
// followed and how many rows arrived, against the total the service
// announced. A service that hands out a token already followed, or more
// rows than it announced, would otherwise make fetching deliver rows twice
// or never end.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_TRAIL_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_TRAIL_H_

#include <cstdint>
#include <set>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class PageTrail {
 public:
  PageTrail() = default;
  // A result whose first page held `first_page_rows` rows; `announced_rows`
  // is the total the service announced for it (0: none announced).
  PageTrail(std::uint64_t announced_rows, std::uint64_t first_page_rows)
      : announced_(announced_rows), rows_(first_page_rows) {}

  // Before following `token`: "HY000" when it was followed already.
  odbc_internal::StatusRecord CheckFollow(const std::string& token) const;
  // After the page `token` named arrived with `rows` rows: remembers the
  // token; "HY000" when the rows pass the announced total.
  odbc_internal::StatusRecord Admit(const std::string& token,
                                    std::uint64_t rows);

  // The total the service announced (0: none).
  std::uint64_t announced() const { return announced_; }
  // The rows arrived so far.
  std::uint64_t rows() const { return rows_; }

 private:
  std::set<std::string> followed_;
  std::uint64_t announced_ = 0;
  std::uint64_t rows_ = 0;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PAGE_TRAIL_H_
