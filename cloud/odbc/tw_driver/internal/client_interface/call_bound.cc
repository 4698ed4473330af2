/*
 * Keeps each thread's current bound in a thread-local slot, which `CallBoundScope` swaps and
 * `WithCallBound` copies into a request's options.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"

#include <chrono>
#include <string>
#include <utility>

#include "absl/strings/str_cat.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

thread_local CallBound current_bound;

const char* KindTag(BoundKind kind) {
  switch (kind) {
    case BoundKind::kQuery:
      return "query";
    case BoundKind::kLogin:
      return "login";
    case BoundKind::kConnection:
      return "connection";
  }
  return "";
}

}  // namespace

CallBound MakeCallBound(BoundKind kind, std::uint64_t timeout_seconds,
                        CallBound parent) {
  std::optional<internal::CallControl::Clock::time_point> deadline;
  std::string message;
  if (timeout_seconds != 0) {
    deadline = internal::CallControl::Clock::now() +
               std::chrono::seconds(timeout_seconds);
    // The period is given in seconds but reported in milliseconds: a query time-out of 30 reads
    // "The query timeout period of 30000ms has expired".
    message = absl::StrCat("The ", KindTag(kind), " timeout period of ",
                           timeout_seconds * 1000, "ms has expired");
  }
  return std::make_shared<internal::CallControl>(
      std::move(parent), deadline, std::move(message), KindTag(kind));
}

// The old bound is saved before the new one replaces it, so scopes nest. They must end in reverse
// order on the thread that opened them.
CallBoundScope::CallBoundScope(CallBound bound)
    : previous_(std::move(current_bound)) {
  current_bound = std::move(bound);
}

CallBoundScope::~CallBoundScope() { current_bound = std::move(previous_); }

const CallBound& CurrentCallBound() { return current_bound; }

Options WithCallBound(Options options) {
  // An option that is present but holds null counts as absent and is replaced.
  if (current_bound && !(options.has<internal::CallControlOption>() &&
                         options.get<internal::CallControlOption>())) {
    options.set<internal::CallControlOption>(current_bound);
  }
  return options;
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
