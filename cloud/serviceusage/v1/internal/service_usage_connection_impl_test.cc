// The Service Usage connection over a scripted stub: retries, paging, the
// options of each call, and the factory's tracing layer.
#include "cloud/serviceusage/v1/internal/service_usage_connection_impl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/serviceusage/v1/internal/service_usage_tracing_connection.h"
#include "cloud/serviceusage/v1/service_usage_options.h"
#include "testing/client/counting_retry_policy.h"
#include "testing/client/grpc_connection_cases.h"
#include "testing/client/mock_service_usage_stub.h"
#include "testing/client/opentelemetry_matchers.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {
namespace {

using ::korvel::cloud::serviceusage_v1::ServiceUsageBackoffPolicyOption;
using ::korvel::cloud::serviceusage_v1::ServiceUsageConnection;
using ::korvel::cloud::serviceusage_v1::
    ServiceUsageConnectionIdempotencyPolicy;
using ::korvel::cloud::serviceusage_v1::
    ServiceUsageConnectionIdempotencyPolicyOption;
using ::korvel::cloud::serviceusage_v1::ServiceUsageLimitedTimeRetryPolicy;
using ::korvel::cloud::serviceusage_v1::ServiceUsageRetryPolicy;
using ::korvel::cloud::serviceusage_v1::ServiceUsageRetryPolicyOption;
using ::korvel::cloud::testing_util::GrpcPagingCases;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::korvel::cloud::testing_util::ZeroBackoffPolicy;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The budget is a time limit for the retry policy, not a count of failures. All three policies are
// set, so a connection made from these options has nothing left to default.
Options PolicyOptions(std::chrono::milliseconds budget) {
  return Options{}
      .set<ServiceUsageRetryPolicyOption>(
          std::make_shared<ServiceUsageLimitedTimeRetryPolicy>(budget))
      .set<ServiceUsageBackoffPolicyOption>(
          std::make_shared<ZeroBackoffPolicy>())
      .set<ServiceUsageConnectionIdempotencyPolicyOption>(
          std::make_shared<ServiceUsageConnectionIdempotencyPolicy>());
}

// The first argument, the background threads, is null. That is enough for the unary and paged
// calls made in these tests, none of which uses a long-running method.
std::shared_ptr<ServiceUsageConnectionImpl> MakeImpl(
    std::shared_ptr<MockServiceUsageStub> stub, Options options) {
  return std::make_shared<ServiceUsageConnectionImpl>(
      nullptr, std::move(stub), std::move(options));
}

// Replays each case's list of answers through the stub, then compares the attempts made and the
// final status with what the case expects.
TEST(ServiceUsageConnectionImplTest, GetServiceRetryTable) {
  for (auto const& c : testing_util::IdempotentGrpcRetryCases()) {
    SCOPED_TRACE(c.name);
    auto stub = std::make_shared<MockServiceUsageStub>();
    int attempts = 0;
    EXPECT_CALL(*stub, GetService)
        .WillRepeatedly([&](auto&, auto const&,
                            su::GetServiceRequest const& r)
                            -> StatusOr<su::Service> {
          EXPECT_EQ(r.name(), "projects/p1/services/s");
          // The last answer repeats once the list runs out, so a case can fail for as long as its
          // budget lasts. With two answers, attempts 0, 1, 2 and 3 read indexes 0, 1, 1 and 1. A
          // case needs at least one answer: with none, size() - 1 wraps round and index 0 is out
          // of range.
          auto const i = std::min<std::size_t>(
              static_cast<std::size_t>(attempts++), c.answers.size() - 1);
          // An OK entry in the list carries no payload. It stands for success, and the service is
          // built below.
          if (!c.answers[i].ok()) return c.answers[i];
          su::Service s;
          s.set_state(su::Service::ENABLED);
          return s;
        });
    auto impl = MakeImpl(stub, PolicyOptions(c.budget));
    // Makes the connection's own options current for this case, so the merge gives the same
    // policies whichever side wins.
    internal::OptionsSpan span(impl->options());
    su::GetServiceRequest request;
    request.set_name("projects/p1/services/s");
    auto const result = impl->GetService(request);
    testing_util::ExpectGrpcRetryOutcome(c, attempts, result.status(),
                                         "GetService");
    // The state is set by the stub alone, so this shows that its response came back through the
    // retry loop.
    if (result) {
      EXPECT_EQ(result->state(), su::Service::ENABLED);
    }
  }
}

// A policy of the Service Usage type over the counting test policy.
class CountingServiceUsagePolicy : public ServiceUsageRetryPolicy {
 public:
  // The limit is held twice: impl_ uses it up as failures arrive, while limit_ keeps the starting
  // value for clone().
  explicit CountingServiceUsagePolicy(int limit) : impl_(limit), limit_(limit) {}
  bool OnFailure(Status const& s) override { return impl_.OnFailure(s); }
  bool IsExhausted() const override { return impl_.IsExhausted(); }
  bool IsPermanentFailure(Status const& s) const override {
    return impl_.IsPermanentFailure(s);
  }
  // Builds the copy from the limit and not from impl_, so failures already counted are left
  // behind. The per-page budget rests on this: with a limit of 1, one failure on the first page
  // and one on the second are both retried.
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<CountingServiceUsagePolicy>(limit_);
  }

 private:
  testing_util::CountingRetryPolicy impl_;
  int limit_;
};

// Walks the paging table over one list call; `page` builds a response from
// item ids and a token, `id` reads an item's id.
template <typename T, typename Response>
void ExpectPagingTable(
    std::string const& operation,
    std::function<void(MockServiceUsageStub&,
                       std::function<StatusOr<Response>(std::string const&)>)>
        script,
    std::function<Response(std::vector<std::string> const&, std::string)> page,
    std::function<StreamRange<T>(ServiceUsageConnection&)> list,
    std::function<std::string(T const&)> id) {
  // For each case, `script` installs a stub handler that checks the request and passes its page
  // token to the answer function below. `list` then starts the call through the connection, and
  // the walk drives the requests.
  for (auto const& c : GrpcPagingCases(operation)) {
    SCOPED_TRACE(operation + ": " + c.name);
    auto stub = std::make_shared<MockServiceUsageStub>();
    std::vector<std::string> tokens;
    std::size_t next = 0;
    // The token is recorded before the answer is chosen, so a page that fails once and is retried
    // appears twice in `tokens`. The lambda holds references to this iteration's locals, so the
    // stub must not be called after the iteration ends.
    script(*stub, [&](std::string const& token) -> StatusOr<Response> {
      tokens.push_back(token);
      // Keeps the lookup below inside the script. An extra request fails the test here instead of
      // reading past the end of the pages.
      if (next >= c.pages.size()) {
        ADD_FAILURE() << "request past the script";
        return Status(StatusCode::kInternal, "past the script");
      }
      // A failure uses up an entry just as a page does, so the retry is answered by the entry
      // after it.
      auto const& p = c.pages[next++];
      if (!p.failure.ok()) return p.failure;
      return page(p.ids, p.next_page_token);
    });
    // One transient failure allowed per page (the retried-page case).
    auto options = PolicyOptions(std::chrono::minutes(1))
                       .set<ServiceUsageRetryPolicyOption>(
                           std::make_shared<CountingServiceUsagePolicy>(1));
    // The connection gets its own copy, because the same options are also made current on the next
    // line.
    auto impl = MakeImpl(stub, options);
    internal::OptionsSpan span(options);
    auto range = list(*impl);
    std::vector<std::string> ids;
    std::vector<StatusCode> errors;
    std::string error_message;
    // An error arrives as an item of the range. The loop goes on after it, so a range that wrongly
    // yielded a second error, or more items after the first, would be caught by the comparisons.
    for (auto& item : range) {
      if (item) {
        ids.push_back(id(*item));
      } else {
        errors.push_back(item.status().code());
        error_message = item.status().message();
      }
    }
    // These matches are exact in order and number, so a lost page, a repeated item or an
    // additional request fails the case.
    EXPECT_THAT(ids, ElementsAreArray(c.ids));
    EXPECT_THAT(errors, ElementsAreArray(c.errors));
    EXPECT_THAT(tokens, ElementsAreArray(c.tokens_sent));
    // Checked for the cases that name a prefix. The message compared is that of the last error
    // seen.
    if (!c.error_prefix.empty()) {
      EXPECT_THAT(error_message, ::testing::StartsWith(c.error_prefix));
    }
  }
}

TEST(ServiceUsageConnectionImplTest, ListServicesPagingTable) {
  ExpectPagingTable<su::Service, su::ListServicesResponse>(
      "ListServices",
      [](MockServiceUsageStub& stub, auto answer) {
        // The handler runs for each page and each retry, so these checks prove that the parent,
        // page size and filter survive from one request to the next while the token changes.
        EXPECT_CALL(stub, ListServices)
            .WillRepeatedly([answer](auto&, auto const&,
                                     su::ListServicesRequest const& r) {
              EXPECT_EQ(r.parent(), "projects/p1");
              EXPECT_EQ(r.page_size(), 4);
              EXPECT_EQ(r.filter(), "state:ENABLED");
              return answer(r.page_token());
            });
      },
      [](std::vector<std::string> const& ids, std::string token) {
        su::ListServicesResponse r;
        // The ids travel as service names, which the last lambda reads back from the items.
        for (auto const& i : ids) r.add_services()->set_name(i);
        r.set_next_page_token(std::move(token));
        return r;
      },
      [](ServiceUsageConnection& c) {
        su::ListServicesRequest r;
        r.set_parent("projects/p1");
        r.set_page_size(4);
        r.set_filter("state:ENABLED");
        // A token set by the caller before the walk. The table's tokens_sent decides what the
        // first request must carry.
        r.set_page_token("caller-token");
        return c.ListServices(r);
      },
      [](su::Service const& s) { return s.name(); });
}

TEST(ServiceUsageConnectionImplTest, ListOperationsPagingTable) {
  ExpectPagingTable<lro::Operation, lro::ListOperationsResponse>(
      "ListOperations",
      [](MockServiceUsageStub& stub, auto answer) {
        // The same table as for the services, with the name and filter as the fields that must
        // stay fixed across pages.
        EXPECT_CALL(stub, ListOperations)
            .WillRepeatedly([answer](auto&, auto const&,
                                     lro::ListOperationsRequest const& r) {
              EXPECT_EQ(r.name(), "operations");
              EXPECT_EQ(r.filter(), "done=false");
              return answer(r.page_token());
            });
      },
      [](std::vector<std::string> const& ids, std::string token) {
        lro::ListOperationsResponse r;
        for (auto const& i : ids) r.add_operations()->set_name(i);
        r.set_next_page_token(std::move(token));
        return r;
      },
      [](ServiceUsageConnection& c) {
        lro::ListOperationsRequest r;
        r.set_name("operations");
        r.set_filter("done=false");
        r.set_page_token("caller-token");
        return c.ListOperations(r);
      },
      [](lro::Operation const& o) { return o.name(); });
}

TEST(ServiceUsageConnectionImplTest, UnaryCallsRouteToTheirStubCalls) {
  auto stub = std::make_shared<MockServiceUsageStub>();
  // WillOnce makes each stub call both required and limited to one. A method routed to the wrong
  // stub call would leave its own expectation unmet.
  EXPECT_CALL(*stub, BatchGetServices)
      .WillOnce([](auto&, auto const&, su::BatchGetServicesRequest const& r) {
        su::BatchGetServicesResponse response;
        // Echoes the requested names, so the single service counted below shows that the request
        // itself reached the stub.
        for (auto const& n : r.names()) response.add_services()->set_name(n);
        return StatusOr<su::BatchGetServicesResponse>(response);
      });
  EXPECT_CALL(*stub, GetOperation)
      .WillOnce([](auto&, auto const&, lro::GetOperationRequest const& r) {
        lro::Operation op;
        op.set_name(r.name());
        op.set_done(true);
        return StatusOr<lro::Operation>(op);
      });
  auto impl = MakeImpl(stub, PolicyOptions(std::chrono::minutes(1)));
  su::BatchGetServicesRequest batch;
  batch.set_parent("projects/p1");
  batch.add_names("projects/p1/services/a");
  auto services = impl->BatchGetServices(batch);
  // ASSERT stops the test here on failure, before the result is dereferenced.
  ASSERT_TRUE(services.ok());
  ASSERT_EQ(services->services_size(), 1);
  lro::GetOperationRequest get;
  get.set_name("operations/o1");
  auto op = impl->GetOperation(get);
  ASSERT_TRUE(op.ok());
  EXPECT_EQ(op->name(), "operations/o1");
}

TEST(ServiceUsageConnectionImplTest, CallWithoutCurrentOptionsUsesTheConnections) {
  auto stub = std::make_shared<MockServiceUsageStub>();
  int attempts = 0;
  EXPECT_CALL(*stub, GetService)
      .WillRepeatedly([&](auto&, auto const&, auto const&) {
        // The counter is shared by both GetService calls below, so the transient failure falls on
        // the first attempt of the first call.
        if (attempts++ == 0) {
          return StatusOr<su::Service>(
              Status(StatusCode::kUnavailable, "later"));
        }
        return StatusOr<su::Service>(su::Service{});
      });
  auto impl = MakeImpl(stub, PolicyOptions(std::chrono::minutes(1)));
  // No options are current on this thread yet, so the retry after kUnavailable has to find its
  // policies in the connection's own options. The span below must stay after this call.
  EXPECT_TRUE(impl->GetService({}).ok());
  // Now the current options hold one entry, a null backoff policy. The stub answers this call on
  // its first attempt, and the call must succeed.
  internal::OptionsSpan span(
      Options{}.set<ServiceUsageBackoffPolicyOption>(nullptr));
  EXPECT_TRUE(impl->GetService({}).ok());
  // Two attempts for the first call, one failed and one retried, and one for the second.
  EXPECT_EQ(attempts, 3);
}

TEST(ServiceUsageConnectionImplTest, FactoryAddsTracingOnlyWhenEnabled) {
  for (bool tracing : {false, true}) {
    SCOPED_TRACE(tracing);
    auto options = PolicyOptions(std::chrono::minutes(1))
                       .set<OpenTelemetryTracingOption>(tracing)
                       .set<EndpointOption>("example:1");
    auto connection = MakeServiceUsageConnectionFromParts(
        nullptr, std::make_shared<MockServiceUsageStub>(), options);
    // Comparing the cast's result with the flag checks both directions: the wrapper is present
    // when tracing is on and absent when it is off.
    EXPECT_EQ(dynamic_cast<ServiceUsageTracingConnection*>(connection.get()) !=
                  nullptr,
              tracing);
    // With tracing off the factory must return the implementation itself, with no other wrapper
    // around it. With tracing on this cast would see the outer connection and give null.
    if (!tracing) {
      EXPECT_NE(dynamic_cast<ServiceUsageConnectionImpl*>(connection.get()),
                nullptr);
    }
    // Holds in both passes, so the tracing connection has to report the options of the connection
    // it wraps.
    EXPECT_EQ(connection->options().get<EndpointOption>(), "example:1");
  }
}

TEST(ServiceUsageTracingConnectionTest, SpansCoverCallsAndWalks) {
  SpanCatcher catcher;
  auto stub = std::make_shared<MockServiceUsageStub>();
  // WillOnce also checks that a permission error is not retried, as a second attempt would break
  // the expectation.
  EXPECT_CALL(*stub, GetService).WillOnce([](auto&, auto const&, auto const&) {
    return StatusOr<su::Service>(Status(StatusCode::kPermissionDenied, "no"));
  });
  // One page of two items with no next page token.
  EXPECT_CALL(*stub, ListServices)
      .WillOnce([](auto&, auto const&, auto const&) {
        su::ListServicesResponse r;
        r.add_services()->set_name("a");
        r.add_services()->set_name("b");
        return StatusOr<su::ListServicesResponse>(r);
      });
  auto options = PolicyOptions(std::chrono::minutes(1));
  ServiceUsageTracingConnection traced(MakeImpl(stub, options));
  internal::OptionsSpan span(options);
  EXPECT_EQ(traced.GetService({}).status().code(),
            StatusCode::kPermissionDenied);
  // The later check expects the ListServices span alone, so it relies on this call having taken
  // the GetService span out of the catcher.
  EXPECT_THAT(
      catcher.GetSpans(),
      ElementsAre(AllOf(
          SpanNamed("serviceusage_v1::ServiceUsageConnection::GetService"),
          SpanHasAttribute("kv-cpp.status_code", "PERMISSION_DENIED"))));
  {
    // The inner scope destroys the range before the spans are read again. The walk stops at "a"
    // with "b" unread, and the span is still expected to end with status OK.
    auto range = traced.ListServices({});
    EXPECT_EQ((*range.begin())->name(), "a");
  }
  EXPECT_THAT(
      catcher.GetSpans(),
      ElementsAre(AllOf(
          SpanNamed("serviceusage_v1::ServiceUsageConnection::ListServices"),
          SpanHasAttribute("kv-cpp.status_code", "OK"))));
}

}  // namespace
}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
