// The allowed-locations manager over a hand-run completion queue, a fake
// clock and a fake IAM stub, so every state change happens at a point the
// test chooses; and over real background threads (also under
// ThreadSanitizer) for its destruction and the decorator chain.
#include "cloud/internal/oauth2_regional_access_boundary_token_manager.h"

#include <deque>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/internal/background_threads_impl.h"
#include "cloud/internal/oauth2_background_credentials.h"
#include "cloud/internal/oauth2_logging_credentials.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::ScopedLog;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;
using TimePoint = std::chrono::system_clock::time_point;

// Also where FakeClock starts, so a value stored before the clock is moved expires at kT0 + 6
// hours.
auto const kT0 = TimePoint(seconds(1700000000));
constexpr char kEndpoint[] = "https://tarnwell.korvel.cloud";

// Decides only the expiry given to a stored value. The time at which a header is asked for is a
// separate argument, so tests can move one without the other.
class FakeClock : public internal::SystemClock {
 public:
  TimePoint Now() const override {
    std::lock_guard<std::mutex> lk(mu_);
    return now_;
  }
  void Set(TimePoint t) {
    std::lock_guard<std::mutex> lk(mu_);
    now_ = t;
  }

 private:
  mutable std::mutex mu_;
  TimePoint now_ = kT0;
};

// Deferred work and timers that run only when the test says so.
class ManualQueue : public internal::RestPureCompletionQueueInterface {
 public:
  void Run() override {}
  void Shutdown() override {}
  void CancelAll() override {}
  future<StatusOr<TimePoint>> MakeDeadlineTimer(TimePoint) override {
    // The deadline is ignored; like the relative timers, this one completes only through
    // FireTimers.
    return NewTimer();
  }
  future<StatusOr<TimePoint>> MakeRelativeTimer(
      std::chrono::nanoseconds d) override {
    // Recorded so that a test can check how the back-off grows without waiting for it.
    delays.push_back(std::chrono::duration_cast<milliseconds>(d));
    return NewTimer();
  }
  void RunAsync(std::unique_ptr<internal::RunAsyncBase> f) override {
    work.push_back(std::move(f));
  }

  // Runs what was queued before the call and returns how many items that was. The batch is moved
  // out first, so work queued by a running item waits for the next call and does not disturb the
  // loop.
  std::size_t RunPending() {
    auto n = work.size();
    auto batch = std::move(work);
    // A moved-from vector has an unspecified content, so it is emptied explicitly.
    work.clear();
    for (auto& f : batch) f->exec();
    return n;
  }
  // Completes every pending timer. The manager only checks that its timer is ready and throws the
  // value away, so any time will do.
  void FireTimers() {
    for (auto& p : timers) p.set_value(kT0);
    // A promise can be fulfilled only once, so the used ones must go before the next call.
    timers.clear();
  }

  std::vector<std::unique_ptr<internal::RunAsyncBase>> work;
  std::vector<promise<StatusOr<TimePoint>>> timers;
  std::vector<milliseconds> delays;

 private:
  // The promise stays in `timers` and its future goes to the caller, which leaves the timer
  // pending until the test fires it.
  future<StatusOr<TimePoint>> NewTimer() {
    timers.emplace_back();
    return timers.back().get_future();
  }
};

// Answers lookups from a scripted list and records each call with a prefix for its overload, so a
// test sees which kind of request arrived and with what values.
class FakeIamStub : public MinimalIamCredentialsRest {
 public:
  StatusOr<AccessToken> GenerateAccessToken(
      GenerateAccessTokenRequest const&) override {
    return Status(StatusCode::kUnimplemented, "not here");
  }
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkforcePoolAllowedLocationsRequest const& r) override {
    return Next("workforce:" + r.pool_id);
  }
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkloadIdentityPoolAllowedLocationsRequest const& r) override {
    return Next("workload:" + r.project_id + "/" + r.pool_id);
  }
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      ServiceAccountAllowedLocationsRequest const& r) override {
    return Next("sa:" + r.service_account_email);
  }
  StatusOr<std::string> universe_domain(Options const&) const override {
    return std::string("korvel.cloud");
  }

  std::deque<StatusOr<AllowedLocationsResponse>> answers;
  std::vector<std::string> calls;

 private:
  StatusOr<AllowedLocationsResponse> Next(std::string call) {
    calls.push_back(std::move(call));
    // A lookup the test did not plan for gets an INTERNAL error, which the manager does not retry,
    // so it shows up as one extra call rather than a long loop.
    if (answers.empty()) return Status(StatusCode::kInternal, "no answer");
    auto a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
};

// A kind that asks for a lookup (or not) and hands out a fixed token.
class LookupKind : public Credentials {
 public:
  explicit LookupKind(oauth2_internal::AllowedLocationsRequest request)
      : request_(std::move(request)) {}
  StatusOr<AccessToken> GetToken(TimePoint now) override {
    return AccessToken{"kind-token", now + hours(1)};
  }
  oauth2_internal::AllowedLocationsRequest AllowedLocationsRequest()
      const override {
    return request_;
  }

 private:
  oauth2_internal::AllowedLocationsRequest request_;
};

// The manager only uses the encoded string; the location list is filler.
AllowedLocationsResponse Locations(std::string encoded) {
  return AllowedLocationsResponse{{"us-east1"}, std::move(encoded)};
}

class ManagerTest : public ::testing::Test {
 protected:
  // Builds a manager on the fixture's queue, stub and clock. The sleeper records each pause
  // instead of waiting, so retries take no real time and can be counted.
  std::shared_ptr<RegionalAccessBoundaryTokenManager> Make(
      oauth2_internal::AllowedLocationsRequest request =
          ServiceAccountAllowedLocationsRequest{"sa@p.example"},
      AllowedLocationsResponse initial = {}) {
    return std::make_shared<RegionalAccessBoundaryTokenManager>(
        std::make_shared<LookupKind>(std::move(request)), stub_,
        internal::RestPureCompletionQueue(queue_), Options{},
        [] {
          // The starting delay and cap are tiny but are never waited for: the manual queue only
          // notes them.
          return std::make_unique<internal::ExponentialBackoffPolicy>(
              milliseconds(2), milliseconds(8), 2.0);
        },
        clock_, std::move(initial),
        std::make_unique<
            RegionalAccessBoundaryTokenManager::RefreshTokenLimitedTimeRetryPolicy>(
            milliseconds(60000)),
        std::make_unique<internal::ExponentialBackoffPolicy>(
            milliseconds(1), milliseconds(5), 2.0),
        [this](milliseconds d) { sleeps_.push_back(d); });
  }

  // The header value at `now`, "" for none.
  static std::string Header(RegionalAccessBoundaryTokenManager& m, TimePoint now,
                            std::string const& endpoint = kEndpoint) {
    // Checks on each call that the result is not an error, then folds the empty header into "" so
    // that tests can compare plain strings.
    auto h = m.AllowedLocationsHeader(now, endpoint);
    EXPECT_TRUE(h.ok());
    if (!h || h->empty()) return "";
    EXPECT_EQ(h->name().name(), "x-allowed-locations");
    EXPECT_EQ(h->values().size(), 1U);
    return h->values().front();
  }

  std::shared_ptr<ManualQueue> queue_ = std::make_shared<ManualQueue>();
  std::shared_ptr<FakeIamStub> stub_ = std::make_shared<FakeIamStub>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::vector<milliseconds> sleeps_;
};

TEST(AllowedLocationsEndpoint, Table) {
  struct Case {
    std::string endpoint;
    bool qualifies;
  } const cases[] = {
      {"https://tarnwell.korvel.cloud", true},
      {"tarnwell.korvel.cloud", true},
      {"https://iamcredentials.korvel.cloud", true},
      {"https://tarnwell.us-east1.rep.korvel.cloud", false},
      {"https://tarnwell.us-east1.rep.sandbox.korvel.cloud", false},
      {"https://tarnwell.us-east1.rep.mtls.korvel.cloud", false},
      {"https://tarnwell.us-east1.rep.mtls.sandbox.korvel.cloud", false},
      {"https://tarnwell.other-universe.example", false},
      {"https://tarnwell.korvel.cloud.example", false},
      {"https://korvel.cloud", false},
      {"https://tarnwell.KORVEL.CLOUD", false},
      {"", false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(QualifiesForAllowedLocations(c.endpoint), c.qualifies) << c.endpoint;
  }
}

// With no request to make, neither a global, a regional nor a meaningless endpoint may queue any
// work.
TEST_F(ManagerTest, NoLookupWithoutARequest) {
  auto m = Make(std::monostate{});
  for (auto const* endpoint : {kEndpoint, "https://x.rep.korvel.cloud", "h"}) {
    EXPECT_EQ(Header(*m, kT0, endpoint), "");
  }
  EXPECT_EQ(queue_->RunPending(), 0U);
  EXPECT_TRUE(stub_->calls.empty());
}

TEST_F(ManagerTest, StateTableThroughOneFetch) {
  auto m = Make();
  // The first answer serves the empty cache, the second the refresh that starts after five hours.
  stub_->answers.push_back(Locations("0xA1"));
  stub_->answers.push_back(Locations("0xB2"));

  // Empty cache: no header and exactly one refresh, however many calls.
  EXPECT_EQ(Header(*m, kT0), "");
  EXPECT_EQ(Header(*m, kT0), "");
  EXPECT_EQ(queue_->work.size(), 1U);
  EXPECT_EQ(queue_->RunPending(), 1U);
  EXPECT_THAT(stub_->calls, ElementsAre("sa:sa@p.example"));

  // The steps share one manager and run in order, so `queued` is the total at that point, not what
  // the step itself added. The first fetch was stored at kT0: the refresh window opens just after
  // 5 hours, so exactly 5 hours queues nothing, and at exactly 6 hours the value is no longer
  // valid.
  struct Step {
    TimePoint now;
    std::string endpoint;
    std::string header;
    std::size_t queued;  // refreshes queued and not run yet
  } const steps[] = {
      {kT0, kEndpoint, "0xA1", 0},
      {kT0 + hours(5), kEndpoint, "0xA1", 0},
      // Regional and foreign endpoints: nothing, even past the refresh mark.
      {kT0 + hours(5) + seconds(1), "https://t.us.rep.korvel.cloud", "", 0},
      {kT0 + hours(5) + seconds(1), "https://t.example", "", 0},
      {kT0 + hours(5) + seconds(1), kEndpoint, "0xA1", 1},
      // The refresh is still pending: no second one.
      {kT0 + hours(5) + seconds(2), kEndpoint, "0xA1", 1},
      {kT0 + hours(6), kEndpoint, "", 1},
  };
  for (auto const& s : steps) {
    SCOPED_TRACE(std::to_string((s.now - kT0).count()) + " " + s.endpoint);
    EXPECT_EQ(Header(*m, s.now, s.endpoint), s.header);
    EXPECT_EQ(queue_->work.size(), s.queued);
  }
  // The refresh stores its value with an expiry from the clock.
  clock_->Set(kT0 + hours(6));
  // The clock now stands at 6 hours, so the new value is good until 12: it is still sent one
  // second before that and gone at the exact hour.
  EXPECT_EQ(queue_->RunPending(), 1U);
  EXPECT_EQ(Header(*m, kT0 + hours(6)), "0xB2");
  EXPECT_EQ(Header(*m, kT0 + hours(12) - seconds(1)), "0xB2");
  EXPECT_EQ(Header(*m, kT0 + hours(12)), "");
  // Both lookups succeeded at the first attempt, so the retry loop had no reason to pause.
  EXPECT_TRUE(sleeps_.empty());
}

TEST_F(ManagerTest, NoLocationsValueSendsNothingAndRefreshesNothingForFiveHours) {
  auto m = Make(WorkforcePoolAllowedLocationsRequest{"pool-1"});
  // This value is cached for the usual time but sends no header, so from outside only the absence
  // of queued work tells it from an empty cache.
  stub_->answers.push_back(Locations("0x0"));
  EXPECT_EQ(Header(*m, kT0), "");
  queue_->RunPending();
  for (auto t : {kT0, kT0 + hours(1), kT0 + hours(5)}) {
    EXPECT_EQ(Header(*m, t), "");
    EXPECT_TRUE(queue_->work.empty());
  }
  // One second into the last hour a refresh is queued as for any other value. It is not run, which
  // is why the stub has seen one call.
  EXPECT_EQ(Header(*m, kT0 + hours(5) + seconds(1)), "");
  EXPECT_EQ(queue_->work.size(), 1U);
  EXPECT_THAT(stub_->calls, ElementsAre("workforce:pool-1"));
}

TEST_F(ManagerTest, RetriesOnlyUnavailable) {
  struct Case {
    std::vector<StatusOr<AllowedLocationsResponse>> answers;
    std::size_t attempts;
    std::string header;
  };
  // In the first case the second answer must stay unused: if a denied lookup were retried, "0xNO"
  // would appear as the header.
  Case const cases[] = {
      {{Status(StatusCode::kPermissionDenied, "denied"), Locations("0xNO")}, 1, ""},
      {{Status(StatusCode::kUnavailable, "try again"),
        Status(StatusCode::kUnavailable, "try again"), Locations("0xC3")},
       3, "0xC3"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.attempts);
    auto queue = std::make_shared<ManualQueue>();
    // Make reads this member, so each case gets a queue free of the timers and work of the one
    // before.
    queue_ = queue;
    stub_->calls.clear();
    stub_->answers.assign(c.answers.begin(), c.answers.end());
    sleeps_.clear();
    auto m = Make(WorkloadIdentityPoolAllowedLocationsRequest{"proj", "pool"});
    EXPECT_EQ(Header(*m, kT0), "");
    queue->RunPending();
    EXPECT_EQ(stub_->calls.size(), c.attempts);
    // Pauses fall between attempts only: three attempts give two, a single one gives none.
    EXPECT_EQ(sleeps_.size(), c.attempts - 1);
    EXPECT_EQ(Header(*m, kT0), c.header);
  }
}

TEST_F(ManagerTest, FailureBacksOffUntilItsTimerFires) {
  auto m = Make();
  // One answer per refresh, as PERMISSION_DENIED is not retried within a refresh.
  stub_->answers.push_back(Status(StatusCode::kPermissionDenied, "denied"));
  stub_->answers.push_back(Status(StatusCode::kPermissionDenied, "denied"));
  stub_->answers.push_back(Locations("0xD4"));
  // Must exist before the refresh runs, because the warning is written during RunPending.
  ScopedLog log;
  EXPECT_EQ(Header(*m, kT0), "");
  queue_->RunPending();
  EXPECT_THAT(log.ExtractLines(),
              Contains(HasSubstr("AllowedLocations refresh failed with status="
                                 "PERMISSION_DENIED")));
  // Inside the back-off: no refresh.
  EXPECT_EQ(Header(*m, kT0 + seconds(1)), "");
  EXPECT_TRUE(queue_->work.empty());
  queue_->FireTimers();
  // The timer has fired, so this call consumes it and queues a refresh. It still gets no header
  // itself, because the failure emptied the cache.
  EXPECT_EQ(Header(*m, kT0 + seconds(2)), "");
  EXPECT_EQ(queue_->RunPending(), 1U);
  // Two failures in a row: the second delay comes from the same series.
  ASSERT_EQ(queue_->delays.size(), 2U);
  // These are lower bounds: the series starts at 2 ms and doubles. A new policy for the second
  // failure would start at 2 ms again.
  EXPECT_GE(queue_->delays[0], milliseconds(2));
  EXPECT_GE(queue_->delays[1], milliseconds(4));
  EXPECT_TRUE(queue_->work.empty());
  queue_->FireTimers();
  EXPECT_EQ(Header(*m, kT0 + seconds(3)), "");
  queue_->RunPending();
  EXPECT_EQ(Header(*m, kT0 + seconds(3)), "0xD4");
  // Three refreshes with one attempt each; the call made during the back-off added none.
  EXPECT_EQ(stub_->calls.size(), 3U);
}

TEST_F(ManagerTest, InitialValueIsSentAtOnce) {
  auto m = Make(ServiceAccountAllowedLocationsRequest{"sa@p.example"},
                Locations("0xE5"));
  // An initial value counts as fetched when the manager was built, which is kT0 on the fake clock.
  // It therefore needs no lookup up to and including 5 hours and is gone at 6.
  EXPECT_EQ(Header(*m, kT0), "0xE5");
  EXPECT_EQ(Header(*m, kT0 + hours(5)), "0xE5");
  EXPECT_TRUE(queue_->work.empty());
  EXPECT_EQ(Header(*m, kT0 + hours(6)), "");
}

TEST_F(ManagerTest, ForwardsEverythingElseAndALoggingLayerAnswersItsDefault) {
  auto m = Make(ServiceAccountAllowedLocationsRequest{"sa@p.example"},
                Locations("0xF6"));
  EXPECT_EQ(m->GetToken(kT0)->token, "kind-token");
  EXPECT_TRUE(std::holds_alternative<ServiceAccountAllowedLocationsRequest>(
      m->AllowedLocationsRequest()));
  // Two headers come back: the wrapped credentials' authorization and the manager's allowed
  // locations.
  auto headers = AuthenticationHeaders(*m, kT0, kEndpoint);
  ASSERT_TRUE(headers.ok());
  EXPECT_EQ(headers->size(), 2U);

  // The logging layer does not pass the allowed-locations call on to the manager, so only the
  // authorization header is left although the manager holds a valid value.
  LoggingCredentials logged("rab", TracingOptions{}, m);
  headers = AuthenticationHeaders(logged, kT0, kEndpoint);
  ASSERT_TRUE(headers.ok());
  ASSERT_EQ(headers->size(), 1U);
  EXPECT_EQ(headers->front().name().name(), "authorization");
}

// A stub whose lookup blocks until the test lets it answer.
class BlockingStub : public FakeIamStub {
 public:
  // Overriding one overload hides the others of the same name, so the using-declaration below
  // brings them back.
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      ServiceAccountAllowedLocationsRequest const&) override {
    // Tells the test that the lookup has begun, then blocks until it may answer. This works for a
    // single call, as a promise takes only one value.
    entered.set_value();
    release_future.get();
    // A retryable status on purpose: only the stop signal keeps the loop from trying again.
    return Status(StatusCode::kUnavailable, "gone");
  }
  using FakeIamStub::AllowedLocations;
  promise<void> entered;
  promise<void> release;
  // Declared after `release`, from which it is initialised.
  future<void> release_future = release.get_future();
};

TEST(ManagerThreads, DestroyedWithATaskInFlight) {
  // One real thread, which the blocked lookup occupies while the test destroys the manager.
  internal::AutomaticallyCreatedBackgroundThreadsImpl<
      internal::RestPureCompletionQueue>
      threads(1);
  auto stub = std::make_shared<BlockingStub>();
  auto entered = stub->entered.get_future();
  // The null factory and clock select the defaults, and this constructor leaves the sleeper empty,
  // so pauses wait on the manager's stop signal.
  auto m = std::make_shared<RegionalAccessBoundaryTokenManager>(
      std::make_shared<LookupKind>(ServiceAccountAllowedLocationsRequest{"a@b"}),
      stub, threads.cq(), Options{}, nullptr, nullptr,
      AllowedLocationsResponse{});
  EXPECT_FALSE(m->AllowedLocationsHeader(std::chrono::system_clock::now(),
                                         kEndpoint)
                   ->values()
                   .size());
  // Without this wait the manager might be destroyed before the task had started, and no lookup
  // would be in flight.
  entered.get();
  std::weak_ptr<RegionalAccessBoundaryTokenManager> weak = m;
  m.reset();
  // The test held the only strong reference; the running task has a weak one and does not keep the
  // manager alive.
  EXPECT_TRUE(weak.expired());
  // The destroyed manager stopped the retries: the loop ends after this
  // attempt instead of sleeping between UNAVAILABLE answers.
  stub->release.set_value();
  threads.Shutdown();
  EXPECT_EQ(threads.pool_size(), 0U);
}

TEST(ManagerThreads, DestroyedWithABackOffTimerPending) {
  internal::AutomaticallyCreatedBackgroundThreadsImpl<
      internal::RestPureCompletionQueue>
      threads(1);
  auto stub = std::make_shared<FakeIamStub>();
  stub->answers.push_back(Status(StatusCode::kPermissionDenied, "denied"));
  auto m = std::make_shared<RegionalAccessBoundaryTokenManager>(
      std::make_shared<LookupKind>(ServiceAccountAllowedLocationsRequest{"a@b"}),
      stub, threads.cq(), Options{},
      [] {
        // An hour cannot pass during the test, so the timer is still pending when the manager is
        // destroyed.
        return std::make_unique<internal::ExponentialBackoffPolicy>(
            hours(1), hours(2), 2.0);
      },
      nullptr, AllowedLocationsResponse{});
  auto now = std::chrono::system_clock::now();
  (void)m->AllowedLocationsHeader(now, kEndpoint);
  // The refresh ends on the queue's thread; work queued after it runs after
  // it, so this marks the point where the back-off timer exists.
  promise<void> after;
  auto done = after.get_future();
  threads.cq().RunAsync([&after] { after.set_value(); });
  done.get();
  (void)m->AllowedLocationsHeader(now, kEndpoint);
  m.reset();
  threads.Shutdown();
  // The second header call fell within the back-off and started no lookup.
  EXPECT_EQ(stub->calls.size(), 1U);
}

TEST(ManagerDecorate, NonEmptyRequestBuildsTheBackgroundStage) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, R"({"locations":["us-east1"],"encodedLocations":"0xA"})");
  promise<void> asked;
  auto asked_future = asked.get_future();
  // A promise accepts one value, so only the first request for a client may signal, however often
  // the factory is called.
  bool first = true;
  HttpClientFactory factory = [&](Options const&) {
    if (first) asked.set_value();
    first = false;
    return fake->Handle();
  };
  for (bool logging : {false, true}) {
    auto options = logging ? Options{}.set<LoggingComponentsOption>({"auth"})
                           : Options{};
    auto creds = rest_internal::Decorate(
        std::make_shared<LookupKind>(ServiceAccountAllowedLocationsRequest{"a@b.example"}),
        factory, options);
    if (!logging) {
      // Without logging, the stage that owns the background thread is the outermost layer.
      ASSERT_NE(dynamic_cast<BackgroundCredentials*>(creds.get()), nullptr);
      auto h = creds->AllowedLocationsHeader(std::chrono::system_clock::now(),
                                             kEndpoint);
      ASSERT_TRUE(h.ok());
      EXPECT_TRUE(h->empty());
      // Wait until the lookup has asked for its client. If the credentials were destroyed earlier,
      // the stop signal could cancel the lookup before its first attempt and no request would be
      // recorded.
      asked_future.get();
    } else {
      // With logging on, that layer is outermost and answers the call itself with an error, so no
      // lookup starts in this round.
      ASSERT_NE(dynamic_cast<LoggingCredentials*>(creds.get()), nullptr);
      EXPECT_FALSE(creds->AllowedLocationsHeader(std::chrono::system_clock::now(),
                                                 kEndpoint)
                       .ok());
    }
    EXPECT_EQ(creds->GetToken(kT0)->token, "kind-token");
    // Destruction joins the stage's thread after its lookup ends.
    creds.reset();
  }
  auto requests = fake->requests();
  // One request over both rounds, from the round without logging.
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_THAT(requests[0].url,
              HasSubstr("/v1/projects/-/serviceAccounts/a@b.example/allowedLocations"));
  // The lookup is authorised with the wrapped credentials' own token.
  EXPECT_EQ(requests[0].headers.at("authorization"),
            std::vector<std::string>{"Bearer kind-token"});
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
