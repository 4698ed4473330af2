// The project connection: what the project client calls. Its operations run
// the retry loop over the stub chain; the list operation returns a stream
// that fetches pages on demand. The base class answers every operation
// with UNIMPLEMENTED "not implemented".
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_CONNECTION_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_CONNECTION_H

#include <memory>

#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/item_stream.h"
#include "cloud/tarnwell/v2/minimal/internal/project.h"
#include "cloud/tarnwell/v2/minimal/internal/project_request.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class ProjectConnection {
 public:
  virtual ~ProjectConnection() = default;
  virtual Options options() { return Options{}; }
  virtual ItemStream<Project> ListProjects(ListProjectsRequest const& request);
};

// Checks the options (a warning for each unexpected one, and one for an
// unencrypted remote endpoint), completes them with `ProjectDefaultOptions`
// and builds the connection over the default stub chain.
std::shared_ptr<ProjectConnection> MakeProjectConnection(Options options = {});

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_CONNECTION_H
