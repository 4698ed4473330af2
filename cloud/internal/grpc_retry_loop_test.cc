#include "cloud/internal/grpc_retry_loop.h"

#include "cloud/grpc_options.h"
#include "testing/client/counting_retry_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Pair;
using ::testing::StartsWith;
using ms = std::chrono::milliseconds;

struct TestTraits {
  static bool IsPermanentFailure(Status const& s) {
    return s.code() != StatusCode::kUnavailable;
  }
};

using CountingRetryPolicy = testing_util::TraitCountingRetryPolicy<TestTraits>;
using testing_util::SteppingBackoff;

Status Unavailable() { return Status(StatusCode::kUnavailable, "try later"); }
Status Denied() { return Status(StatusCode::kPermissionDenied, "go away"); }
Status UnavailableWithRetryInfo() {
  auto s = Unavailable();
  SetRetryInfo(s, RetryInfo(std::chrono::seconds(5)));
  return s;
}

TEST(GrpcRetryLoopTest, Outcomes) {
  struct Case {
    std::string name;
    std::unique_ptr<RetryPolicy> policy;
    Idempotency idempotency;
    bool server_retries;
    std::vector<StatusOr<int>> answers;
    StatusCode code;
    std::string message;  // prefix of the final message ("" for success)
    std::string reason;
    std::string on_entry;  // "" when the key is not expected
    int attempts;
    std::vector<ms> sleeps;
  };
  std::vector<Case> cases;
  cases.push_back({"transient twice then success",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kIdempotent, false,
                   {Unavailable(), Unavailable(), 42}, StatusCode::kOk, "", "",
                   "", 3, {ms(10), ms(20)}});
  cases.push_back({"permanent error", std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kIdempotent, false,
                   {Denied()}, StatusCode::kPermissionDenied,
                   "Permanent error, with a last message of go away",
                   "permanent-error", "", 1, {}});
  cases.push_back({"non-idempotent is sent once",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kNonIdempotent, false,
                   {Unavailable()}, StatusCode::kUnavailable,
                   "Error in non-idempotent operation: try later",
                   "non-idempotent", "", 1, {}});
  cases.push_back({"budget spent", std::make_unique<CountingRetryPolicy>(2),
                   Idempotency::kIdempotent, false,
                   {Unavailable(), Unavailable()}, StatusCode::kUnavailable,
                   "Retry policy exhausted, with a last message of try later",
                   "retry-policy-exhausted", "false", 2, {ms(10)}});
  cases.push_back({"exhausted before the first attempt",
                   std::make_unique<LimitedTimeRetryPolicy<TestTraits>>(ms(0)),
                   Idempotency::kIdempotent, false,
                   {}, StatusCode::kDeadlineExceeded,
                   "Retry policy exhausted before first request attempt",
                   "retry-policy-exhausted", "true", 0, {}});
  cases.push_back({"server retry delay ignored unless enabled",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kIdempotent, false,
                   {UnavailableWithRetryInfo(), 42}, StatusCode::kOk, "", "",
                   "", 2, {ms(10)}});
  cases.push_back({"server retry delay honoured when enabled",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kIdempotent, true,
                   {UnavailableWithRetryInfo(), 42}, StatusCode::kOk, "", "",
                   "", 2, {ms(5000)}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    int attempts = 0;
    int setups = 0;
    std::vector<ms> sleeps;
    std::set<grpc::ClientContext*> contexts;
    auto const deadline =
        std::chrono::system_clock::now() + std::chrono::hours(1);
    auto options =
        Options{}
            .set<EnableServerRetriesOption>(c.server_retries)
            .set<GrpcSetupOption>([&](grpc::ClientContext& context) {
              ++setups;
              context.set_deadline(deadline);
            });
    auto call = [&](grpc::ClientContext& context, Options const& opts,
                    int const& request) -> StatusOr<int> {
      // Each attempt has its own context, already configured.
      EXPECT_EQ(setups, attempts + 1);
      EXPECT_EQ(context.deadline(), deadline);
      contexts.insert(&context);
      EXPECT_TRUE(opts.has<GrpcSetupOption>());
      EXPECT_EQ(request, 7);
      auto const i = static_cast<std::size_t>(attempts++);
      if (i < c.answers.size()) return c.answers[i];
      ADD_FAILURE() << "attempt past the script";
      return Denied();
    };
    auto result = GrpcRetryLoop(std::move(c.policy),
                                std::make_unique<SteppingBackoff>(),
                                c.idempotency, call, options, 7, "GetThing",
                                [&](ms d) { sleeps.push_back(d); });
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(setups, c.attempts);
    EXPECT_THAT(sleeps, ElementsAreArray(c.sleeps));
    if (c.code == StatusCode::kOk) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, 42);
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.status().code(), c.code);
    EXPECT_THAT(result.status().message(), StartsWith(c.message));
    auto const& metadata = result.status().error_info().metadata();
    EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    EXPECT_THAT(metadata,
                Contains(Pair("kvtool-cpp.retry.function", "GetThing")));
    if (!c.on_entry.empty()) {
      EXPECT_THAT(metadata,
                  Contains(Pair("kvtool-cpp.retry.on-entry", c.on_entry)));
    }
  }
}

TEST(GrpcRetryLoopTest, DefaultSleeperWithZeroBackoff) {
  class ZeroBackoff : public BackoffPolicy {
   public:
    std::unique_ptr<BackoffPolicy> clone() const override {
      return std::make_unique<ZeroBackoff>();
    }
    ms OnCompletion() override { return ms(0); }
  };
  int attempts = 0;
  auto result = GrpcRetryLoop(
      std::make_unique<CountingRetryPolicy>(5), std::make_unique<ZeroBackoff>(),
      Idempotency::kIdempotent,
      [&](grpc::ClientContext&, Options const&, int const&) -> StatusOr<int> {
        if (attempts++ < 2) return Unavailable();
        return 1;
      },
      Options{}, 0, "GetThing");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(attempts, 3);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
