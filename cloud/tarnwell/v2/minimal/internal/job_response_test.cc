/*
 * Feeds literal JSON payloads to the response readers and checks the values read or the error
 * reported. Tables cover accepted and refused payloads, with the refused ones chosen to stop at
 * different stages: parsing, the key check, or the conversion of a member. Errors are compared by
 * their opening words, because the JSON library's own text may follow. The helpers at the top
 * build a complete job and a complete list entry, which the cases embed or contrast with
 * incomplete ones.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Sets the payload alone; the other members keep their defaults.
TarnwellHttpResponse Http(std::string payload) {
  TarnwellHttpResponse http;
  http.payload = std::move(payload);
  return http;
}

// Holds the six keys a job must have, with a state inside "status" so that a test can see nested
// values being read.
std::string const kJob =
    R"({"kind": "k", "etag": "e", "id": "p:j", "status": {"state": "DONE"},
        "jobReference": {"projectId": "p", "jobId": "j"}, "configuration": {}})";

// Holds the four keys a list entry must have. The id is pasted in twice without escaping, so it
// must not contain quotes or backslashes.
std::string Entry(std::string const& id) {
  return R"({"kind": "k", "state": "DONE", "id": ")" + id +
         R"(", "jobReference": {"projectId": "p", "jobId": ")" + id + R"("}})";
}

// Runs each payload through the bare key check and through both readers built on it, which must
// agree. The all-null object counts as valid, since presence is enough; the third payload lacks
// only "configuration".
TEST(JobResponseTest, JobShapeCheck) {
  struct Case {
    std::string payload;
    bool valid;
  } const cases[] = {
      {kJob, true},
      {R"({"kind": null, "etag": null, "id": null, "status": null,
           "jobReference": null, "configuration": null})",
       true},
      {R"({"kind": "k", "etag": "e", "id": "i", "status": {},
           "jobReference": {}})",
       false},
      {"[]", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    // json::parse throws on malformed text, so the payloads of this table must be well-formed
    // JSON.
    EXPECT_EQ(IsValidJobJson(nlohmann::json::parse(c.payload)), c.valid);
    auto get = GetJobResponse::BuildFromHttpResponse(Http(c.payload));
    auto insert = InsertJobResponse::BuildFromHttpResponse(Http(c.payload));
    if (c.valid) {
      EXPECT_TRUE(get.ok()) << get.status();
      EXPECT_TRUE(insert.ok()) << insert.status();
      continue;
    }
    for (auto const& s : {get.status(), insert.status()}) {
      // "[]" is well-formed but not an object, and is already refused while parsing; the object
      // without "configuration" gets as far as the key check. Hence the two different messages.
      EXPECT_EQ(s.code(), StatusCode::kInternal);
      EXPECT_THAT(s.message(), StartsWith(c.payload == "[]"
                                              ? "Error parsing Json"
                                              : "Not a valid Json Job object"));
    }
  }
  auto get = GetJobResponse::BuildFromHttpResponse(Http(kJob));
  ASSERT_TRUE(get.ok());
  EXPECT_EQ(get->job.id, "p:j");
  EXPECT_EQ(get->job.status.state, "DONE");
  // The stored payload is the original text, including its line break, not a reprinted form of the
  // JSON.
  EXPECT_EQ(get->http_response.payload, kJob);
}

TEST(JobResponseTest, CancelAnswers) {
  auto ok = CancelJobResponse::BuildFromHttpResponse(
      Http(R"({"kind": "c", "job": )" + kJob + "}"));
  ASSERT_TRUE(ok.ok()) << ok.status();
  EXPECT_EQ(ok->kind, "c");
  EXPECT_EQ(ok->job.job_reference.job_id, "j");
  // The refusals come from four different steps: the missing "job" key, the incomplete nested job,
  // the conversion of a numeric "kind", and the parsing of an empty payload.
  struct Case {
    std::string payload;
    std::string message;
  } const cases[] = {
      {R"({"kind": "k"})", "Not a valid CancelJobResponse object"},
      {R"({"kind": "k", "job": {"kind": "k"}})", "Not a valid Json Job object"},
      {R"({"kind": 1, "job": )" + kJob + "}",
       "Not a valid Json Job object: [json.exception.type_error.302]"},
      {"", "Empty payload in HTTP response"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = CancelJobResponse::BuildFromHttpResponse(Http(c.payload));
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_THAT(r.status().message(), StartsWith(c.message));
  }
}

TEST(JobResponseTest, ListPages) {
  struct Case {
    std::string payload;
    std::vector<std::string> ids;
    std::string token;
  } const cases[] = {
      {R"({"kind": "x", "etag": "y"})", {}, ""},
      // The token is read even without "jobs".
      {R"({"kind": "x", "etag": "y", "nextPageToken": "t"})", {}, "t"},
      {R"({"kind": "x", "etag": "y", "jobs": [], "nextPageToken": "t"})", {},
       "t"},
      {R"({"kind": "x", "etag": "y", "jobs": null})", {}, ""},
      {R"({"kind": "x", "etag": "y", "jobs": [)" + Entry("a") + "," +
           Entry("b") + "]}",
       {"a", "b"},
       ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = ListJobsResponse::BuildFromHttpResponse(Http(c.payload));
    ASSERT_TRUE(r.ok()) << r.status();
    std::vector<std::string> ids;
    for (auto const& j : r->jobs) ids.push_back(j.id);
    // Comparing whole vectors also checks that the entries keep the order of the payload.
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(r->next_page_token, c.token);
    EXPECT_EQ(r->kind, "x");
  }
}

// One bad entry refuses the page even after a good one: the second entry here lacks "state". An
// object in place of the "jobs" array and a numeric token pass the key check and fail only in the
// conversion, so their messages carry the library's text after the colon.
TEST(JobResponseTest, RefusedListPages) {
  struct Case {
    std::string payload;
    std::string message;
  } const cases[] = {
      {R"({"kind": "x"})", "Not a valid Json JobList object"},
      {R"({"kind": "x", "etag": "y", "jobs": [)" + Entry("a") +
           R"(, {"kind": "k", "id": "b", "jobReference": {}}]})",
       "Not a valid Json ListFormatJob object"},
      {R"({"kind": "x", "etag": "y", "jobs": {}})",
       "Not a valid Json JobList object: [json.exception.type_error.302] "
       "type must be array, but is object"},
      {R"({"kind": "x", "etag": "y", "nextPageToken": 3})",
       "Not a valid Json JobList object: "},
      {"", "Empty payload in HTTP response"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = ListJobsResponse::BuildFromHttpResponse(Http(c.payload));
    EXPECT_EQ(r.status().code(), StatusCode::kInternal);
    EXPECT_THAT(r.status().message(), StartsWith(c.message));
  }
}

TEST(JobResponseTest, DebugStrings) {
  auto r = ListJobsResponse::BuildFromHttpResponse(Http(
      R"({"kind": "x", "etag": "y", "jobs": [)" + Entry("a") + "]}"));
  ASSERT_TRUE(r.ok());
  auto const text = r->DebugString("L");
  EXPECT_THAT(text, StartsWith(R"(L { jobs {)"));
  // Pins the order of the members after the jobs, and shows that an empty token is still printed.
  EXPECT_THAT(text, testing::HasSubstr(R"(next_page_token: "" kind: "x" etag: "y" http_response {)"));
  // The printed text must contain the redaction marker.
  EXPECT_THAT(text, testing::HasSubstr("REDACTED"));
  auto c = CancelJobResponse::BuildFromHttpResponse(
      Http(R"({"kind": "c", "job": )" + kJob + "}"));
  ASSERT_TRUE(c.ok());
  EXPECT_THAT(c->DebugString("C"), StartsWith(R"(C { kind: "c" http_response {)"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
