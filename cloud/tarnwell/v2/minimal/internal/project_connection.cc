/*
 * Builds the default project connection from the caller's options and gives the base class its
 * answer to a listing. The factory works in a fixed order: check, complete, warn, build the stub,
 * build the connection.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_connection.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/unencrypted_endpoint_warning.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

ItemStream<Project> ProjectConnection::ListProjects(
    ListProjectsRequest const&) {
  // The failure travels inside the stream, so a caller meets it as a single element while
  // iterating.
  return UnimplementedItemStream<Project>();
}

std::shared_ptr<ProjectConnection> MakeProjectConnection(Options options) {
  // Runs before the defaults are added, so that only what the caller passed is checked.
  internal::CheckExpectedOptions(
      RestFamilyCommonOptionList{},
      OptionList<ProjectRetryPolicyOption, ProjectBackoffPolicyOption,
                 ProjectIdempotencyPolicyOption,
                 ProjectConnectionPoolSizeOption>{},
      options, __func__);
  options = ProjectDefaultOptions(std::move(options));
  // Needs the completed options, because the endpoint may come from the defaults.
  WarnIfUnencryptedEndpoint(__func__, options);
  // Reads the options before the next statement moves them away.
  auto stub = CreateDefaultProjectRestStub(options);
  return std::make_shared<ProjectRestConnectionImpl>(std::move(stub),
                                                     std::move(options));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
