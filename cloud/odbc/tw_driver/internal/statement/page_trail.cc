/*
 * Stops the reading of a paged result when a page token comes back or too many rows arrive.
 * CheckFollow belongs before a page is requested and only reads the token set; Admit belongs after
 * the page arrived and fills that set. Both return an empty StatusRecord to let reading go on.
 */
#include "cloud/odbc/tw_driver/internal/statement/page_trail.h"

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

StatusRecord PageTrail::CheckFollow(const std::string& token) const {
  if (followed_.count(token) == 0) return StatusRecord();
  StatusRecord repeated(
      odbc_internal::SqlStateHY000(),
      "The service repeated a page token of this result; reading stopped so "
      "that no row is delivered twice");
  TW_LOG(ERROR) << "PageTrail::CheckFollow:: " << repeated.message;
  return repeated;
}

StatusRecord PageTrail::Admit(const std::string& token, std::uint64_t rows) {
  followed_.insert(token);
  rows_ += rows;
  // Reaching the total exactly is accepted. With 5 announced and 4 rows held, a page of 2 makes 6
  // and is refused, though its token and rows stay recorded.
  if (announced_ == 0 || rows_ <= announced_) return StatusRecord();
  StatusRecord exceeded(
      odbc_internal::SqlStateHY000(),
      absl::StrCat("The service returned more rows than the ", announced_,
                   " it announced for this result; reading stopped"));
  TW_LOG(ERROR) << "PageTrail::Admit:: " << exceeded.message;
  return exceeded;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
