// The local fake of the warehouse service's v2 REST API, in-process on an
// `HttpTestServer` (plain and TLS on 127.0.0.1) over SQLite.
//
// It serves under "/tarnwell/v2" the datasets (get, list), projects (list),
// tables (get, list), queries (post, get results) and jobs (insert, get,
// list, cancel) calls; the OAuth2 token routes at "/token"; and loopback
// JSON knobs and the request record under "/_fake/". Every v2 call needs a
// Bearer token: `kTestToken`, a token the "/token" routes minted, or a
// self-signed RS256 JWT of a service-account key this fake issued.
//
//   FakeWarehouse fake({});                 // seed "demo", in-memory file
//   auto url = fake.server().tls_url() + "/tarnwell/v2/projects";
//
// Queries run when posted. A plain SELECT writes the rows of its first page
// as JSON then and keeps its statement open, the row count taken by SQLite;
// later rows are written when a page asks for them and kept, so that a page
// asked again answers the same rows. After each page a background thread
// writes the next one. Open results are read to their end
// before anything writes. Other statements run to completion when posted. Knobs make
// endpoints fail (before or after running the call), wait, answer malformed,
// endless, cut or reset bodies, repeat page tokens, report
// jobs as running for a number of polls or hold them running until
// released, refuse job calls without the job's location, list a script's
// children oldest first, or let transaction statements outside sessions
// complete.
//
// A text of several statements is a script: a parent job of statement type
// "SCRIPT" with one child job per statement (evaluation kind "STATEMENT",
// the parent's location, its own results), run in order; the parent's
// results are the last SELECT's. A failing statement fails the script; the
// children run before it stay. "BEGIN", "COMMIT" and "ROLLBACK" outside a
// session and a script answer 400, as on the service (a knob makes them
// completed no-ops); in a session they are the session's own transaction,
// whose writes no other connection sees before its COMMIT; another write
// meanwhile waits a while for the lock (not at all when its own transaction
// has read), then fails. Dry runs type a parameter from the column
// the text compares it with or inserts it into, INT64 after LIMIT or
// OFFSET, else STRING.
//
// DDL changes the catalog the seeded tables live in (`ddl_statements.h`);
// every value written to a table is checked against its column and
// comparisons of types the service does not mix are refused
// (`value_checks.h`, `type_mixing.h`); statement errors have the
// service's forms (`service_errors.h`). Result pages hold about 10 MiB of
// row JSON, fewer rows when the request's maxResults or the page-size knob
// says so.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_WAREHOUSE_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_WAREHOUSE_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fake_service/auth/token_endpoint.h"
#include "testing/fake_service/rest/fake_catalog.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace testing_util {
class FakeReadTables;
}  // namespace testing_util
namespace fake_service {

// The fixed Bearer token every test may send.
inline constexpr char kTestToken[] = "tarnwell-fake-test-token";

// Endpoint names used by knobs and the request record.
inline constexpr char kDatasetsGet[] = "datasets.get";
inline constexpr char kDatasetsList[] = "datasets.list";
inline constexpr char kProjectsList[] = "projects.list";
inline constexpr char kTablesGet[] = "tables.get";
inline constexpr char kTablesList[] = "tables.list";
inline constexpr char kJobsQuery[] = "jobs.query";
inline constexpr char kJobsGetQueryResults[] = "jobs.getQueryResults";
inline constexpr char kJobsInsert[] = "jobs.insert";
inline constexpr char kJobsGet[] = "jobs.get";
inline constexpr char kJobsList[] = "jobs.list";
inline constexpr char kJobsCancel[] = "jobs.cancel";
// Grants at the token endpoint ("POST /token").
inline constexpr char kToken[] = "token";
// The knobs' name for every REST endpoint at once (a delay only).
inline constexpr char kEveryEndpoint[] = "*";

enum class MalformedBody { kNotJson, kTopLevelArray, kWrongMemberType, kEmpty };

struct RecordedCall {
  std::string endpoint;  // empty for paths the fake does not serve
  std::string method;
  std::string target;
  int status = 0;
  // From query and insert bodies.
  std::string request_id;
  std::string job_creation_mode;
  std::string query;
  bool dry_run = false;
  // The type of each query parameter the request declares, in order.
  std::vector<std::string> parameter_types;
  // The session asked for: a new one, or the "session_id" property's.
  bool create_session = false;
  std::string session_id;
  // Of the storage read calls ("storage.ReadRows"): the stream's offset.
  std::int64_t offset = -1;
};

class JobResult;

// The most memory the kept query results hold together before the oldest
// are dropped; the newest result is kept whatever its size.
inline constexpr std::size_t kDefaultResultMemoryBytes = std::size_t{3} << 30;
// The dataset of the anonymous destination tables that hold query results.
inline constexpr char kResultsDataset[] = "_tw_results";

class FakeWarehouse {
 public:
  struct Config {
    // The SQLite file; empty: a fresh file in a private directory.
    std::string data_path;
    // Comma-separated seeds ("demo", "bench"); empty seeds nothing.
    std::string seeds = "demo";
    // The TLS listener's PKI; `TestPki::Default()` when null.
    testing_util::TestPki const* pki = nullptr;
    // Where `WriteKeyFiles` puts "sa.json" and "user.json"; empty: the
    // PKI's directory.
    std::string key_dir;
    // The listeners' ports; 0: chosen by the system.
    int http_port = 0;
    int https_port = 0;
    // The service account's RSA private key (PEM) to keep from an earlier
    // run; empty: the process's own.
    std::string service_account_key_pem;
    // The memory bound of the kept query results.
    std::size_t result_memory_bytes = kDefaultResultMemoryBytes;
  };

  explicit FakeWarehouse(Config config);
  ~FakeWarehouse();
  FakeWarehouse(FakeWarehouse const&) = delete;
  FakeWarehouse& operator=(FakeWarehouse const&) = delete;

  testing_util::HttpTestServer& server() { return *server_; }
  testing_util::HttpTestServer const& server() const { return *server_; }
  testing_util::FakeTokenEndpoint& tokens() { return tokens_; }
  // "http://127.0.0.1:<port>/token".
  std::string token_uri() const;

  // Writes the service-account key file (its "token_uri" this fake's
  // "/token") and the authorized-user file; their paths.
  struct KeyFiles {
    std::string service_account;
    std::string authorized_user;
  };
  KeyFiles WriteKeyFiles();
  std::string const& service_account_email() const { return sa_email_; }
  std::string const& service_account_key_pem() const { return sa_key_pem_; }
  std::string const& refresh_token() const { return refresh_token_; }

  // Runs `fn` with the catalog, under the fake's lock (open results are
  // read to their end first: `fn` may write).
  template <typename Fn>
  auto WithCatalog(Fn&& fn) {
    std::lock_guard<std::mutex> lk(mu_);
    FinishOpenResults();
    return fn(*catalog_);
  }

  // Knobs, per endpoint name. A later call replaces the earlier setting.
  void FailNext(std::string const& endpoint, int count, int status,
                std::string message = {});
  // As `FailNext`, for the calls that read a row range holding `row`
  // only (a "startIndex" without a "pageToken").
  void FailRange(std::string const& endpoint, int count, int status,
                 std::int64_t row);
  // The next `count` calls run (a query's statement executes, its
  // requestId is recorded) and then answer `status`.
  void FailNextAfterRunning(std::string const& endpoint, int count, int status);
  // The next `count` answers send only the first `body_bytes` of their
  // body (after headers announcing all of it), then close the connection.
  void TruncateNext(std::string const& endpoint, int count, std::size_t body_bytes);
  // The next `count` answers send only their first `bytes` (status line
  // and headers counted), then reset the connection.
  void ResetNext(std::string const& endpoint, int count, std::size_t bytes);
  // The endpoint `kEveryEndpoint` ("*") delays every REST answer, the
  // token endpoint's included, before any delay of its own endpoint.
  void DelayEach(std::string const& endpoint, std::chrono::milliseconds delay);
  void MalformNext(std::string const& endpoint, int count, MalformedBody kind);
  // List and result pages answer the token they were asked for (the first
  // page answers its own next token) instead of the next one.
  void RepeatPageToken(std::string const& endpoint, bool repeat);
  // Answers of the endpoint never end: their body is sent again and again
  // (chunked) until the client hangs up.
  void EndlessBody(std::string const& endpoint, bool endless);
  // Jobs started from now on report jobComplete false in the post and in
  // their first `polls` results calls.
  void SetIncompletePolls(int polls);
  // The most rows a result page holds, below the request's maxResults;
  // 0 (the default) bounds pages only by their bytes (10 MiB of row JSON),
  // as the service does.
  void SetPageSize(int rows);
  // Jobs started from now on (dry runs excepted) stay RUNNING, their
  // statements not run, until `ReleaseHeldJobs` or their cancel.
  void HoldJobs(bool hold);
  // Runs every held job now; a failing one ends DONE with its error.
  void ReleaseHeldJobs();
  // Blocks until at least `count` jobs are held; false after `timeout`.
  bool WaitForHeldJobs(int count, std::chrono::milliseconds timeout);
  // Job get, results and cancel calls whose "location" is not the job's
  // answer 404.
  void StrictLocation(bool strict);
  // A script's children listed oldest first instead of newest first.
  void ChildrenOldestFirst(bool oldest_first);
  // Transaction statements outside a session and a script answer 400 (the
  // default, restored by a reset); false: they complete as no-ops.
  void RejectTransactionsWithoutSession(bool reject);
  // Dry runs from now on describe every result column with `type` (such
  // as "STRING") instead of the type the statement gives; empty: as given.
  void SetDryRunColumnType(std::string type);
  // The next `openings` opened read streams (every one when negative) stop
  // after `after_rows` rows: with the gRPC status `grpc_code`, or (`hang`)
  // waiting until the client cancels.
  void SetReadStreamFault(std::int64_t after_rows, int grpc_code, bool hang,
                          int openings = 1);
  // Resets the knobs above; held jobs are released first.
  void ResetKnobs();

  // Each completed query's result as the anonymous destination table
  // "projects/<p>/datasets/_tw_results/tables/anon_<job>" (the one jobs.get
  // reports), for the storage read service; its calls join the record.
  std::shared_ptr<testing_util::FakeReadTables> ReadTables();
  // Whether the job's result is still kept (not dropped by the bound).
  bool ResultKept(std::string const& project_id, std::string const& job_id) const;

  std::vector<RecordedCall> Calls() const;
  // Statements actually run (dry runs and requestId repeats excluded).
  int StatementRuns() const;
  // Rows of the job's result written as row JSON so far (a query call
  // writes its first page; later pages are written when asked).
  std::size_t RowsWritten(std::string const& project_id,
                          std::string const& job_id) const;

 private:
  struct Job;
  struct Session;
  struct Knobs;
  struct Answer;

  testing_util::HttpTestResponse Handle(testing_util::HttpTestRequest const& r);
  // The delay every REST answer waits ("*"); `mu_` held.
  std::chrono::milliseconds EveryAnswerDelayLocked() const;
  // The loopback JSON form of the knobs:
  //   POST /_fake/knobs {"endpoint": "jobs.query",
  //                      "fail": {"count": 2, "status": 503, "message": "",
  //                               "after_running": false},
  //                      "truncate": {"count": 1, "after_bytes": 100},
  //                      "reset": {"count": 1, "after_bytes": 0},
  //                      "delay_ms": 10, "repeat_token": true,
  //                      "endless_body": true,
  //                      "malformed": {"count": 1, "kind": "not_json" |
  //                                    "array" | "wrong_type" | "empty"},
  //                      "incomplete_polls": 3, "page_size": 100,
  //                      "hold_jobs": true, "strict_location": true,
  //                      "children_oldest_first": true,
  //                      "reject_transactions": false}
  //        ("endpoint": "*" with "delay_ms" delays every REST answer, the
  //        token endpoint's included, before its own endpoint's delay;
  //        "page_size": the most rows a result page holds, a smaller
  //        "maxResults" included; 0: bounded by bytes only)
  //   POST /_fake/release  (runs the held jobs)
  //   POST /_fake/wait_held {"count": 1, "timeout_ms": 10000}
  //        -> 200 {"held": n}, or 408 when fewer were held in time
  //   GET /_fake/requests -> {"requests": [{"endpoint", "method", "target",
  //                           "status", "requestId", "jobCreationMode",
  //                           "query", "dryRun", "createSession",
  //                           "sessionId"}]}, grants at "/token"
  //        among them with the endpoint "token"
  //   POST /_fake/reset    (knobs and record)
  //   POST /_fake/list_page_size {"size": 100}  (project, dataset and table
  //        listings page at most that many entries; 0 as asked)
  //   POST /_fake/object_status {"project": "p", "dataset": "d", "table":
  //        "t", "status": 403 | 404 | 500 | null}  (every call addressing
  //        the object, or one inside it, answers that status, kept in the
  //        catalog across resets; null clears)
  testing_util::HttpTestResponse HandleKnobs(
      testing_util::HttpTestRequest const& r);
  // Throws the status set for the object a dataset or table call
  // addresses.
  void CheckObjectStatus(std::string const& endpoint,
                         std::vector<std::string> const& segments) const;
  class ReadTablesView;
  // Keeps a new result and drops the oldest ones beyond the memory bound.
  void KeepResult(Job& job);
  Answer Dispatch(std::string const& endpoint,
                  std::vector<std::string> const& segments,
                  std::map<std::string, std::string> const& query,
                  testing_util::HttpTestRequest const& r, RecordedCall& call);
  bool Authorized(testing_util::HttpTestRequest const& r) const;
  // The failure the knobs inject into the next token grant; status 200
  // when none.
  testing_util::HttpTestResponse InjectedTokenFailure();
  // Paging of a listing of `size` entries: first entry, count and the next
  // page token ("" on the last page).
  struct PageSlice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string next_token;
  };
  PageSlice Slice(std::size_t size, std::map<std::string, std::string> const& q,
                  std::int64_t default_size, std::string const& endpoint) const;
  Session* FindSession(nlohmann::json const& connection_properties);
  Job& NewJob(std::string const& project_id, std::string job_id,
              std::string location);
  bool VerifySelfSignedJwt(std::string const& token) const;

  Answer GetDataset(std::string const& p, std::string const& d);
  Answer ListDatasets(std::string const& p,
                      std::map<std::string, std::string> const& q);
  Answer ListProjects(std::map<std::string, std::string> const& q);
  Answer GetTable(std::string const& p, std::string const& d,
                  std::string const& t);
  Answer ListTables(std::string const& p, std::string const& d,
                    std::map<std::string, std::string> const& q);
  Answer PostQuery(std::string const& p, nlohmann::json const& body,
                   RecordedCall& call);
  Answer GetQueryResults(std::string const& p, std::string const& job_id,
                         std::map<std::string, std::string> const& q);
  Answer InsertJob(std::string const& p, nlohmann::json const& body,
                   RecordedCall& call);
  Answer GetJob(std::string const& p, std::string const& job_id,
               std::map<std::string, std::string> const& q);
  Answer ListJobs(std::string const& p,
                  std::map<std::string, std::string> const& q);
  Answer CancelJob(std::string const& p, std::string const& job_id,
                   std::map<std::string, std::string> const& q,
                   std::string const& body);
  // The job of a get, results or cancel call; 404 when unknown or, under
  // the strict-location knob, asked for in another location.
  Job& FindJob(std::string const& p, std::string const& job_id,
               std::map<std::string, std::string> const& q);

  struct RunSpec;
  // Runs a text as one statement or as a script, or holds the job.
  void Execute(RunSpec const& recipe, Job& job, bool may_hold);
  void RunScript(RunSpec const& recipe, Job& parent,
                 std::vector<std::string> const& statements);
  Answer RunStatement(RunSpec const& recipe, Job& job);
  // Rolls back a transaction a script outside a session left open on the
  // shared connection; whether there was one.
  bool RollBackScriptTransaction(RunSpec const& recipe);
  // The dry run's parameter list, typed from the referenced tables.
  nlohmann::json DryRunParameters(std::string const& sql,
                                  std::vector<std::string> const& referenced) const;
  // Under the lock.
  void ReleaseLocked();
  int HeldJobs() const;
  nlohmann::json JobJson(Job const& job) const;
  nlohmann::json ListJobJson(Job const& job) const;
  // Reads every open result to its end and closes its statement: before a
  // statement or call that may write, so that no read transaction stays
  // open across a write and each open result keeps the rows it had.
  void FinishOpenResults();
  // Has the background thread write `result` up to `rows` rows.
  void ReadAhead(std::shared_ptr<JobResult> const& result, std::size_t rows);
  void ReadAheadLoop();
  // `header` followed by the page of the job's rows the query asks for.
  std::string ResultsPage(Job const& job, nlohmann::json header,
                          std::map<std::string, std::string> const& q,
                          std::int64_t max_results, std::string const& endpoint);

  Config config_;
  std::unique_ptr<testing_util::TestPki> own_pki_;
  std::string scratch_dir_;
  std::unique_ptr<testing_util::HttpTestServer> server_;
  testing_util::FakeTokenEndpoint tokens_;
  std::string sa_email_;
  std::string sa_key_pem_;
  std::string sa_public_pem_;
  std::string refresh_token_;

  mutable std::mutex mu_;
  std::condition_variable held_cv_;
  std::unique_ptr<FakeCatalog> catalog_;
  std::map<std::string, std::unique_ptr<Session>> sessions_;
  std::map<std::string, std::unique_ptr<Job>> jobs_;  // by project/job id
  std::vector<std::string> job_order_;
  // The jobs holding a result of their own, oldest first, and the results
  // still open (rows not all written): what the bound and the writes walk
  // instead of every job.
  std::deque<std::string> kept_results_;
  std::vector<std::shared_ptr<JobResult>> open_results_;
  std::map<std::string, std::string> request_ids_;  // project/requestId -> key
  std::unique_ptr<Knobs> knobs_;
  std::vector<RecordedCall> calls_;
  int statement_runs_ = 0;
  int next_id_ = 0;
  // The results to write ahead, with the rows each should reach.
  std::vector<std::pair<std::shared_ptr<JobResult>, std::size_t>> ahead_;
  std::condition_variable ahead_cv_;
  bool stopping_ = false;
  std::thread ahead_thread_;
  // The destination tables of results dropped since the readers were last
  // told; under `mu_`.
  std::vector<std::string> forgotten_tables_;
  // Tells the readers of destination tables that tables are gone ("" for
  // all), on no lock of `mu_`.
  void Forget(std::string const& table);
  // Tells them of `forgotten_tables_`.
  void ForgetDropped();
  std::mutex forget_mu_;
  std::vector<std::function<void(std::string const&)>> forget_handlers_;
};

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_WAREHOUSE_H
