/*
 * Carries per-call headers to the HTTP request in two steps. `AddMetadataHeaders` first collects
 * them in the context, and `AddContextHeaders` later copies them onto the prepared request. From
 * then on the request owns the headers, and `TransportContext` passes on the options alone.
 */
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"

#include <cstdlib>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "cloud/common_options.h"
#include "cloud/options.h"
#include "cloud/rest_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

void AddContextHeaders(rest_internal::RestContext const& context,
                       rest_internal::RestRequest& request) {
  for (auto const& kv : context.headers()) {
    if (kv.second.name().empty()) continue;
    request.AddHeader(kv.first, absl::StrJoin(kv.second.values(), "&"));
  }
}

rest_internal::RestContext TransportContext(
    rest_internal::RestContext const& context) {
  return rest_internal::RestContext(context.options());
}

void AddMetadataHeaders(rest_internal::RestContext& context,
                        std::string const& api_client_header,
                        std::vector<std::string> const& params) {
  context.AddHeader("x-korv-api-client", api_client_header);
  if (!params.empty()) {
    context.AddHeader("x-korv-request-params", absl::StrJoin(params, "&"));
  }
  // These are the thread's options, not `context.options()`, so the headers depend on the span in
  // force when this runs.
  auto const& options = internal::CurrentOptions();
  // Tests presence, not content: an empty user project still adds its header, and a zero timeout
  // is sent as "0.000".
  if (options.has<UserProjectOption>()) {
    context.AddHeader("x-korv-user-project", options.get<UserProjectOption>());
  }
  if (options.has<QuotaUserOption>()) {
    context.AddHeader("x-korv-quota-user", options.get<QuotaUserOption>());
  }
  if (options.has<ServerTimeoutOption>()) {
    context.AddHeader("x-server-timeout",
                      FormatServerTimeout(options.get<ServerTimeoutOption>()));
  }
}

std::string FormatServerTimeout(std::chrono::milliseconds timeout) {
  auto const count = timeout.count();
  // The magnitude as unsigned, so the most negative count has one too.
  auto const magnitude = count < 0 ? 0 - static_cast<unsigned long long>(count)
                                   : static_cast<unsigned long long>(count);
  auto digits = absl::StrCat(magnitude);
  // Pads to four digits so that one is left before the point: 5 becomes "0005" and then "0.005",
  // while 12345 becomes "12.345".
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  digits.insert(digits.size() - 3, ".");
  // The sign is added last so that it does not count as a digit in the padding; -5 gives "-0.005".
  return count < 0 ? "-" + digits : digits;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
