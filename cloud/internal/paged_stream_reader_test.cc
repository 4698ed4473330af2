/*
 * Runs the paged reader against fetchers that answer from memory, and checks both what a walk
 * yields and what each fetch was sent. `ScriptedRange` builds a range over a list of answers and
 * logs the requests in a `Recorded`; `Walk` then drains the range into strings, so that entries
 * and a final error compare in one list. Two tests bring their own fetchers, one to observe the
 * options in force during a fetch and one to go through message-style accessors.
 */
#include "cloud/internal/paged_stream_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct TagOption {
  using Type = std::string;
};

struct Request {
  std::string page_token;
  int max_results = 0;
};

struct Response {
  std::vector<int> items;
  std::string next_page_token;
};

// The accessor form of generated messages.
class MessageRequest {
 public:
  void set_page_token(std::string v) { page_token_ = std::move(v); }
  std::string const& page_token() const { return page_token_; }

 private:
  std::string page_token_;
};

// The token can be reached only through the pointer, which makes `TakeNextPageToken` choose its
// accessor branch.
class MessageResponse {
 public:
  std::vector<int> items;
  std::string* mutable_next_page_token() { return &next_page_token_; }

 private:
  std::string next_page_token_;
};

// What one fetch answers: a page or an error.
using Answer = StatusOr<Response>;

struct Recorded {
  std::vector<std::string> tokens;
  std::vector<int> max_results;
};

// The fetcher holds `seen` by reference, so it must outlive the range. The first fetch writes to
// it before this function returns.
StreamRange<int> ScriptedRange(std::vector<Answer> answers, Recorded& seen,
                               Request request = {}) {
  auto fetcher = [answers = std::move(answers), &seen](
                     Options const&, Request const& r) -> StatusOr<Response> {
    // The number of requests logged so far is the index of the answer, so it is read before the
    // push: the third fetch sees 2 and returns `answers[2]`.
    auto const i = seen.tokens.size();
    seen.tokens.push_back(r.page_token);
    seen.max_results.push_back(r.max_results);
    // A fetch beyond the list fails the test and returns an error, on which `GetNext` leaves its
    // loop instead of fetching on.
    if (i < answers.size()) return answers[i];
    ADD_FAILURE() << "fetched past the script";
    return Status(StatusCode::kInternal, "past the script");
  };
  auto splitter = [](Response r) { return std::move(r.items); };
  return MakePagedStreamRange<int, Request, Response>(
      SaveCurrentOptions(), std::move(request), fetcher, splitter,
      "ListThings");
}

// An error becomes one more string, such as "PERMISSION_DENIED: denied"; an OK end adds nothing.
std::vector<std::string> Walk(StreamRange<int>& range) {
  std::vector<std::string> out;
  for (auto& item : range) {
    out.push_back(item ? std::to_string(*item)
                       : StatusCodeToString(item.status().code()) + ": " +
                             item.status().message());
  }
  return out;
}

TEST(PagedStreamReaderTest, Pages) {
  Status const denied(StatusCode::kPermissionDenied, "denied");
  struct Case {
    std::string name;
    std::vector<Answer> answers;
    std::vector<std::string> expected;
    std::vector<std::string> tokens_sent;
  };
  // In "repeated token after its page" the second fetch sends "a" and gets "a" back, so 2 is still
  // yielded and no third fetch follows. In the last case "a" comes back after "b" was sent, so the
  // stream goes on. An empty token is checked first, so sending "" and receiving "" is a normal
  // end.
  std::vector<Case> cases = {
      {"one page without a token", {Response{{1, 2}, ""}}, {"1", "2"}, {""}},
      {"three pages in order",
       {Response{{1, 2}, "a"}, Response{{3}, "b"}, Response{{4, 5}, ""}},
       {"1", "2", "3", "4", "5"},
       {"", "a", "b"}},
      {"empty first page with a token",
       {Response{{}, "a"}, Response{{}, "b"}, Response{{7}, ""}},
       {"7"},
       {"", "a", "b"}},
      {"empty listing", {Response{{}, ""}}, {}, {""}},
      {"second page fails",
       {Response{{1, 2}, "a"}, denied},
       {"1", "2", "PERMISSION_DENIED: denied"},
       {"", "a"}},
      {"first page fails", {denied}, {"PERMISSION_DENIED: denied"}, {""}},
      {"repeated token after its page",
       {Response{{1}, "a"}, Response{{2}, "a"}},
       {"1", "2", "INTERNAL: Repeated page token in ListThings"},
       {"", "a"}},
      {"repeated token on an empty page",
       {Response{{1}, "a"}, Response{{}, "a"}},
       {"1", "INTERNAL: Repeated page token in ListThings"},
       {"", "a"}},
      {"a token repeated later is not the one just sent",
       {Response{{1}, "a"}, Response{{2}, "b"}, Response{{3}, "a"},
        Response{{4}, ""}},
       {"1", "2", "3", "4"},
       {"", "a", "b", "a"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded seen;
    auto range = ScriptedRange(c.answers, seen);
    // Empty pages are skipped within one `GetNext`, so in the "empty first page" case all three
    // tokens have been sent by now.
    EXPECT_FALSE(seen.tokens.empty());  // the first page comes at once
    EXPECT_THAT(Walk(range), ElementsAreArray(c.expected));
    EXPECT_THAT(seen.tokens, ElementsAreArray(c.tokens_sent));
  }
}

// The reader begins with an empty token and writes it over the request's own, so "caller-token" is
// never sent. It reuses one request for all fetches, which keeps `max_results` at 50.
TEST(PagedStreamReaderTest, CallersTokenIsOverwrittenOtherFieldsKept) {
  Recorded seen;
  auto range = ScriptedRange({Response{{1}, "a"}, Response{{2}, ""}}, seen,
                             Request{"caller-token", 50});
  Walk(range);
  EXPECT_THAT(seen.tokens, ElementsAre("", "a"));
  EXPECT_THAT(seen.max_results, ElementsAre(50, 50));
}

TEST(PagedStreamReaderTest, LaterPagesUseTheCallersOptions) {
  std::vector<std::string> fetched_with;
  // `n` counts the fetches: the pages hold 1, 2 and 3, with the tokens "t1", "t2" and "".
  auto fetcher = [&, n = 0](Options const& o,
                            Request const&) mutable -> StatusOr<Response> {
    fetched_with.push_back(o.get<TagOption>() + "/" +
                           CurrentOptions().get<TagOption>());
    ++n;
    return Response{{n}, n < 3 ? "t" + std::to_string(n) : ""};
  };
  StreamRange<int> range;
  {
    OptionsSpan span(Options{}.set<TagOption>("caller"));
    range = MakePagedStreamRange<int, Request, Response>(
        SaveCurrentOptions(), Request{}, fetcher,
        [](Response r) { return std::move(r.items); }, "ListThings");
  }
  // Only the first page was fetched inside the block. The other two are fetched during this walk
  // and must still see "caller", both as the argument and as the current options.
  OptionsSpan other(Options{}.set<TagOption>("walker"));
  EXPECT_THAT(Walk(range), ElementsAre("1", "2", "3"));
  EXPECT_THAT(fetched_with,
              ElementsAre("caller/caller", "caller/caller", "caller/caller"));
}

TEST(PagedStreamReaderTest, MessageAccessors) {
  std::vector<std::string> tokens;
  auto fetcher = [&](Options const&,
                     MessageRequest const& r) -> StatusOr<MessageResponse> {
    tokens.push_back(r.page_token());
    MessageResponse response;
    // The log already holds this request, so the first fetch returns entry 1 with "next" and the
    // second returns entry 2 with an empty token.
    response.items = {static_cast<int>(tokens.size())};
    *response.mutable_next_page_token() = tokens.size() < 2 ? "next" : "";
    return response;
  };
  // Null options are allowed: `MakePagedStreamRange` puts an empty `Options` in their place.
  auto range = MakePagedStreamRange<int, MessageRequest, MessageResponse>(
      nullptr, MessageRequest{}, fetcher,
      [](MessageResponse r) { return std::move(r.items); }, "ListMessages");
  EXPECT_THAT(Walk(range), ElementsAre("1", "2"));
  EXPECT_THAT(tokens, ElementsAre("", "next"));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
