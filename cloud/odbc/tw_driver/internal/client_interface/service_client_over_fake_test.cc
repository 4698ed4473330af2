// The service client against `tarnwell_fake` as a process, over HTTPS on
// 127.0.0.1: it proves its key, then serves every facade operation.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_response.h"
#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"
#include "testing/driver/scoped_temp_dir.h"

// Handed to posix_spawn, so the program starts with this process's environment.
extern char** environ;

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::ScopedTempDir;
using ::testing::Contains;
using ::testing::ElementsAre;

// tarnwell_fake with its standard input held open; closing it ends the
// program.
class FakeProgram {
 public:
  // Returns only once the program has printed its first line or closed its output, so the values
  // read through Get are there as soon as the object exists.
  explicit FakeProgram(const std::string& pki_dir) {
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the dup2 copies stay open
    // there. Had the child inherited the write end of its own input, closing it here would never
    // give it an end of file.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {TW_FAKE_PROGRAM, "--seed", "demo",
                                     "--pki-dir", pki_dir};
    // The pointers refer to the strings in args, which must stay alive and unchanged until the
    // spawn; the list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, TW_FAKE_PROGRAM, &actions, nullptr,
                          argv.data(), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // Kept open for the life of this object, since the program runs until its input ends.
    stdin_ = in[1];
    // This process has closed its copy of the write end, so if the program dies early the read
    // meets end of file instead of blocking for ever.
    FILE* out_file = ::fdopen(out[0], "r");
    std::string text;
    for (int c = std::fgetc(out_file); c != EOF && c != '\n';
         c = std::fgetc(out_file)) {
      text += static_cast<char>(c);
    }
    std::fclose(out_file);
    // The last argument turns parse exceptions off: a bad or empty line gives a value that is not
    // an object, and Get then returns "" for every key.
    line_ = nlohmann::json::parse(text, nullptr, false);
  }
  // The order matters: waiting before the input is closed would block, as the program would still
  // be reading. The check on pid_ is needed because waitpid(-1) would wait for any child of the
  // process.
  ~FakeProgram() {
    ::close(stdin_);
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }
  std::string Get(const char* key) const {
    return line_.is_object() ? line_.value(key, "") : "";
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  nlohmann::json line_;
};

// One program serves the whole suite, so its request record grows from test to test and counts
// make sense only as differences.
class ServiceClientOverFakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Token fetches of the key files go to the fake; nothing reads the
    // user's own credentials.
    ::unsetenv("KORVEL_CLOUD_CPP_EXPERIMENTAL_DISABLE_SELF_SIGNED_JWT");
    // The directory has to exist before the program that is given its path, and is deleted after
    // that program has ended.
    dir_ = new ScopedTempDir("service_client_over_fake_");
    fake_ = new FakeProgram(dir_->path());
  }
  static void TearDownTestSuite() {
    delete fake_;
    delete dir_;
  }

  // `key` names an entry of the line the program printed, and it must fit the mechanism: the tests
  // pair 0 with "sa_key" and 1 with "user_key". The CA and the HTTPS address come from the same
  // line, so the settings fit the running program.
  static AuthenticationSettings Settings(std::int32_t mechanism,
                                         const char* key) {
    AuthenticationSettings s;
    s.OAuthMechanism = mechanism;
    s.KeyFilePath = fake_->Get(key);
    s.TrustedCerts = fake_->Get("ca");
    s.PrivateEndpointLinkUris = "TARNWELL=" + fake_->Get("https");
    return s;
  }

  static ScopedTempDir* dir_;
  static FakeProgram* fake_;
};
ScopedTempDir* ServiceClientOverFakeTest::dir_ = nullptr;
FakeProgram* ServiceClientOverFakeTest::fake_ = nullptr;

// The accepted grants at the fake's token endpoint so far, from its
// request record.
int TokenGrants(const std::string& http_url) {
  // Reads the record over plain HTTP and without credentials, so looking at the count does not add
  // a grant to it.
  auto rest = rest_internal::MakeDefaultRestClient(http_url, Options{});
  rest_internal::RestContext context;
  auto response =
      rest->Get(context, rest_internal::RestRequest("/_fake/requests"));
  // Every failure to read the record gives -1, which can't be mistaken for a record with no
  // grants.
  if (!response) return -1;
  auto body = rest_internal::ReadAll(std::move(**response).ExtractPayload());
  if (!body) return -1;
  auto record = nlohmann::json::parse(*body, nullptr, false);
  if (!record.is_object()) return -1;
  int grants = 0;
  // Only a POST answered with 200 counts, so a refused attempt adds nothing. Entries that lack one
  // of these fields fall back to defaults that do not match.
  for (const auto& request : record["requests"]) {
    if (request.value("endpoint", "") == "token" &&
        request.value("method", "") == "POST" &&
        request.value("status", 0) == 200) {
      ++grants;
    }
  }
  return grants;
}

// A failed ASSERT leaves only this function, not the calling test, which is why the tests call it
// as their last step.
void ServesTheDemoData(ODBCTWClient& client) {
  tw::QueryRequest query;
  query.query =
      "SELECT customer_id, name FROM `shop.customers` ORDER BY customer_id";
  query.timeout = std::chrono::milliseconds(10000);
  tw::PostQueryRequest post;
  post.project_id = "demo-project";
  post.query_request = query;
  const auto posted = client.PostQuery(post, Options{});
  ASSERT_TRUE(posted.ok()) << posted.record()->message;
  EXPECT_EQ(posted->job_reference.project_id, "demo-project");
  ASSERT_FALSE(posted->job_reference.job_id.empty());

  // The job is addressed by the reference the post returned, location included, so this also
  // checks that the reference is usable.
  const auto all = client.GetAllQueryResults(
      "demo-project", posted->job_reference.job_id,
      posted->job_reference.location, 100000, Options{});
  ASSERT_TRUE(all.ok()) << all.record()->message;
  // Column 1 is the name and the rows come in customer_id order, so cell(0, 1) is the first
  // customer's name. The third name is not ASCII and is compared as raw bytes, which would reveal
  // any change of encoding.
  ASSERT_EQ(all->rows.size(), 3u);
  EXPECT_EQ(all->rows.cell(0, 1).bytes, "Ada Lovelace");
  EXPECT_EQ(all->rows.cell(2, 1).bytes, "\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x99");

  const auto datasets = client.FilterDatasets("demo-project", {}, Options{});
  ASSERT_TRUE(datasets.ok()) << datasets.record()->message;
  // Here and below only the expected entry is looked for, so more demo data would not break the
  // test.
  std::vector<std::string> dataset_ids;
  for (const auto& d : *datasets) {
    dataset_ids.push_back(d.dataset_reference.dataset_id);
  }
  EXPECT_THAT(dataset_ids, Contains("shop"));

  const auto tables = client.ListAllTables("demo-project", "shop", Options{});
  ASSERT_TRUE(tables.ok()) << tables.record()->message;
  std::vector<std::string> table_ids;
  for (const auto& t : *tables) table_ids.push_back(t.table_reference.table_id);
  EXPECT_THAT(table_ids, Contains("customers"));

  const auto table = client.GetTable("demo-project", "shop", "customers", {},
                                     tw::TableMetadataView::Full(), Options{});
  ASSERT_TRUE(table.ok()) << table.record()->message;
  EXPECT_EQ(table->table_reference.table_id, "customers");

  const auto projects = client.ListAllProjects(Options{});
  ASSERT_TRUE(projects.ok()) << projects.record()->message;
  std::vector<std::string> project_ids;
  for (const auto& p : *projects) project_ids.push_back(p.id);
  EXPECT_THAT(project_ids, Contains("demo-project"));
}

TEST_F(ServiceClientOverFakeTest, ServiceAccountKey) {
  // Taken before the client is created, so that a grant made during creation would be counted too.
  // With 3 grants so far, the count after the fetch must be 4.
  const int before = TokenGrants(fake_->Get("http"));
  const auto client = CreateTWClient(Settings(0, "sa_key"));
  ASSERT_TRUE(client.ok()) << client.record()->message;
  const auto token = (*client)->GetOAuth2Token();
  ASSERT_TRUE(token.ok()) << token.record()->message;
  // Exactly one grant: the proving fetch, nothing at construction.
  EXPECT_EQ(TokenGrants(fake_->Get("http")), before + 1);
  // A token the fake's token endpoint minted: the key was sent as a
  // JWT-bearer grant, not used to sign a token locally.
  EXPECT_THAT(token->token, ::testing::StartsWith("fake-access-token-"));
  // The proving fetch sets nothing in the environment.
  EXPECT_EQ(std::getenv("KORVEL_CLOUD_CPP_EXPERIMENTAL_DISABLE_SELF_SIGNED_JWT"),
            nullptr);
  // Comes after the grant count, so that a token fetched for these calls can't disturb it.
  ServesTheDemoData(**client);
}

TEST_F(ServiceClientOverFakeTest, UserAccountKey) {
  // The same steps as for the service account, but with mechanism 1 and the user key; the token
  // must again be one the fake has issued.
  const auto client = CreateTWClient(Settings(1, "user_key"));
  ASSERT_TRUE(client.ok()) << client.record()->message;
  const auto token = (*client)->GetOAuth2Token();
  ASSERT_TRUE(token.ok()) << token.record()->message;
  EXPECT_THAT(token->token, ::testing::StartsWith("fake-access-token-"));
  ServesTheDemoData(**client);
}

TEST_F(ServiceClientOverFakeTest, ForeignRootsRefuseTheService) {
  auto settings = Settings(0, "sa_key");
  // The distribution's bundle does not hold the fake's test CA.
  settings.TrustedCerts = "/etc/ssl/certs/ca-certificates.crt";
  const auto client = CreateTWClient(settings);
  // Creating the client succeeds even with the wrong roots; the refusal shows only when the first
  // service call is made.
  ASSERT_TRUE(client.ok()) << client.record()->message;
  const auto datasets = (*client)->FilterDatasets("demo-project", {}, Options{});
  ASSERT_FALSE(datasets.ok());
  // The TLS handshake fails: the service was never reached.
  EXPECT_EQ(datasets.record()->sql_state, "08S01");
  EXPECT_THAT(datasets.record()->message,
              ::testing::HasSubstr("Cannot reach the service at https://"));
}

// Under ThreadSanitizer: eight threads share one client.
TEST_F(ServiceClientOverFakeTest, SharedByEightThreads) {
  // Created once before any thread starts; the threads use it by reference and are joined before
  // it goes out of scope.
  const auto client = CreateTWClient(Settings(0, "sa_key"));
  ASSERT_TRUE(client.ok()) << client.record()->message;
  std::vector<std::thread> threads;
  // Atomic because all the threads increment it at the same time.
  std::atomic<int> ok{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if ((*client)->ListAllTables("demo-project", "shop", Options{}).ok()) {
        ++ok;
      }
      if ((*client)->GetTable("demo-project", "shop", "orders", {},
                              tw::TableMetadataView::Full(), Options{})
              .ok()) {
        ++ok;
      }
    });
  }
  // All threads must have ended before the count is read, and a std::thread destroyed while still
  // joinable would terminate the program.
  for (auto& t : threads) t.join();
  // Eight threads with two calls each make 16; a single failed call would leave 15.
  EXPECT_EQ(ok.load(), 16);
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
