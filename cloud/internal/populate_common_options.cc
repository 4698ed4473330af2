/*
 * Layers environment variables, given options and defaults into one Options value. The order of
 * steps matters: the universe domain is settled first because the default host is derived from it,
 * and a later write to the same option replaces an earlier one. Defaults come after the variables,
 * guarded by has checks.
 */
#include "cloud/internal/populate_common_options.h"

#include <vector>

#include "absl/strings/str_split.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/api_client_header.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/service_endpoint.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/opentelemetry_options.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// The value of a named variable when the name is given and the value is
// set and not empty.
std::optional<std::string> NonEmptyEnv(std::string const& name) {
  if (name.empty()) return std::nullopt;
  auto value = GetEnv(name.c_str());
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

Options PopulateCommonOptions(Options opts, std::string const& endpoint_env_var,
                              std::string const& emulator_env_var,
                              std::string const& authority_env_var,
                              std::string default_endpoint) {
  if (auto v = NonEmptyEnv("KORVEL_CLOUD_UNIVERSE_DOMAIN")) {
    opts.set<UniverseDomainOption>(*std::move(v));
  }
  // Must follow the universe step: with my-universe set, svc.korvel.cloud. becomes
  // svc.my-universe, and endpoint and authority both fall back to that result.
  default_endpoint = UniverseDomainEndpoint(std::move(default_endpoint), opts);
  if (auto v = NonEmptyEnv(endpoint_env_var)) {
    opts.set<EndpointOption>(*std::move(v));
  }
  // Placed after the endpoint variable so that the emulator's address replaces it; given
  // credentials are replaced too.
  if (auto v = NonEmptyEnv(emulator_env_var)) {
    opts.set<EndpointOption>(*std::move(v));
    opts.set<UnifiedCredentialsOption>(MakeInsecureCredentials());
  }
  if (!opts.has<EndpointOption>()) {
    // Copied, not moved, because the authority default below still needs the host.
    opts.set<EndpointOption>(default_endpoint);
  }
  if (auto v = NonEmptyEnv(authority_env_var)) {
    opts.set<AuthorityOption>(*std::move(v));
  }
  if (!opts.has<AuthorityOption>()) {
    opts.set<AuthorityOption>(std::move(default_endpoint));
  }
  auto user_project = NonEmptyEnv("KORVEL_CLOUD_CPP_USER_PROJECT");
  if (!user_project) user_project = NonEmptyEnv("KORVEL_CLOUD_QUOTA_PROJECT");
  if (user_project) opts.set<UserProjectOption>(*std::move(user_project));
  // Any non-empty text switches tracing on, 0 and false included.
  if (NonEmptyEnv("KORVEL_CLOUD_CPP_OPENTELEMETRY_TRACING")) {
    opts.set<OpenTelemetryTracingOption>(true);
  }
  if (!opts.has<LoggingComponentsOption>()) {
    opts.set<LoggingComponentsOption>(DefaultTracingComponents());
  }
  auto& products = opts.lookup<UserAgentProductsOption>();
  products.insert(products.begin(), UserAgentPrefix());
  return opts;
}

std::set<std::string> DefaultTracingComponents() {
  auto const value = GetEnv("KORVEL_CLOUD_CPP_ENABLE_TRACING");
  // Unset gives no components, while an empty value splits into one empty name.
  if (!value) return {};
  return absl::StrSplit(*value, ',');
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
