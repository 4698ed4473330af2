// The three long-running Service Usage methods in their three forms, over a
// scripted stub and a manual completion queue (polls wait for the test to
// fire their timers), and through the tracing connection: what each method
// brings to the shared long-running templates (its metadata type, its
// policies and options, its start-only form, its span name). How the
// templates poll, cancel and extract is tested once, with them.
#include "cloud/serviceusage/v1/internal/service_usage_connection_impl.h"

#include "cloud/background_threads.h"
#include "cloud/serviceusage/v1/internal/service_usage_option_defaults.h"
#include "cloud/serviceusage/v1/internal/service_usage_tracing_connection.h"
#include "cloud/serviceusage/v1/service_usage_options.h"
#include "testing/client/manual_completion_queue.h"
#include "testing/client/mock_service_usage_stub.h"
#include "testing/client/opentelemetry_matchers.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {
namespace {

using ::korvel::cloud::serviceusage_v1::ServiceUsageConnection;
using ::korvel::cloud::serviceusage_v1::ServiceUsagePollingPolicyOption;
using ::korvel::cloud::testing_util::ManualCompletionQueue;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Key;
using ::testing::Pair;
using ::testing::SizeIs;
using ::testing::StrictMock;
using ms = std::chrono::milliseconds;

using OperationFuture = future<StatusOr<lro::Operation>>;
// Every form's result, reduced to the response's serialised bytes so that
// one table serves the three response types.
using BytesFuture = future<StatusOr<std::string>>;

// Attaches a continuation that turns a typed response into its serialised bytes. An error passes
// through with its Status intact, so tests can still check the code, message and error metadata
// after the type is gone.
template <typename T>
BytesFuture Bytes(future<StatusOr<T>> f) {
  return f.then([](future<StatusOr<T>> g) -> StatusOr<std::string> {
    auto r = g.get();
    if (!r) return std::move(r).status();
    return r->SerializeAsString();
  });
}

// The bare message name, without the type URL prefix. Pending() puts a prefix and slash before it,
// and AwaitChecksTheSharedMetadataType also uses it bare to show that this form is refused.
constexpr char kMetadataType[] = "korvel.api.serviceusage.v1.OperationMetadata";

// One long-running method: its name, its response packed as a done
// operation would hold it, how to script its start calls, and its forms.
struct Method {
  // Has to equal the method's real name, because the tests build expected error messages, error
  // metadata and span names from it.
  std::string name;
  // Done() and ResponseBytes() both go through this function, so the response a test sends and the
  // bytes it expects cannot drift apart.
  std::function<void(google::protobuf::Any&)> pack_response;
  // Scripts the stub's Async call, which the start-and-await form uses. The action runs afresh on
  // each call, so it can count attempts or hand out a future that is still pending.
  std::function<void(MockServiceUsageStub&, std::function<OperationFuture()>)>
      on_async_start;
  // Scripts the blocking stub call, which the start-only form uses.
  std::function<void(MockServiceUsageStub&,
                     std::function<StatusOr<lro::Operation>()>)>
      on_start;
  std::function<BytesFuture(ServiceUsageConnection&)> start_and_await;
  std::function<StatusOr<lro::Operation>(ServiceUsageConnection&)> start_only;
  // Takes up an operation that was started earlier, so it makes no start call and needs neither of
  // the scripts above.
  std::function<BytesFuture(ServiceUsageConnection&, lro::Operation const&)>
      await;
};

// Serves as the payload for all three methods, DisableService included. The tests compare bytes
// only, so the ENABLED state has no bearing on them.
su::Service Enabled() {
  su::Service s;
  s.set_name("projects/p/services/tarnwell.korvel.cloud");
  s.set_state(su::Service::ENABLED);
  return s;
}

// Builds a Method from the name M, which is turned into a string, pasted after Async for the mock
// and pasted before Request for the request type. Fill is expanded inside the first lambda and
// must refer to the response by that lambda's local name, r. The expectations use WillRepeatedly,
// which accepts zero or many calls, so a test that cares about the number of calls has to count
// them itself.
#define TW_SERVICE_USAGE_LRO_METHOD(M, Response, Fill)                      \
  Method {                                                                  \
    #M,                                                                     \
        [](google::protobuf::Any& any) {                                    \
          su::Response r;                                                   \
          Fill;                                                             \
          any.PackFrom(r);                                                  \
        },                                                                  \
        [](MockServiceUsageStub& s, std::function<OperationFuture()> a) {   \
          EXPECT_CALL(s, Async##M)                                          \
              .WillRepeatedly(                                              \
                  [a](auto&, auto, auto, auto const&) { return a(); });     \
        },                                                                  \
        [](MockServiceUsageStub& s,                                         \
           std::function<StatusOr<lro::Operation>()> a) {                   \
          EXPECT_CALL(s, M).WillRepeatedly(                                 \
              [a](auto&, auto, auto const&) { return a(); });               \
        },                                                                  \
        [](ServiceUsageConnection& c) {                                     \
          return Bytes(c.M(su::M##Request{}));                              \
        },                                                                  \
        [](ServiceUsageConnection& c) {                                     \
          return c.M(StartOnlyTag{}, su::M##Request{});                     \
        },                                                                  \
        [](ServiceUsageConnection& c, lro::Operation const& op) {           \
          return Bytes(c.M(op));                                            \
        }                                                                   \
  }

// DisableServiceOperation tests pick entries by position: index 0 must stay EnableService and
// index 1 DisableService.
std::vector<Method> Methods() {
  return {
      TW_SERVICE_USAGE_LRO_METHOD(EnableService, EnableServiceResponse,
                                  *r.mutable_service() = Enabled()),
      TW_SERVICE_USAGE_LRO_METHOD(DisableService, DisableServiceResponse,
                                  *r.mutable_service() = Enabled()),
      TW_SERVICE_USAGE_LRO_METHOD(BatchEnableServices,
                                  BatchEnableServicesResponse,
                                  *r.add_services() = Enabled()),
  };
}

// An unfinished operation, since done is false by default in the message. Its metadata has a type
// URL but no content, which is enough for the await forms to accept it.
lro::Operation Pending(std::string name = "operations/7") {
  lro::Operation op;
  op.set_name(std::move(name));
  op.mutable_metadata()->set_type_url(std::string("type.korvelapis.com/") +
                                      kMetadataType);
  return op;
}

// Starts from Pending() so that the finished operation keeps the name and the metadata type that
// the await forms check.
lro::Operation Done(Method const& m) {
  auto op = Pending();
  op.set_done(true);
  m.pack_response(*op.mutable_response());
  return op;
}

// Any::value() holds the packed message's bytes without the type URL, which makes it comparable
// with what Bytes() yields.
std::string ResponseBytes(Method const& m) {
  google::protobuf::Any any;
  m.pack_response(any);
  return any.value();
}

// Polls with a zero wait and so never blocks, which lets the test loops alternate between checking
// the future and firing timers.
bool Ready(BytesFuture const& f) {
  return f.wait_for(ms(0)) == std::future_status::ready;
}

// Accepts a fixed number of successful but unfinished polls and then ends the loop. With accepted
// = 1, the first OnFailure() with an OK status returns true and the second returns false.
class CountingPollingPolicy : public PollingPolicy {
 public:
  explicit CountingPollingPolicy(int accepted) : accepted_(accepted) {}
  // Copies the count as it stands now, so a clone of an unused policy starts with the full
  // allowance and spends it independently.
  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<CountingPollingPolicy>(accepted_);
  }
  // An error status is refused at once, and the short-circuit leaves the count untouched in that
  // case.
  bool OnFailure(Status const& s) override { return s.ok() && accepted_-- > 0; }
  ms WaitPeriod() override { return ms(3); }

 private:
  int accepted_;
};

class ServiceUsageLongRunningTest : public ::testing::Test {
 protected:
  // Builds a real connection over the mock stub and the manual queue. The queue option is set
  // last, so it replaces any queue in extra. queue_ is read at the time of the call, so a test
  // that swaps the queue must do so before calling this.
  std::shared_ptr<ServiceUsageConnection> Connection(Options extra = {}) {
    auto options = ServiceUsageDefaultOptions(
        std::move(extra).set<GrpcCompletionQueueOption>(queue_->cq()));
    // Has to come before the return statement, which moves options away.
    auto background = internal::MakeBackgroundThreadsFactory(options)();
    return std::make_shared<ServiceUsageConnectionImpl>(
        std::move(background), stub_, std::move(options));
  }

  // Answers the polls in order and then repeats the last answer for as long as polling goes on.
  // The list must not be empty. polled_ is not reset here, so a test that scripts a second run has
  // to clear it first or the new script starts part-way through.
  void ScriptPolls(std::vector<StatusOr<lro::Operation>> polls) {
    polls_ = std::move(polls);
    EXPECT_CALL(*stub_, AsyncGetOperation)
        .WillRepeatedly(
            [this](auto&, auto, auto, lro::GetOperationRequest const& r) {
              polled_.push_back(r.name());
              // The name was pushed just above, so the size is at least 1. With three answers, the
              // first poll gives min(1, 3) - 1 = 0, and the fifth gives min(5, 3) - 1 = 2, the
              // last answer again.
              auto const i = std::min(polled_.size(), polls_.size()) - 1;
              return make_ready_future(polls_[i]);
            });
  }

  std::shared_ptr<ManualCompletionQueue> queue_ =
      ManualCompletionQueue::Create();
  // StrictMock fails the test on any call without an expectation, so leaving a method unscripted
  // asserts that it is not called.
  std::shared_ptr<StrictMock<MockServiceUsageStub>> stub_ =
      std::make_shared<StrictMock<MockServiceUsageStub>>();
  std::vector<StatusOr<lro::Operation>> polls_;
  // Operation names in the order polled; its size is both the poll count and the position in the
  // script.
  std::vector<std::string> polled_;
};

TEST_F(ServiceUsageLongRunningTest, AwaitChecksTheSharedMetadataType) {
  std::string const type = kMetadataType;
  for (auto const& m : Methods()) {
    // Whatever comes before the last slash is ignored, but a slash is required: the bare type name
    // is refused, as is a different message type behind the usual prefix.
    struct Case {
      std::string type_url;
      bool accepted;
    } const cases[] = {
        {"type.korvelapis.com/" + type, true},
        {"some.where/else/" + type, true},
        {type, false},
        {"", false},
        {"type.korvelapis.com/korvel.cloud.resourcemanager.v3."
         "CreateProjectMetadata",
         false},
    };
    for (auto const& c : cases) {
      SCOPED_TRACE(m.name + " " + c.type_url);
      auto op = Done(m);
      // The row without a type URL drops the metadata field altogether, rather than sending one
      // with a blank type.
      if (c.type_url.empty()) {
        op.clear_metadata();
      } else {
        op.mutable_metadata()->set_type_url(c.type_url);
      }
      auto connection = Connection();
      auto f = m.await(*connection, op);
      ASSERT_TRUE(Ready(f));  // done or refused; the mock is strict
      auto r = f.get();
      if (c.accepted) {
        ASSERT_TRUE(r.ok()) << r.status();
        EXPECT_EQ(*r, ResponseBytes(m));
        continue;
      }
      EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
      EXPECT_EQ(r.status().message(),
                "operation does not correspond to " + m.name);
      auto const& md = r.status().error_info().metadata();
      EXPECT_THAT(md, Contains(Pair("kvtool-cpp.source.function", m.name)));
      EXPECT_THAT(md, Contains(Key("operation")));
    }
  }
}

// The metadata type is shared by all three methods, so a DisableService operation passes the check
// in EnableService's await. The mismatch shows only when the response is unpacked, hence kInternal
// here rather than the kInvalidArgument of a refused operation.
TEST_F(ServiceUsageLongRunningTest, DisableOperationThroughEnableAwait) {
  auto const methods = Methods();
  auto const& enable = methods[0];
  auto const& disable = methods[1];
  auto connection = Connection();
  auto r = enable.await(*connection, Done(disable)).get();
  EXPECT_EQ(r.status().code(), StatusCode::kInternal);
  EXPECT_EQ(r.status().message(),
            "EnableService() operation completed with an invalid response "
            "type, name=operations/7");
}

TEST_F(ServiceUsageLongRunningTest, StartAndAwaitPollsUntilDone) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    // A fresh queue for each method makes TimerDurations().at(0) below the first wait of this
    // round, not of an earlier one.
    queue_ = ManualCompletionQueue::Create();
    polled_.clear();
    m.on_async_start(*stub_, [] {
      return make_ready_future(StatusOr<lro::Operation>(Pending()));
    });
    // The UNAVAILABLE poll is tolerated, the pending one continues the loop and the finished one
    // ends it, which makes the three polls checked below.
    ScriptPolls({Status(StatusCode::kUnavailable, "busy"), Pending(), Done(m)});
    auto connection = Connection();
    auto f = m.start_and_await(*connection);
    // No polling policy is passed in, so this pins the default first wait to the range from 1 s up
    // to, but not including, 2 s.
    auto const first = queue_->TimerDurations().at(0);
    EXPECT_GE(first, std::chrono::seconds(1));
    EXPECT_LT(first, std::chrono::seconds(2));
    while (!Ready(f) && queue_->FireNextTimer()) {
    }
    auto r = f.get();
    ASSERT_TRUE(r.ok()) << r.status();
    EXPECT_EQ(*r, ResponseBytes(m));
    EXPECT_THAT(polled_, SizeIs(3));
  }
}

TEST_F(ServiceUsageLongRunningTest, PollingPolicySpentAndRefusedPolls) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    polled_.clear();
    // The single answer repeats, so the operation never finishes and only the policy can end the
    // loop.
    ScriptPolls({Pending()});
    auto connection = Connection(Options{}.set<ServiceUsagePollingPolicyOption>(
        std::make_shared<CountingPollingPolicy>(1)));
    auto f = m.await(*connection, Pending());
    while (!Ready(f) && queue_->FireNextTimer()) {
    }
    auto r = f.get();
    // The last poll itself succeeded, so there is no error to pass on, and the loop reports
    // kDeadlineExceeded instead.
    EXPECT_EQ(r.status().code(), StatusCode::kDeadlineExceeded);
    EXPECT_EQ(r.status().message(),
              m.name + "() - polling loop terminated by polling policy");

    polled_.clear();
    ScriptPolls({Status(StatusCode::kPermissionDenied, "no")});
    // Uses the default policy, which gives up on a permission error after one poll. The connection
    // is a temporary, so the test's own reference to it is gone before the timers fire and the
    // polling has to carry on without it.
    auto g = m.await(*Connection(), Pending());
    while (!Ready(g) && queue_->FireNextTimer()) {
    }
    EXPECT_EQ(g.get().status().code(), StatusCode::kPermissionDenied);
    EXPECT_THAT(polled_, SizeIs(1));
  }
}

TEST_F(ServiceUsageLongRunningTest, DefaultStartsAreNotRepeated) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    // The mock would accept repeated calls, so these counters are what reveals a retry.
    int async_attempts = 0;
    int attempts = 0;
    m.on_async_start(*stub_, [&async_attempts] {
      ++async_attempts;
      return make_ready_future(StatusOr<lro::Operation>(
          Status(StatusCode::kUnavailable, "try later")));
    });
    m.on_start(*stub_, [&attempts] {
      ++attempts;
      return StatusOr<lro::Operation>(
          Status(StatusCode::kUnavailable, "try later"));
    });
    auto connection = Connection();
    // No timer is fired before get(), so the result must arrive without any backoff wait.
    auto r = m.start_and_await(*connection).get();
    auto s = m.start_only(*connection);
    EXPECT_EQ(async_attempts, 1);
    EXPECT_EQ(attempts, 1);
    for (auto const& status : {r.status(), s.status()}) {
      EXPECT_EQ(status.code(), StatusCode::kUnavailable);
      auto const& md = status.error_info().metadata();
      // UNAVAILABLE would normally invite another attempt; this metadata records that the loop
      // stopped because the call is not idempotent.
      EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.reason", "non-idempotent")));
      EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.function", m.name)));
    }
  }
}

TEST_F(ServiceUsageLongRunningTest, StartOnlyReturnsTheOperationAsSent) {
  for (auto const& m : Methods()) {
    // A finished operation must come back whole as well, not unpacked into its response.
    for (bool done : {false, true}) {
      SCOPED_TRACE(m.name + (done ? " done" : " pending"));
      auto const sent = done ? Done(m) : Pending();
      m.on_start(*stub_, [sent] { return StatusOr<lro::Operation>(sent); });
      auto r = m.start_only(*Connection());
      ASSERT_TRUE(r.ok()) << r.status();
      EXPECT_EQ(r->SerializeAsString(), sent.SerializeAsString());
      // No timer means no polling was scheduled, and the strict mock would also reject a poll.
      EXPECT_TRUE(queue_->TimerDurations().empty());
    }
  }
}

TEST_F(ServiceUsageLongRunningTest, TracingFormsShareOneSpanName) {
  auto catcher = std::make_shared<SpanCatcher>();
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    (void)catcher->GetSpans();
    // Left unset for now, so the start call stays outstanding and the test can look at the spans
    // in mid-operation.
    promise<StatusOr<lro::Operation>> start;
    m.on_async_start(*stub_, [&start] { return start.get_future(); });
    m.on_start(*stub_, [] { return StatusOr<lro::Operation>(Pending()); });
    auto traced = std::make_shared<ServiceUsageTracingConnection>(Connection());
    auto const span_name = "serviceusage_v1::ServiceUsageConnection::" + m.name;

    ASSERT_TRUE(m.start_only(*traced).ok());
    EXPECT_THAT(catcher->GetSpans(),
                ElementsAre(AllOf(SpanNamed(span_name),
                                  SpanHasAttribute("kv-cpp.status_code", "OK"))));

    // An operation without metadata is refused immediately, and the refusal still has to produce a
    // span carrying the error code.
    auto refused = m.await(*traced, lro::Operation{});
    EXPECT_TRUE(Ready(refused));
    EXPECT_THAT(catcher->GetSpans(),
                ElementsAre(AllOf(SpanNamed(span_name),
                                  SpanHasAttribute("kv-cpp.status_code",
                                                   "INVALID_ARGUMENT"))));

    auto f = m.start_and_await(*traced);
    // GetSpans() hands over only spans that ended since the last call, so an empty result shows
    // that the span stays open while the start is outstanding.
    EXPECT_THAT(catcher->GetSpans(), ::testing::IsEmpty());
    // The start answers with a finished operation, so no poll is needed and the span can end with
    // the whole operation rather than with the start call.
    start.set_value(Done(m));
    ASSERT_TRUE(f.get().ok());
    EXPECT_THAT(catcher->GetSpans(),
                ElementsAre(AllOf(SpanNamed(span_name),
                                  SpanHasAttribute("kv-cpp.status_code", "OK"))));
  }
}

}  // namespace
}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
