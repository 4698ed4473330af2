/*
 * Checks the conversion from both sides: plain statuses, whose record follows from the code alone,
 * and statuses produced by the call-control and transport helpers, which carry more than a code.
 * The second kind is made with the real helpers, so these tests also fail if the helpers and the
 * conversion stop agreeing on how such a status is recognised.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cloud/internal/call_control.h"
#include "cloud/internal/transport_failure.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

TEST(ConvertStatusToStatusRecordTest, StateAndNativeErrorByCode) {
  struct Case {
    StatusCode code;
    const char* sql_state;
    std::int32_t native_error;
  };
  // kUnavailable and kDeadlineExceeded expect HY000/500 here: a status built by hand with one of
  // these codes is not taken for an unreachable service or an expired bound.
  const Case kCases[] = {
      {StatusCode::kInvalidArgument, "42000", 400},
      {StatusCode::kNotFound, "HY000", 404},
      {StatusCode::kPermissionDenied, "42000", 403},
      {StatusCode::kAborted, "HY000", 409},
      {StatusCode::kInternal, "HY000", 501},
      {StatusCode::kUnauthenticated, "28000", 401},
      {StatusCode::kUnavailable, "HY000", 500},
      {StatusCode::kDeadlineExceeded, "HY000", 500},
      {StatusCode::kUnknown, "HY000", 500},
      {StatusCode::kAlreadyExists, "HY000", 500},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const auto record = ConvertStatusToStatusRecord(Status(c.code, "boom"));
    EXPECT_EQ(record.sql_state, c.sql_state);
    EXPECT_EQ(record.native_error, c.native_error);
    EXPECT_EQ(record.message, "[Tarnwell] boom");
    // -2 is ODBC's value for an unknown row number and an unknown column number.
    EXPECT_EQ(record.row_number, -2);
    EXPECT_EQ(record.column_number, -2);
    EXPECT_TRUE(record.connection_name.empty());
    EXPECT_TRUE(record.server_name.empty());
  }
}

TEST(ConvertStatusToStatusRecordTest, EmptyMessageStillCarriesThePrefix) {
  EXPECT_EQ(ConvertStatusToStatusRecord(Status(StatusCode::kInternal, ""))
                .message,
            "[Tarnwell] ");
}

// Statuses of a call's bound and of a service never reached.
TEST(ConvertStatusToStatusRecordTest, BoundAndUnreachableStatuses) {
  // A deadline one millisecond in the past has expired by the time Check() runs, so the test needs
  // no sleep.
  const auto past = internal::CallControl::Clock::now() -
                    std::chrono::milliseconds(1);
  internal::CallControl query(past, "The query timeout expired", "query");
  internal::CallControl connection(past, "The connection timeout expired",
                                   "connection");
  internal::CallControl cancelled;
  cancelled.Cancel();
  struct Case {
    const char* name;
    Status status;
    const char* sql_state;
    const char* message;
  };
  // The unreachable row passes a URL with a path and a query, and expects just the scheme, host
  // and port in the message. The 7 at its end is the numeric value of CURLE_COULDNT_CONNECT.
  const Case kCases[] = {
      {"query", query.Check(), "HYT00", "The query timeout expired"},
      {"connection", connection.Check(), "HYT01",
       "The connection timeout expired"},
      {"cancelled", cancelled.Check(), "HY008", "Operation canceled"},
      {"unreachable",
       internal::TransferFailureStatus(CURLE_COULDNT_CONNECT,
                                       "https://127.0.0.1:9/v2/x?y=1", "W"),
       "08S01",
       "[Tarnwell] Cannot reach the service at https://127.0.0.1:9: "
       "Couldn't connect to server (transport error 7)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto record = ConvertStatusToStatusRecord(c.status);
    EXPECT_EQ(record.sql_state, c.sql_state);
    EXPECT_EQ(record.message, c.message);
  }
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
