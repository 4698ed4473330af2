// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/future.h"
#include "cloud/status_or.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvel {
namespace cloud {
namespace {

using ::testing::HasSubstr;

// Runs `f` and returns the code of the std::future_error it throws. An exception of another type
// passes through and fails the test; when nothing is thrown, a failure is recorded and a zero code
// returned.
std::future_errc ErrcOf(std::function<void()> const& f) {
  try {
    f();
  } catch (std::future_error const& e) {
    return static_cast<std::future_errc>(e.code().value());
  }
  ADD_FAILURE() << "no future_error thrown";
  return std::future_errc{};
}

struct ErrorCase {
  std::string name;
  std::function<void()> action;
  std::future_errc expected;
};

// The cases reach an error in three ways: calling twice, using an object without a shared state,
// and losing the promise before a value is set. Only the code is compared, not which statement of
// a case threw.
TEST(FutureTest, MisuseRaisesTheMatchingFutureError) {
  std::vector<ErrorCase> cases = {
      {"second get_future",
       [] {
         promise<int> p;
         auto f = p.get_future();
         p.get_future();
       },
       std::future_errc::future_already_retrieved},
      {"set_value twice",
       [] {
         promise<int> p;
         p.set_value(1);
         p.set_value(2);
       },
       std::future_errc::promise_already_satisfied},
      {"set_value on moved-from promise",
       [] {
         promise<int> p;
         // The move takes the shared state with it, so `p` has none left and the next call reports
         // no_state, although no value was ever set.
         promise<int> q(std::move(p));
         p.set_value(1);
       },
       std::future_errc::no_state},
      {"get_future on moved-from promise",
       [] {
         promise<void> p;
         promise<void> q(std::move(p));
         p.get_future();
       },
       std::future_errc::no_state},
      {"get on default future", [] { future<int>().get(); },
       std::future_errc::no_state},
      {"second get",
       [] {
         auto f = make_ready_future(7);
         // get() moves the state out of the future before reading it, so the second call finds an
         // invalid future instead of an empty value.
         f.get();
         f.get();
       },
       std::future_errc::no_state},
      {"then on consumed future",
       [] {
         auto f = make_ready_future(7);
         // then() consumes the future like get() does, even though the functor ignores its
         // argument.
         f.then([](future<int>) {});
         f.then([](future<int>) {});
       },
       std::future_errc::no_state},
      {"wait_for on invalid future",
       [] { future<void>().wait_for(std::chrono::seconds(0)); },
       std::future_errc::no_state},
      {"destroyed unsatisfied promise",
       [] {
         // Declared outside the block so that the future outlives its promise, whose destructor
         // stores broken_promise for get() to rethrow.
         future<int> f;
         {
           promise<int> p;
           f = p.get_future();
         }
         f.get();
       },
       std::future_errc::broken_promise},
      {"promise replaced by move assignment",
       [] {
         promise<std::string> p;
         auto f = p.get_future();
         // Assigning over `p` drops its hold on the first state without a value, which breaks that
         // promise just as destruction does. `f` still refers to the first state, not to the new
         // one.
         p = promise<std::string>();
         f.get();
       },
       std::future_errc::broken_promise},
      {"then returns an invalid future",
       [] {
         // then() itself returns normally. There is no inner state to wait for, so the error is
         // stored in the outer future and appears at get().
         make_ready_future(1).then([](future<int>) { return future<int>(); })
             .get();
       },
       std::future_errc::broken_promise},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrcOf(c.action), c.expected);
  }
}

TEST(FutureTest, SecondSetValueKeepsTheFirst) {
  promise<int> p;
  auto f = p.get_future();
  p.set_value(1);
  EXPECT_THROW(p.set_value(2), std::future_error);
  // The rejected call leaves the stored value untouched: the result is 1, not 2.
  EXPECT_EQ(f.get(), 1);
}

// Only a promise that was never satisfied is broken by its destructor; here the value has to
// survive the promise.
TEST(FutureTest, DestroyingASatisfiedPromiseChangesNothing) {
  future<std::string> f;
  {
    promise<std::string> p;
    f = p.get_future();
    p.set_value("kept");
  }
  EXPECT_EQ(f.get(), "kept");
}

// Where a continuation runs: inline for a ready future, otherwise on the
// thread that satisfies the promise, after set_value has released the lock.
TEST(FutureTest, ContinuationThread) {
  struct Case {
    std::string name;
    bool ready_before_then;
  };
  for (auto const& c : {Case{"ready", true}, Case{"pending", false}}) {
    SCOPED_TRACE(c.name);
    promise<int> p;
    auto f = p.get_future();
    std::thread::id ran_on;
    if (c.ready_before_then) p.set_value(1);
    auto g = f.then([&](future<int> r) {
      ran_on = std::this_thread::get_id();
      return r.get() + 1;
    });
    // then() leaves `f` invalid in both cases, whether or not the functor has run yet.
    EXPECT_FALSE(f.valid());
    std::thread::id satisfier = std::this_thread::get_id();
    if (c.ready_before_then) {
      // The functor ran inside then(), so its result is there without any wait.
      EXPECT_EQ(g.wait_for(std::chrono::seconds(0)),
                std::future_status::ready);
    } else {
      EXPECT_EQ(g.wait_for(std::chrono::seconds(0)),
                std::future_status::timeout);
      std::thread t([&] { p.set_value(1); });
      // The id is taken before join(), after which the thread object reports the default id. The
      // join also orders the write of `ran_on` before the read below, so a plain variable is
      // enough.
      satisfier = t.get_id();
      t.join();
    }
    EXPECT_EQ(ran_on, satisfier);
    EXPECT_EQ(g.get(), 2);
  }
}

TEST(FutureTest, ContinuationMaySatisfyAnotherStateOfTheChain) {
  // The functor runs without the state's lock: it may query the future's
  // own successor without deadlocking.
  promise<int> p;
  promise<int> q;
  auto fq = q.get_future();
  auto done = p.get_future().then([&](future<int> f) { q.set_value(f.get()); });
  p.set_value(5);
  EXPECT_EQ(fq.get(), 5);
  done.get();
}

// set_value(20) runs the whole chain on this thread before it returns: 20 * 2 = 40, then 40 + 1 =
// 41, then the text "41". The second link returns a future that is already satisfied, so
// unwrapping it does not delay the third.
TEST(FutureTest, ChainRunsDepthFirstBeforeSetValueReturns) {
  promise<int> p;
  std::vector<int> order;
  auto f = p.get_future()
               .then([&](future<int> f) {
                 order.push_back(1);
                 return f.get() * 2;
               })
               .then([&](future<int> f) {
                 order.push_back(2);
                 return make_ready_future(f.get() + 1);
               })
               .then([&](future<int> f) {
                 order.push_back(3);
                 return std::to_string(f.get());
               });
  p.set_value(20);
  // Comes last only because the three functors have finished by the time set_value() returns.
  order.push_back(4);
  EXPECT_THAT(order, ::testing::ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(f.get(), "41");
}

TEST(FutureTest, UnwrapWaitsForTheInnerFuture) {
  promise<int> outer;
  promise<StatusOr<std::string>> inner;
  auto inner_future = inner.get_future();
  // The declared type shows the unwrapping: the functor returns a future, yet the result is a
  // future of the inner value and not a future of a future.
  future<StatusOr<std::string>> f =
      outer.get_future().then([&](future<int>) { return std::move(inner_future); });
  outer.set_value(1);
  // The functor has run by now, but the outer future stays pending until the inner promise is
  // satisfied.
  EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  inner.set_value(std::string("inner"));
  auto v = f.get();
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, "inner");
}

TEST(FutureTest, UnwrapOfBrokenInnerPromise) {
  promise<int> inner;
  // The future is ready, so the functor runs at once and takes the inner future before the promise
  // is replaced below.
  auto f = make_ready_future(0).then(
      [&](future<int>) { return inner.get_future(); });
  inner = promise<int>();  // abandons the first inner state
  EXPECT_EQ(ErrcOf([&] { f.get(); }), std::future_errc::broken_promise);
}

// In these cases the functor runs and throws inside then(), because its future is ready. then()
// must still return a future, and the exception must come out of get() with its type and text
// unchanged.
TEST(FutureTest, ThrowingFunctorStoresItsException) {
  struct Case {
    std::string name;
    std::function<future<int>()> make;
  };
  std::vector<Case> cases = {
      {"value functor",
       [] {
         return make_ready_future(1).then(
             [](future<int>) -> int { throw std::runtime_error("boom"); });
       }},
      {"exception passes through later links",
       [] {
         // The last functor's own get() rethrows the stored exception, so its addition is skipped
         // and the same exception is stored for the next link.
         return make_ready_future(1)
             .then([](future<int>) -> int { throw std::runtime_error("boom"); })
             .then([](future<int> f) { return f.get() + 1; });
       }},
      {"future-returning functor",
       [] {
         // The functor throws before any inner future exists, so the exception has to be stored in
         // the outer one.
         return make_ready_future().then(
             [](future<void>) -> future<int> {
               throw std::runtime_error("boom");
             });
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = c.make();
    try {
      f.get();
      ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "boom");
    }
  }
}

TEST(FutureTest, VoidChains) {
  int calls = 0;
  promise<void> p;
  // Covers the void forms of a link: void to void, void to int, and int to a future<void> that is
  // unwrapped. The first functor raises `calls` to 1 and the second to 2, the value that the third
  // receives.
  future<void> f = p.get_future()
                       .then([&](future<void> f) {
                         f.get();
                         ++calls;
                       })
                       .then([&](future<void>) { return ++calls; })
                       .then([&](future<int> f) {
                         EXPECT_EQ(f.get(), 2);
                         return make_ready_future();
                       });
  // Building the chain runs none of the functors; they wait for set_value().
  EXPECT_EQ(calls, 0);
  p.set_value();
  f.get();
  EXPECT_EQ(calls, 2);
}

TEST(FutureTest, StatusOrChainPassesErrorsAndValues) {
  // An error travels as an ordinary value: get() does not throw, and the functor must pass the
  // status on itself. For "abcd" the result is its length, 4.
  auto parse = [](future<StatusOr<std::string>> f) -> StatusOr<int> {
    auto v = f.get();
    if (!v) return v.status();
    return static_cast<int>(v->size());
  };
  auto ok = make_ready_future(StatusOr<std::string>("abcd")).then(parse).get();
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 4);

  promise<StatusOr<std::string>> p;
  auto err = p.get_future().then(parse);
  p.set_value(Status(StatusCode::kNotFound, "missing"));
  auto e = err.get();
  EXPECT_EQ(e.status().code(), StatusCode::kNotFound);
  EXPECT_EQ(e.status().message(), "missing");
}

TEST(FutureTest, Cancel) {
  int calls = 0;
  // The callback given to the promise is how a producer learns of a cancellation. Here it only
  // counts, so the test can see that the second request does not reach it.
  promise<int> p([&] { ++calls; });
  auto f = p.get_future();
  EXPECT_TRUE(f.cancel());
  EXPECT_FALSE(f.cancel());
  EXPECT_EQ(calls, 1);
  // Cancelling does not satisfy the state; the producer still answers.
  EXPECT_EQ(f.wait_for(std::chrono::milliseconds(0)),
            std::future_status::timeout);
  p.set_value(3);
  EXPECT_EQ(f.get(), 3);
}

TEST(FutureTest, CancelOnSatisfiedFutureDoesNotCallTheCallback) {
  int calls = 0;
  promise<int> p([&] { ++calls; });
  auto f = p.get_future();
  p.set_value(3);
  // With the value already set there is nothing to cancel, so the request is refused before it
  // reaches the producer.
  EXPECT_FALSE(f.cancel());
  EXPECT_EQ(calls, 0);
}

TEST(FutureTest, CancelOnChainReachesTheHeadOperation) {
  int head_calls = 0;
  promise<int> head([&] { ++head_calls; });
  auto chained = head.get_future()
                     .then([](future<int> f) { return f.get() + 1; })
                     .then([](future<int> f) { return f.get() + 1; });
  // The request is made on the last future of the chain, but the callback belongs to the first
  // promise, so it has to pass back through both links.
  EXPECT_TRUE(chained.cancel());
  EXPECT_EQ(head_calls, 1);
  // Cancelling does not detach the continuations: the late value still passes through both links,
  // 1 + 1 + 1 = 3.
  head.set_value(1);
  EXPECT_EQ(chained.get(), 3);
}

TEST(FutureTest, CancelWithoutCallbackIsBadFunctionCall) {
  // A null pointer makes an empty std::function, and calling that throws std::bad_function_call,
  // which cancel() lets through.
  promise<int> p(nullptr);
  auto f = p.get_future();
  EXPECT_THROW(f.cancel(), std::bad_function_call);
}

TEST(FutureTest, WaitFor) {
  auto ready = make_ready_future(1);
  EXPECT_EQ(ready.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // Adding this duration to the current time would overflow. A ready future has to report ready
  // for such a wait, and for the negative one below as well.
  EXPECT_EQ(ready.wait_for(std::chrono::hours::max()),
            std::future_status::ready);
  EXPECT_EQ(ready.wait_for(std::chrono::seconds(-5)),
            std::future_status::ready);

  promise<int> p;
  auto pending = p.get_future();
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)),
            std::future_status::timeout);
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(5)),
            std::future_status::timeout);
  // The value is set only once this thread sleeps in the kernel, that is,
  // once it blocks in the wait below.
  auto const waiter = static_cast<long>(syscall(SYS_gettid));
  std::thread t([&] {
    auto sleeping = [waiter] {
      std::ifstream stat("/proc/self/task/" + std::to_string(waiter) +
                         "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)),
                       std::istreambuf_iterator<char>());
      // The thread's name stands in parentheses and may itself contain ")", so the last one is
      // searched for. The state letter follows after a space: in "42 (x) S 1" the bracket is at
      // index 5 and the letter at 7, where S means sleeping.
      auto const close = text.rfind(')');
      // The size check covers a read that came back empty or cut short; it counts as not sleeping,
      // and the loop tries again.
      return close != std::string::npos && close + 2 < text.size() &&
             text[close + 2] == 'S';
    };
    while (!sleeping()) std::this_thread::yield();
    p.set_value(9);
  });
  // A huge wait must neither overflow nor return before the value arrives.
  EXPECT_EQ(pending.wait_for(std::chrono::hours::max()),
            std::future_status::ready);
  t.join();
  EXPECT_EQ(pending.get(), 9);
}

TEST(FutureTest, WaitForOnStateWithContinuationIsDeferred) {
  // Uses the shared state directly, because then() would leave the future invalid and wait_for on
  // it would throw. The state is never satisfied, so the continuation is not run.
  internal::future_shared_state<int> state([] {});
  struct Noop : internal::Continuation<int> {
    void execute(internal::future_shared_state<int>&) override {}
  };
  state.set_continuation(std::make_unique<Noop>());
  EXPECT_EQ(state.wait_for(std::chrono::milliseconds(1)),
            std::future_status::deferred);
}

TEST(FutureTest, GetBlocksUntilAnotherThreadSetsTheValue) {
  // Repeating the race lets the value arrive before get() in some rounds and while it is blocked
  // in others. The value differs from round to round, so a stale result would show.
  for (int i = 0; i != 50; ++i) {
    promise<StatusOr<int>> p;
    auto f = p.get_future();
    std::thread t([&p, i] { p.set_value(i); });
    auto v = f.get();
    // Joined before the ASSERT, which returns from the test when it fails: the thread uses `p`,
    // and destroying it unjoined would end the process.
    t.join();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(*v, i);
  }
}

TEST(FutureTest, ConcurrentThenAndSetValue) {
  // Races the installation of a continuation with the satisfaction of the
  // state; the functor must run exactly once either way.
  for (int i = 0; i != 100; ++i) {
    promise<int> p;
    auto f = p.get_future();
    // Atomic because the functor runs on `t` or on this thread, whichever comes second of
    // set_value() and then().
    std::atomic<int> runs{0};
    std::thread t([&p] { p.set_value(1); });
    auto g = f.then([&](future<int> r) {
      ++runs;
      return r.get();
    });
    t.join();
    EXPECT_EQ(g.get(), 1);
    // A count of 0 would mean that the continuation was installed too late to be noticed, and 2
    // that both sides ran it.
    EXPECT_EQ(runs.load(), 1);
  }
}

TEST(FutureTest, MakeReadyFuture) {
  auto f = make_ready_future(std::string("now"));
  EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(f.get(), "now");
  // The first letter is left out so that the check does not depend on how the standard library
  // capitalises its message.
  EXPECT_THAT(std::string(std::future_error(std::future_errc::broken_promise)
                              .what()),
              HasSubstr("roken promise"));
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
