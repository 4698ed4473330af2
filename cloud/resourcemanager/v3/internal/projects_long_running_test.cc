// The five long-running Projects methods in their three forms, over a
// scripted stub and a manual completion queue (polls wait for the test to
// fire their timers), and through the tracing connection: what each method
// brings to the shared long-running templates (its metadata type, its
// policies and options, its start-only form, its span name). How the
// templates poll, cancel and extract is tested once, with them.
#include "cloud/resourcemanager/v3/internal/projects_connection_impl.h"

#include "cloud/background_threads.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/resourcemanager/v3/internal/projects_option_defaults.h"
#include "cloud/resourcemanager/v3/internal/projects_tracing_connection.h"
#include "cloud/resourcemanager/v3/projects_options.h"
#include "testing/client/manual_completion_queue.h"
#include "testing/client/mock_projects_stub.h"
#include "testing/client/opentelemetry_matchers.h"

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {
namespace {

using ::korvel::cloud::resourcemanager_v3::ProjectsConnection;
using ::korvel::cloud::resourcemanager_v3::ProjectsPollingPolicyOption;
using ::korvel::cloud::testing_util::ManualCompletionQueue;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Key;
using ::testing::Pair;
using ::testing::SizeIs;
using ::testing::StrictMock;
using ms = std::chrono::milliseconds;

using OperationFuture = future<StatusOr<lro::Operation>>;
using ProjectFuture = future<StatusOr<rm::Project>>;

// One long-running method: its name, metadata type, how to script its two
// start calls on the stub, and its three connection forms.
struct Method {
  // The bare method name. The tests also build the expected refusal message, error metadata and
  // span name from it, so it must match the method's spelling exactly.
  std::string name;
  // The full message name without a host; TypeUrl() puts the prefix in front where an operation
  // needs a type URL.
  std::string metadata_type;
  // Scripts the asynchronous start. The answer is a function rather than a value, so a test can
  // count attempts or hand out a future that is satisfied later.
  std::function<void(MockProjectsStub&, std::function<OperationFuture()>)>
      on_async_start;
  // Scripts the blocking start, which the start-only form uses.
  std::function<void(MockProjectsStub&,
                     std::function<StatusOr<lro::Operation>()>)>
      on_start;
  std::function<ProjectFuture(ProjectsConnection&)> start_and_await;
  std::function<StatusOr<lro::Operation>(ProjectsConnection&)> start_only;
  std::function<ProjectFuture(ProjectsConnection&, lro::Operation const&)>
      await;
};

// `#M` turns the method name into text and `##` pastes it into the mock and request names, so one
// argument yields a whole Method. The last three lambdas call overloads of the same name, told
// apart by their arguments: a request, a StartOnlyTag with a request, or an operation. `answer` is
// captured by value because the expectation outlives the call that installs it.
#define TW_PROJECTS_LRO_METHOD(M)                                           \
  Method {                                                                  \
    #M, "korvel.cloud.resourcemanager.v3." #M "Metadata",                   \
        [](MockProjectsStub& s, std::function<OperationFuture()> answer) {  \
          EXPECT_CALL(s, Async##M)                                          \
              .WillRepeatedly([answer](auto&, auto, auto, auto const&) {    \
                return answer();                                            \
              });                                                           \
        },                                                                  \
        [](MockProjectsStub& s,                                             \
           std::function<StatusOr<lro::Operation>()> answer) {              \
          EXPECT_CALL(s, M).WillRepeatedly(                                 \
              [answer](auto&, auto, auto const&) { return answer(); });     \
        },                                                                  \
        [](ProjectsConnection& c) { return c.M(rm::M##Request{}); },        \
        [](ProjectsConnection& c) {                                         \
          return c.M(StartOnlyTag{}, rm::M##Request{});                     \
        },                                                                  \
        [](ProjectsConnection& c, lro::Operation const& op) {               \
          return c.M(op);                                                   \
        }                                                                   \
  }

// Returns a new vector on each call. A range-for over the result keeps that vector alive for the
// whole loop, so the `&m` captures in the tests stay valid while their iteration runs.
std::vector<Method> Methods() {
  return {TW_PROJECTS_LRO_METHOD(CreateProject),
          TW_PROJECTS_LRO_METHOD(UpdateProject),
          TW_PROJECTS_LRO_METHOD(MoveProject),
          TW_PROJECTS_LRO_METHOD(DeleteProject),
          TW_PROJECTS_LRO_METHOD(UndeleteProject)};
}

std::string TypeUrl(std::string const& full_name) {
  return "type.korvelapis.com/" + full_name;
}

// `done` stays false, and the metadata carries a type URL with no payload, which is enough for the
// check of the metadata type. The default name is the one that the polling test expects to see in
// `polled_`.
lro::Operation Pending(Method const& m, std::string name = "operations/7") {
  lro::Operation op;
  op.set_name(std::move(name));
  op.mutable_metadata()->set_type_url(TypeUrl(m.metadata_type));
  return op;
}

rm::Project Made() {
  rm::Project p;
  p.set_name("projects/made");
  p.set_display_name("Made");
  return p;
}

// Keeps the name and metadata of Pending(), so a done and a pending operation of one method differ
// just in the flag and the packed response.
lro::Operation DoneWithProject(Method const& m) {
  auto op = Pending(m);
  op.set_done(true);
  op.mutable_response()->PackFrom(Made());
  return op;
}

// Takes the future by value, so callers move it in. get() blocks, and with a manual queue no other
// thread fires the timers: a test that expects polls must drive the queue until the future is
// ready before it calls this.
StatusOr<rm::Project> Get(ProjectFuture f) { return f.get(); }
// A wait of zero only looks at the state, so a test can ask whether a future is satisfied without
// blocking on one that is not.
bool Ready(ProjectFuture const& f) {
  return f.wait_for(ms(0)) == std::future_status::ready;
}

// Accepts `accepted` polls that did not end the operation, 3 ms apart.
class CountingPollingPolicy : public PollingPolicy {
 public:
  explicit CountingPollingPolicy(int accepted) : accepted_(accepted) {}
  // The clone starts with the count that is left here, not with the original one. An object that
  // is merely cloned and never asked itself therefore gives each loop the full count.
  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<CountingPollingPolicy>(accepted_);
  }
  // True means poll again. An OK status stands for a poll that succeeded but found the operation
  // still running. Because `&&` stops early, a status other than OK or UNAVAILABLE is refused
  // without using up the count.
  bool OnFailure(Status const& s) override {
    return (s.ok() || s.code() == StatusCode::kUnavailable) && accepted_-- > 0;
  }
  ms WaitPeriod() override { return ms(3); }

 private:
  int accepted_;
};

class ProjectsLongRunningTest : public ::testing::Test {
 protected:
  // A connection over the mock with the factory's defaults and `extra`;
  // the tests call it with no current options, so every policy comes from
  // the connection's own.
  std::shared_ptr<ProjectsConnection> Connection(Options extra = {}) {
    // Handing over the test's completion queue is what makes the connection's timers show up in
    // `queue_`, where the test fires them.
    auto options = ProjectsDefaultOptions(
        "", std::move(extra).set<GrpcCompletionQueueOption>(queue_->cq()));
    // Must come before the return statement, which moves `options` away.
    auto background = internal::MakeBackgroundThreadsFactory(options)();
    return std::make_shared<ProjectsConnectionImpl>(std::move(background),
                                                    stub_, std::move(options));
  }

  // Polls answer from `polls` (the last repeats) and are counted.
  void ScriptPolls(std::vector<StatusOr<lro::Operation>> polls) {
    // Replaces the script but leaves `polled_` alone. As the position in the script comes from the
    // size of `polled_`, a test that scripts polls in a loop clears that vector first.
    polls_ = std::move(polls);
    EXPECT_CALL(*stub_, AsyncGetOperation)
        .WillRepeatedly([this](auto&, auto, auto,
                               lro::GetOperationRequest const& r) {
          // Recorded before the index is computed, so the size is at least 1. With three scripted
          // answers the first poll gives min(1, 3) - 1 = 0 and a fourth gives min(4, 3) - 1 = 2,
          // the last one again. The script must hold at least one answer, or the unsigned
          // subtraction would wrap.
          polled_.push_back(r.name());
          auto const i = std::min(polled_.size(), polls_.size()) - 1;
          return make_ready_future(polls_[i]);
        });
  }
  void ExpectCancels() {
    EXPECT_CALL(*stub_, AsyncCancelOperation)
        .WillRepeatedly(
            [this](auto&, auto, auto, lro::CancelOperationRequest const& r) {
              cancelled_.push_back(r.name());
              return make_ready_future(Status{});
            });
  }

  // Replaced by a test that looks at the first timer for each method. Connection() reads it at the
  // time of the call, so a replacement has to be in place before that.
  std::shared_ptr<ManualCompletionQueue> queue_ =
      ManualCompletionQueue::Create();
  // Strict, so a stub call that a test did not script fails it. That is how the tests notice an
  // unwanted start, poll or cancel.
  std::shared_ptr<StrictMock<MockProjectsStub>> stub_ =
      std::make_shared<StrictMock<MockProjectsStub>>();
  std::vector<StatusOr<lro::Operation>> polls_;
  std::vector<std::string> polled_;
  std::vector<std::string> cancelled_;
};

TEST_F(ProjectsLongRunningTest, AwaitChecksTheMetadataType) {
  auto const methods = Methods();
  for (auto const& m : methods) {
    // The address difference is the index of `m`, which works because `methods` is a named vector
    // iterated by reference. The next entry wraps around: for UndeleteProject at index 4, (4 + 1)
    // % 5 = 0 picks CreateProject. The cast keeps the arithmetic signed, as the pointer difference
    // is.
    auto const& other =
        methods[(&m - methods.data() + 1) % static_cast<long>(methods.size())];
    // The text after the slash decides, whatever the host and path before it. A bare type name
    // without a slash, no metadata, and the metadata of a sibling method are refused.
    struct Case {
      std::string type_url;
      bool accepted;
    } const cases[] = {
        {TypeUrl(m.metadata_type), true},
        {"any.host/some/path/" + m.metadata_type, true},
        {m.metadata_type, false},
        {"", false},
        {TypeUrl(other.metadata_type), false},
    };
    for (auto const& c : cases) {
      SCOPED_TRACE(m.name + " " + c.type_url);
      auto op = DoneWithProject(m);
      if (c.type_url.empty()) {
        // This case is an operation with no metadata at all, rather than one whose metadata has an
        // empty type URL.
        op.clear_metadata();
      } else {
        op.mutable_metadata()->set_type_url(c.type_url);
      }
      auto connection = Connection();
      auto f = m.await(*connection, op);
      // Either way the answer is there at once: the operation is done, or
      // it is refused; nothing is sent (the mock is strict).
      ASSERT_TRUE(Ready(f));
      auto r = Get(std::move(f));
      if (c.accepted) {
        ASSERT_TRUE(r.ok()) << r.status();
        EXPECT_EQ(r->name(), "projects/made");
        continue;
      }
      EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
      EXPECT_EQ(r.status().message(), "operation does not correspond to " + m.name);
      auto const& md = r.status().error_info().metadata();
      EXPECT_THAT(md, Contains(Pair("kvtool-cpp.source.function", m.name)));
      // The test asks just for the presence of the key and leaves its value open.
      EXPECT_THAT(md, Contains(Key("operation")));
    }
  }
}

TEST_F(ProjectsLongRunningTest, StartAndAwaitPollsWithTheDefaultPolicy) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    // The timer checks below look at the count and at the front of the list, so timers of the
    // previous method must not be in the queue.
    queue_ = ManualCompletionQueue::Create();
    polled_.clear();
    m.on_async_start(*stub_, [&m] {
      return make_ready_future(StatusOr<lro::Operation>(Pending(m)));
    });
    // UNAVAILABLE is polled again; PERMISSION_DENIED ends the loop.
    ScriptPolls({Pending(m), Status(StatusCode::kUnavailable, "busy"),
                 Status(StatusCode::kPermissionDenied, "no")});
    auto connection = Connection();
    auto f = m.start_and_await(*connection);
    // One timer and no poll yet: the loop waits once before it first asks for the operation.
    ASSERT_EQ(queue_->PendingTimers(), 1u);
    // Checked as a range because the test does not rely on an exact delay, just on a default first
    // wait of at least one second and below two.
    auto const first = queue_->TimerDurations().front();
    EXPECT_GE(first, std::chrono::seconds(1));
    EXPECT_LT(first, std::chrono::seconds(2));
    // Each fired timer lets the loop go one step further. The second condition keeps the test from
    // spinning when there is nothing left to fire.
    while (!Ready(f) && queue_->FireNextTimer()) {
    }
    auto r = Get(std::move(f));
    EXPECT_EQ(r.status().code(), StatusCode::kPermissionDenied);
    EXPECT_EQ(r.status().message(), "no");
    EXPECT_THAT(polled_, ElementsAre("operations/7", "operations/7",
                                     "operations/7"));
  }
}

TEST_F(ProjectsLongRunningTest, PollingPolicySpentEndsWithDeadlineExceeded) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    polled_.clear();
    ScriptPolls({Pending(m)});
    auto connection = Connection(Options{}.set<ProjectsPollingPolicyOption>(
        std::make_shared<CountingPollingPolicy>(2)));
    // Awaiting a pending operation goes straight to polling; no start is scripted, so the strict
    // mock would report one.
    auto f = m.await(*connection, Pending(m));
    while (!Ready(f) && queue_->FireNextTimer()) {
    }
    auto r = Get(std::move(f));
    EXPECT_EQ(r.status().code(), StatusCode::kDeadlineExceeded);
    EXPECT_EQ(r.status().message(),
              m.name + "() - polling loop terminated by polling policy");
    // With a count of 2, the first pending answer takes it to 1 and the second to 0; the third is
    // refused, which makes three polls.
    EXPECT_THAT(polled_, SizeIs(3));
  }
}

TEST_F(ProjectsLongRunningTest, DefaultStartFailureIsNotRepeated) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    int attempts = 0;
    m.on_async_start(*stub_, [&attempts] {
      ++attempts;
      return make_ready_future(StatusOr<lro::Operation>(
          Status(StatusCode::kUnavailable, "try later")));
    });
    auto connection = Connection();
    // No timer has to be fired before this blocking call, because a start that is not repeated
    // satisfies the future at once. UNAVAILABLE is chosen as a code that polling does accept, so
    // the single attempt comes from idempotency and not from the code.
    auto r = Get(m.start_and_await(*connection));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(r.status().code(), StatusCode::kUnavailable);
    auto const& md = r.status().error_info().metadata();
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.reason", "non-idempotent")));
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.function", m.name)));
    // An empty list shows that no backoff was scheduled for a second attempt and that no polling
    // began.
    EXPECT_TRUE(queue_->TimerDurations().empty());
  }
}

TEST_F(ProjectsLongRunningTest, StartOnlyReturnsTheOperationAsSent) {
  for (auto const& m : Methods()) {
    for (bool done : {false, true}) {
      SCOPED_TRACE(m.name + (done ? " done" : " pending"));
      auto const sent = done ? DoneWithProject(m) : Pending(m);
      // For the second value of `done` this adds an expectation on the same mock method; gMock
      // tries the newest first, so the later answer serves. `sent` is copied since the earlier
      // expectation lives on until the mock is destroyed.
      m.on_start(*stub_, [sent] { return StatusOr<lro::Operation>(sent); });
      auto connection = Connection();
      auto r = m.start_only(*connection);
      ASSERT_TRUE(r.ok()) << r.status();
      // Comparing the serialized form covers the name, metadata, flag and packed response
      // together.
      EXPECT_EQ(r->SerializeAsString(), sent.SerializeAsString());
      EXPECT_TRUE(queue_->TimerDurations().empty());
    }
  }
}

TEST_F(ProjectsLongRunningTest, StartOnlyFailureIsNotRepeated) {
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    int attempts = 0;
    m.on_start(*stub_, [&attempts] {
      ++attempts;
      return StatusOr<lro::Operation>(
          Status(StatusCode::kUnavailable, "try later"));
    });
    auto connection = Connection();
    auto r = m.start_only(*connection);
    EXPECT_EQ(attempts, 1);
    EXPECT_THAT(r.status().error_info().metadata(),
                Contains(Pair("kvtool-cpp.retry.reason", "non-idempotent")));
  }
}

TEST_F(ProjectsLongRunningTest, EmptyPolicyOptionsFallBackToTheConnections) {
  // Current options that hold the policy options, but empty ones: the
  // connection's own policies serve, the polling policy's too.
  auto const m = Methods().front();
  ScriptPolls({DoneWithProject(m)});
  auto connection = Connection();
  internal::OptionsSpan span(
      Options{}
          .set<resourcemanager_v3::ProjectsRetryPolicyOption>(nullptr)
          .set<resourcemanager_v3::ProjectsBackoffPolicyOption>(nullptr)
          .set<resourcemanager_v3::ProjectsConnectionIdempotencyPolicyOption>(
              nullptr)
          .set<ProjectsPollingPolicyOption>(nullptr));
  auto f = m.await(*connection, Pending(m));
  ASSERT_EQ(queue_->PendingTimers(), 1u);
  // A first wait of a second or more shows that the connection's default polling policy was taken
  // in place of the null one.
  EXPECT_GE(queue_->TimerDurations().front(), std::chrono::seconds(1));
  queue_->FireTimers();
  auto r = Get(std::move(f));
  ASSERT_TRUE(r.ok()) << r.status();
}

TEST_F(ProjectsLongRunningTest, TracingFormsShareOneSpanName) {
  auto catcher = std::make_shared<SpanCatcher>();
  for (auto const& m : Methods()) {
    SCOPED_TRACE(m.name);
    (void)catcher->GetSpans();
    // Holds back the answer to the start, so the test can look at the spans while the operation is
    // still unanswered.
    promise<StatusOr<lro::Operation>> start;
    m.on_async_start(*stub_, [&start] { return start.get_future(); });
    m.on_start(*stub_, [&m] { return StatusOr<lro::Operation>(Pending(m)); });
    auto traced = std::make_shared<ProjectsTracingConnection>(
        Connection());
    auto const span_name =
        "resourcemanager_v3::ProjectsConnection::" + m.name;

    // Start only: ended at once.
    ASSERT_TRUE(m.start_only(*traced).ok());
    EXPECT_THAT(catcher->GetSpans(),
                ElementsAre(AllOf(SpanNamed(span_name),
                                  SpanHasAttribute("kv-cpp.status_code", "OK"))));

    // A refused await: ended at once, with the refusal.
    auto refused = m.await(*traced, lro::Operation{});
    EXPECT_TRUE(Ready(refused));
    EXPECT_THAT(catcher->GetSpans(),
                ElementsAre(AllOf(SpanNamed(span_name),
                                  SpanHasAttribute("kv-cpp.status_code",
                                                   "INVALID_ARGUMENT"))));

    // Start and await: ended when the future is satisfied.
    auto f = m.start_and_await(*traced);
    // Nothing has been caught yet, which proves that the span stays open for as long as the future
    // is unsatisfied.
    EXPECT_THAT(catcher->GetSpans(), ::testing::IsEmpty());
    auto done = DoneWithProject(m);
    // Code 5 is NOT_FOUND in gRPC's status codes. The operation is already done, so its error
    // reaches the caller without a poll, and none is scripted here.
    done.mutable_error()->set_code(5);
    done.mutable_error()->set_message("gone");
    start.set_value(done);
    EXPECT_EQ(Get(std::move(f)).status().code(), StatusCode::kNotFound);
    EXPECT_THAT(catcher->GetSpans(),
                ElementsAre(AllOf(SpanNamed(span_name),
                                  SpanHasAttribute("kv-cpp.status_code",
                                                   "NOT_FOUND"))));
  }
}

}  // namespace
}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
