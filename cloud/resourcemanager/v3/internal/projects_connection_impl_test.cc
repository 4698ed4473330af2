// The Projects connection over a scripted stub: retries, paging, the
// options of each call, and the factory's tracing layer.
#include "cloud/resourcemanager/v3/internal/projects_connection_impl.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/resourcemanager/v3/internal/projects_tracing_connection.h"
#include "cloud/resourcemanager/v3/projects_options.h"
#include "testing/client/grpc_connection_cases.h"
#include "testing/client/mock_projects_stub.h"
#include "testing/client/opentelemetry_matchers.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {
namespace {

using ::korvel::cloud::resourcemanager_v3::ProjectsBackoffPolicyOption;
using ::korvel::cloud::resourcemanager_v3::ProjectsConnection;
using ::korvel::cloud::resourcemanager_v3::
    ProjectsConnectionIdempotencyPolicy;
using ::korvel::cloud::resourcemanager_v3::
    ProjectsConnectionIdempotencyPolicyOption;
using ::korvel::cloud::resourcemanager_v3::ProjectsLimitedTimeRetryPolicy;
using ::korvel::cloud::resourcemanager_v3::ProjectsRetryPolicy;
using ::korvel::cloud::resourcemanager_v3::ProjectsRetryPolicyOption;
using ::korvel::cloud::testing_util::GrpcPagingCases;
using ::korvel::cloud::testing_util::GrpcRetryCase;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::korvel::cloud::testing_util::ZeroBackoffPolicy;
using ::testing::_;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Invoke;

// Sets the retry, backoff and idempotency policies but no polling policy, which is enough because
// these tests call no long-running method. The budget is a parameter so that each retry case can
// choose its own time limit.
Options PolicyOptions(std::chrono::milliseconds budget) {
  return Options{}
      .set<ProjectsRetryPolicyOption>(
          std::make_shared<ProjectsLimitedTimeRetryPolicy>(budget))
      .set<ProjectsBackoffPolicyOption>(std::make_shared<ZeroBackoffPolicy>())
      .set<ProjectsConnectionIdempotencyPolicyOption>(
          std::make_shared<ProjectsConnectionIdempotencyPolicy>());
}

// Passes null background threads. That works only for unary and paged calls, which never ask for a
// completion queue.
std::shared_ptr<ProjectsConnectionImpl> MakeImpl(
    std::shared_ptr<MockProjectsStub> stub, Options options) {
  return std::make_shared<ProjectsConnectionImpl>(nullptr, std::move(stub),
                                                  std::move(options));
}

// Answers from the case's script; the last answer repeats.
template <typename Response>
StatusOr<Response> Scripted(GrpcRetryCase const& c, int& attempts) {
  // Clamps the index to the last answer. With two answers, attempts 0, 1 and 2 read entries 0, 1
  // and 1. The script must have at least one answer, since size() - 1 wraps around for an empty
  // one.
  auto const i = std::min<std::size_t>(static_cast<std::size_t>(attempts),
                                       c.answers.size() - 1);
  // Counted before the answer is returned, so failed attempts are included in the total the test
  // checks.
  ++attempts;
  if (!c.answers[i].ok()) return c.answers[i];
  return Response{};
}

// Runs each call against a table of scripted answers and compares the number of attempts and the
// final status with the case. SetIamPolicy appears twice to show that the request's etag alone
// changes whether it is retried.
TEST(ProjectsConnectionImplTest, UnaryRetryTable) {
  struct Call {
    std::string location;
    bool idempotent;
    std::function<Status(ProjectsConnection&)> run;
  };
  // The etag is what makes the write count as idempotent; its value does not matter to the stub.
  iam::SetIamPolicyRequest with_etag;
  with_etag.mutable_policy()->set_etag("e1");
  std::vector<Call> const calls = {
      {"GetProject", true,
       [](ProjectsConnection& c) { return c.GetProject({}).status(); }},
      {"SetIamPolicy", true,
       [with_etag](ProjectsConnection& c) {
         return c.SetIamPolicy(with_etag).status();
       }},
      {"SetIamPolicy", false,
       [](ProjectsConnection& c) { return c.SetIamPolicy({}).status(); }},
  };
  for (auto const& call : calls) {
    auto cases = testing_util::IdempotentGrpcRetryCases();
    // Replaces the whole table with a single case, because a call that may not be repeated has
    // only one outcome to verify.
    if (!call.idempotent) cases = {testing_util::NonIdempotentGrpcRetryCase()};
    for (auto const& c : cases) {
      SCOPED_TRACE(call.location + (call.idempotent ? "" : " without etag") +
                   ": " + c.name);
      auto stub = std::make_shared<MockProjectsStub>();
      // One counter serves both expectations below. Each row invokes only one of the two stub
      // methods, so the count belongs to that method.
      int attempts = 0;
      EXPECT_CALL(*stub, GetProject)
          .WillRepeatedly([&](auto&, auto const&, auto const&) {
            return Scripted<rm::Project>(c, attempts);
          });
      EXPECT_CALL(*stub, SetIamPolicy)
          .WillRepeatedly([&](auto&, auto const&, auto const&) {
            return Scripted<iam::Policy>(c, attempts);
          });
      auto impl = MakeImpl(stub, PolicyOptions(c.budget));
      // Installs the connection's own options as the current ones, so the merge yields the same
      // policies from either side.
      internal::OptionsSpan span(impl->options());
      auto const result = call.run(*impl);
      testing_util::ExpectGrpcRetryOutcome(c, attempts, result, call.location);
    }
  }
}

// Allows `limit` transient failures per clone.
class CountingRetryPolicy : public ProjectsRetryPolicy {
 public:
  explicit CountingRetryPolicy(int limit) : limit_(limit) {}
  // With a limit of 1, the first transient failure raises failures_ to 1 and returns true, and the
  // second raises it to 2 and returns false. A permanent failure returns false without being
  // counted.
  bool OnFailure(Status const& s) override {
    if (IsPermanentFailure(s)) return false;
    ++failures_;
    return !IsExhausted();
  }
  // The comparison is strict, so exactly limit_ failures are tolerated. A limit of 0 gives up at
  // the first.
  bool IsExhausted() const override { return failures_ > limit_; }
  bool IsPermanentFailure(Status const& s) const override {
    return ProjectsRetryTraits::IsPermanentFailure(s);
  }
  // Copies the limit but not the count, so each clone starts with a full allowance. The paging
  // test relies on this to tell a budget per page from one shared by the listing.
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<CountingRetryPolicy>(limit_);
  }

 private:
  int limit_;
  // Belongs to this instance alone; clone() does not pass it on.
  int failures_ = 0;
};

// Shared by both listing tests. script installs the stub expectation and feeds page tokens to the
// answer function, while list makes the request. Response cannot be deduced from the lambdas
// passed in, so callers name it explicitly.
template <typename Response>
void ExpectPagingTable(
    std::string const& operation,
    std::function<void(MockProjectsStub&,
                       std::function<StatusOr<Response>(std::string const&)>)>
        script,
    std::function<StreamRange<rm::Project>(ProjectsConnection&)> list) {
  for (auto const& c : GrpcPagingCases(operation)) {
    SCOPED_TRACE(operation + ": " + c.name);
    auto stub = std::make_shared<MockProjectsStub>();
    // Records the token of each request, including repeated ones. When a page fails and is
    // retried, its token therefore appears twice in a row.
    std::vector<std::string> tokens;
    std::size_t next = 0;
    script(*stub, [&](std::string const& token) -> StatusOr<Response> {
      tokens.push_back(token);
      // Reports a range that keeps asking after the last page, and returns an error so that the
      // walk ends instead of indexing past the script.
      if (next >= c.pages.size()) {
        ADD_FAILURE() << "request past the script";
        return Status(StatusCode::kInternal, "past the script");
      }
      // Advances on failures too: a failed attempt takes up one entry, and its retry reads the
      // next.
      auto const& page = c.pages[next++];
      if (!page.failure.ok()) return page.failure;
      Response r;
      for (auto const& id : page.ids) r.add_projects()->set_project_id(id);
      r.set_next_page_token(page.next_page_token);
      return r;
    });
    // One transient failure allowed per page (the retried-page case).
    auto options = PolicyOptions(std::chrono::minutes(1))
                       .set<ProjectsRetryPolicyOption>(
                           std::make_shared<CountingRetryPolicy>(1));
    auto impl = MakeImpl(stub, options);
    // The same options are current during the walk, so the counting policy is in force whichever
    // side the merge takes it from.
    internal::OptionsSpan span(options);
    auto range = list(*impl);
    std::vector<std::string> ids;
    std::vector<StatusCode> errors;
    std::string error_message;
    // Pages are requested as the loop advances, so the stub's answers are consumed here and not
    // when the range was created.
    for (auto& p : range) {
      if (p) {
        ids.push_back(p->project_id());
      } else {
        // An error is an element of the range, not an exception. Projects received before it stay
        // in ids, which lets the case check both.
        errors.push_back(p.status().code());
        error_message = p.status().message();
      }
    }
    EXPECT_THAT(ids, ElementsAreArray(c.ids));
    EXPECT_THAT(errors, ElementsAreArray(c.errors));
    EXPECT_THAT(tokens, ElementsAreArray(c.tokens_sent));
    // Checked only for cases that name a prefix; error_message keeps the text of the last error
    // seen.
    if (!c.error_prefix.empty()) {
      EXPECT_THAT(error_message, ::testing::StartsWith(c.error_prefix));
    }
  }
}

// Sets each field of the request to a distinctive value, so a field lost between pages shows up on
// the page where it goes missing.
TEST(ProjectsConnectionImplTest, ListProjectsPagingTable) {
  ExpectPagingTable<rm::ListProjectsResponse>(
      "ListProjects",
      [](MockProjectsStub& stub, auto answer) {
        EXPECT_CALL(stub, ListProjects)
            .WillRepeatedly([answer](auto&, auto const&,
                                     rm::ListProjectsRequest const& r) {
              // Everything but the token goes out unchanged on every page.
              EXPECT_EQ(r.parent(), "folders/1");
              EXPECT_EQ(r.page_size(), 7);
              EXPECT_TRUE(r.show_deleted());
              return answer(r.page_token());
            });
      },
      [](ProjectsConnection& c) {
        rm::ListProjectsRequest r;
        r.set_parent("folders/1");
        r.set_page_size(7);
        r.set_show_deleted(true);
        // The caller fills in a token of its own, so the tokens_sent column of the table also pins
        // down what the first request carries.
        r.set_page_token("caller-token");
        return c.ListProjects(r);
      });
}

// Runs the same table through the other paged method, which has its own request and response types
// and a query in place of a parent.
TEST(ProjectsConnectionImplTest, SearchProjectsPagingTable) {
  ExpectPagingTable<rm::SearchProjectsResponse>(
      "SearchProjects",
      [](MockProjectsStub& stub, auto answer) {
        EXPECT_CALL(stub, SearchProjects)
            .WillRepeatedly([answer](auto&, auto const&,
                                     rm::SearchProjectsRequest const& r) {
              EXPECT_EQ(r.query(), "state:ACTIVE");
              EXPECT_EQ(r.page_size(), 3);
              return answer(r.page_token());
            });
      },
      [](ProjectsConnection& c) {
        rm::SearchProjectsRequest r;
        r.set_query("state:ACTIVE");
        r.set_page_size(3);
        r.set_page_token("caller-token");
        return c.SearchProjects(r);
      });
}

// Exercises the merge in CallOptions from both directions: nothing installed on the thread, and a
// null retry policy installed there. Either would leave nothing to clone if the connection's own
// policies did not fill the gap.
TEST(ProjectsConnectionImplTest, CallWithoutCurrentOptionsUsesTheConnections) {
  auto stub = std::make_shared<MockProjectsStub>();
  int attempts = 0;
  EXPECT_CALL(*stub, GetProject).WillRepeatedly([&](auto&, auto const&, auto const&) {
    // Only the very first attempt fails, so the first GetProject succeeds only if a retry policy
    // was found.
    if (attempts++ == 0) {
      return StatusOr<rm::Project>(Status(StatusCode::kUnavailable, "later"));
    }
    return StatusOr<rm::Project>(rm::Project{});
  });
  auto impl = MakeImpl(stub, PolicyOptions(std::chrono::minutes(1)));
  // No options installed, and options whose policies are empty.
  EXPECT_TRUE(impl->GetProject({}).ok());
  // Stays in force to the end of the test, so it covers the second call and not the first.
  internal::OptionsSpan span(Options{}.set<ProjectsRetryPolicyOption>(nullptr));
  EXPECT_TRUE(impl->GetProject({}).ok());
  // Two attempts for the first call, one failed and one retried, plus one for the second.
  EXPECT_EQ(attempts, 3);
}

// Checks the concrete type behind the factory's result for both settings of the tracing option.
// The null background threads are acceptable because no operation is started.
TEST(ProjectsConnectionImplTest, FactoryAddsTracingOnlyWhenEnabled) {
  for (bool tracing : {false, true}) {
    SCOPED_TRACE(tracing);
    auto options = PolicyOptions(std::chrono::minutes(1))
                       .set<OpenTelemetryTracingOption>(tracing)
                       .set<EndpointOption>("example:1");
    auto stub = std::make_shared<MockProjectsStub>();
    auto connection =
        MakeProjectsConnectionFromParts(nullptr, stub, options);
    // The factory returns the base type, so a dynamic_cast is what reveals whether the wrapper is
    // there; it gives null for the plain connection.
    auto* traced =
        dynamic_cast<ProjectsTracingConnection*>(connection.get());
    EXPECT_EQ(traced != nullptr, tracing);
    if (!tracing) {
      EXPECT_NE(dynamic_cast<ProjectsConnectionImpl*>(connection.get()),
                nullptr);
    }
    // Holds with and without tracing, which shows that the wrapper passes on the options of the
    // connection it wraps.
    EXPECT_EQ(connection->options().get<EndpointOption>(), "example:1");
  }
}

// Covers two span lifetimes: a unary call's span has ended when the call returns, while a
// listing's span stays open for as long as the range is being walked.
TEST(ProjectsTracingConnectionTest, SpansCoverCallsAndWalks) {
  SpanCatcher catcher;
  auto stub = std::make_shared<MockProjectsStub>();
  // WillOnce also checks that the error is not retried: a second request would fail the test.
  EXPECT_CALL(*stub, GetProject).WillOnce([](auto&, auto const&, auto const&) {
    return StatusOr<rm::Project>(Status(StatusCode::kNotFound, "none"));
  });
  EXPECT_CALL(*stub, ListProjects)
      .WillRepeatedly([](auto&, auto const&, auto const&) {
        // No next page token is set, so these three projects form the whole listing.
        rm::ListProjectsResponse r;
        r.add_projects()->set_project_id("a");
        r.add_projects()->set_project_id("b");
        r.add_projects()->set_project_id("c");
        return StatusOr<rm::ListProjectsResponse>(r);
      });
  auto options = PolicyOptions(std::chrono::minutes(1));
  ProjectsTracingConnection traced(MakeImpl(stub, options));
  internal::OptionsSpan span(options);
  EXPECT_EQ(traced.GetProject({}).status().code(), StatusCode::kNotFound);
  // Collecting the spans here also empties the catcher, which the later checks depend on to see
  // only the listing's span.
  EXPECT_THAT(catcher.GetSpans(),
              ElementsAre(AllOf(
                  SpanNamed("resourcemanager_v3::ProjectsConnection::GetProject"),
                  SpanHasAttribute("kv-cpp.status_code", "NOT_FOUND"))));
  {
    auto range = traced.ListProjects({});
    auto it = range.begin();
    // Stops at the second of three projects, leaving the walk unfinished on purpose.
    ++it;
    EXPECT_EQ((*it)->project_id(), "b");
    // Nothing has ended yet, because the range and its iterator are still alive inside this block.
    EXPECT_THAT(catcher.GetSpans(), ElementsAre());
  }
  // Leaving the block destroyed the range, which ended the span. Abandoning a walk early counts as
  // OK, not as an error.
  EXPECT_THAT(
      catcher.GetSpans(),
      ElementsAre(AllOf(
          SpanNamed("resourcemanager_v3::ProjectsConnection::ListProjects"),
          SpanHasAttribute("kv-cpp.status_code", "OK"))));
}

}  // namespace
}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
