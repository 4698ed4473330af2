/*
 * Maps a failed status to an ODBC record in two stages. It first looks for statuses made by a
 * call's own bound or by a transport failure, and chooses by status code only when none of those
 * match. The order matters: further down, such a status would get the general SQLSTATE for its
 * code.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"

#include <cstdint>
#include <string>

#include "cloud/internal/call_control.h"
#include "cloud/internal/transport_failure.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

odbc_internal::StatusRecord ConvertStatusToStatusRecord(const Status& status) {
  // A call ended by its bound, or one that never reached the service.
  if (internal::IsCallCancelled(status)) {
    return odbc_internal::StatusRecord("HY008", "Operation canceled");
  }
  if (internal::IsCallDeadlineExpired(status)) {
    // The tag decides between the two timeouts: "connection" gives HYT01, anything else HYT00. The
    // message goes out without the "[Tarnwell] " prefix.
    return odbc_internal::StatusRecord(
        internal::CallTag(status) == "connection" ? "HYT01"
                                                  : odbc_internal::SqlStateHYT00(),
        status.message());
  }
  if (internal::IsServiceUnreachable(status)) {
    return odbc_internal::StatusRecord(odbc_internal::SqlState08S01(),
                                       "[Tarnwell] " + status.message());
  }
  // These defaults also fill whatever a case leaves alone: kNotFound sets just the native error,
  // giving HY000/404.
  std::string sql_state = "HY000";
  std::int32_t native_error = 500;
  switch (status.code()) {
    case StatusCode::kInvalidArgument:
      sql_state = "42000";
      native_error = 400;
      break;
    case StatusCode::kNotFound:
      native_error = 404;
      break;
    case StatusCode::kPermissionDenied:
      sql_state = "42000";
      native_error = 403;
      break;
    case StatusCode::kAborted:
      native_error = 409;
      break;
    case StatusCode::kInternal:
      native_error = 501;
      break;
    case StatusCode::kUnauthenticated:
      sql_state = "28000";
      native_error = 401;
      break;
    default:
      break;
  }
  return odbc_internal::StatusRecord(std::move(sql_state),
                                     "[Tarnwell] " + status.message(),
                                     native_error);
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
