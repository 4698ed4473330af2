/*
 * Checks that the lazy connection puts off its factory, runs it once and forwards to the result,
 * and that its options match those of a connection made directly. The first test passes a counting
 * fake in through the constructor; the second compares MakeProjectsLazyConnection with
 * MakeProjectsConnection.
 */
#include "cloud/resourcemanager/v3/internal/projects_lazy_connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloud/common_options.h"
#include "cloud/resourcemanager/v3/projects_options.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {
namespace {

// Answers GetProject with the requested name and counts its calls.
class NamingConnection : public resourcemanager_v3::ProjectsConnection {
 public:
  StatusOr<rm::Project> GetProject(
      rm::GetProjectRequest const& request) override {
    ++calls;
    rm::Project project;
    project.set_name(request.name());
    return project;
  }
  int calls = 0;
};

TEST(ProjectsLazyConnectionTest, TheFirstCallMakesTheConnection) {
  int made = 0;
  auto real = std::make_shared<NamingConnection>();
  // The factory captures `made` and `real` by reference, so both are declared before `lazy` and
  // outlive it.
  ProjectsLazyConnection lazy(Options{}.set<EndpointOption>("given:443"), [&] {
    ++made;
    return real;
  });
  // Has to come before the first GetProject call, or the zero below would not show that reading
  // options makes nothing.
  EXPECT_EQ(lazy.options().get<EndpointOption>(), "given:443");
  EXPECT_EQ(made, 0);

  rm::GetProjectRequest request;
  request.set_name("projects/p");
  // Two rounds tell the counters apart: `made` stays at 1 while `calls` reaches 2.
  for (int i = 0; i != 2; ++i) {
    auto project = lazy.GetProject(request);
    // Leaves the test on an error, since `project->name()` needs a value to read.
    ASSERT_TRUE(project.ok()) << project.status();
    EXPECT_EQ(project->name(), "projects/p");
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(real->calls, 2);
  // What the made connection does not override answers as the base does.
  EXPECT_EQ(lazy.GetIamPolicy({}).status().code(), StatusCode::kUnimplemented);
}

TEST(ProjectsLazyConnectionTest, OptionsAreTheRealConnectionsDefaults) {
  auto const given = Options{}.set<EndpointOption>("https://rm.example:8443");
  auto lazy = MakeProjectsLazyConnection(given);
  auto const options = lazy->options();
  auto const real =
      resourcemanager_v3::MakeProjectsConnection(given)->options();
  EXPECT_EQ(options.get<EndpointOption>(), real.get<EndpointOption>());
  // `given` sets no authority, so this compares what defaulting produced.
  EXPECT_EQ(options.get<AuthorityOption>(), real.get<AuthorityOption>());
  // The policies are checked for presence only, not against those in `real`.
  EXPECT_NE(options.get<resourcemanager_v3::ProjectsRetryPolicyOption>(),
            nullptr);
  EXPECT_NE(options.get<resourcemanager_v3::ProjectsBackoffPolicyOption>(),
            nullptr);
  EXPECT_NE(options.get<resourcemanager_v3::ProjectsPollingPolicyOption>(),
            nullptr);
}

}  // namespace
}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
