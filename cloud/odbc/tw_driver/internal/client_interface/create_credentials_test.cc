/*
 * Runs CreateCredentials over real files in a temporary directory and over BYOID fields, and
 * checks both outcomes. Accepted settings are proved by casting the result to its concrete
 * configuration type and comparing the JSON text and options it carries. Refused settings are
 * checked by SQL state, by the exact message for the user and, in the main table, by the error
 * lines logged on the way. The expected wording is spelled out in the tables here, so a change to
 * a message or a log prefix has to be made in both places. Two tests also plant a marker string in
 * key material and search the captured log for it.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/create_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "cloud/common_options.h"
#include "cloud/internal/credentials_impl.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::internal::AuthorizedUserConfig;
using ::korvel::cloud::internal::ExternalAccountConfig;
using ::korvel::cloud::internal::KorvelDefaultCredentialsConfig;
using ::korvel::cloud::internal::ServiceAccountConfig;
using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::korvel::cloud::odbc_tw_driver_internal::testing::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// GoogleTest builds a new fixture object for each TEST_F, so the directory and the options are set
// up afresh and no test depends on files another one wrote.
class CreateCredentialsTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is returned and the code under test opens the file. Binary mode keeps the bytes as given,
  // which the exact text comparisons rely on. Writing the same name again replaces the earlier
  // content.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Fills only the mechanism and the key file path; the other fields keep their defaults. It is
  // static so that the captureless lambda in Refusals can call it without a fixture object.
  static AuthenticationSettings Settings(std::int32_t mechanism,
                                         std::string key_file = {}) {
    AuthenticationSettings s;
    s.OAuthMechanism = mechanism;
    s.KeyFilePath = std::move(key_file);
    return s;
  }
  // The quota project is a marker: finding "quota" again in the options of a built configuration
  // shows that the caller's options were carried into the credentials.
  const Options options_ = Options{}.set<UserProjectOption>("quota");
  ScopedTempDir dir_{"create_credentials_"};
};

// Usable as a service-account and as an authorized-user document.
constexpr char kKey[] =
    R"({"type": "x", "client_email": "a@b.test", "private_key": "k", )"
    R"("client_id": "c", "client_secret": "s", "refresh_token": "r"})";

// One key text serves every file-based mechanism here, so the type of the result can only follow
// from the mechanism number. The "type" of that text is "x", which names no known kind and is
// accepted by all three readers.
TEST_F(CreateCredentialsTest, MechanismsByKind) {
  const auto key = Write("key.json", kKey);
  const auto sa = CreateCredentials(Settings(0, key), options_);
  // Must stay fatal, because the next line dereferences the result. The streamed record is
  // evaluated only when the assertion fails, so it is not touched on success.
  ASSERT_TRUE(sa.ok()) << sa.record()->message;
  auto* service = dynamic_cast<const ServiceAccountConfig*>(sa->get());
  ASSERT_NE(service, nullptr);
  // The text must come back byte for byte, not parsed and written out again. The fallback to an
  // empty string turns absent JSON into a plain mismatch.
  EXPECT_EQ(service->json_object().value_or(""), kKey);
  EXPECT_EQ(service->options().get<UserProjectOption>(), "quota");

  const auto user = CreateCredentials(Settings(1, key), options_);
  ASSERT_TRUE(user.ok());
  auto* authorized = dynamic_cast<const AuthorizedUserConfig*>(user->get());
  ASSERT_NE(authorized, nullptr);
  EXPECT_EQ(authorized->json_object(), kKey);

  // The path names no file the test has written, so success shows that application default
  // credentials do not need a readable key file.
  const auto adc = CreateCredentials(Settings(3, "ignored"), options_);
  ASSERT_TRUE(adc.ok());
  EXPECT_NE(dynamic_cast<const KorvelDefaultCredentialsConfig*>(adc->get()),
            nullptr);

  // A key file wins over the BYOID fields.
  auto by_file = Settings(4, key);
  by_file.ByoidAudienceUrl = "aud";
  // This value would be refused on the BYOID path, as the "source not json" case in Refusals
  // shows. Success therefore proves that the BYOID fields were not consulted, which a valid value
  // could not show.
  by_file.ByoidCredentialSource = "not json";
  const auto external = CreateCredentials(by_file, options_);
  ASSERT_TRUE(external.ok());
  auto* config = dynamic_cast<const ExternalAccountConfig*>(external->get());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->json_object(), kKey);
}

// The expected texts are compact and have their keys in alphabetical order, because nlohmann::json
// keeps objects sorted and dumps them without spaces. The source {"file": "/tmp/t"} thus loses its
// space, and the source "text", quotes included, stays a JSON string. An empty subject token type
// or token URL is still written as "", while an empty pool user project leaves its key out.
TEST_F(CreateCredentialsTest, ByoidConfiguration) {
  struct Case {
    const char* name;
    std::string source;
    std::string pool;
    std::string json;
  };
  const Case kCases[] = {
      {"object", R"({"file": "/tmp/t"})", "",
       R"({"audience":"aud","credential_source":{"file":"/tmp/t"},)"
       R"("subject_token_type":"","token_url":"","type":"external_account"})"},
      {"string value", R"("text")", "pool",
       R"({"audience":"aud","credential_source":"text",)"
       R"("subject_token_type":"","token_url":"","type":"external_account",)"
       R"("workforce_pool_user_project":"pool"})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The key file path stays empty, which together with a set audience and source selects the
    // BYOID path.
    auto s = Settings(4);
    s.ByoidAudienceUrl = "aud";
    s.ByoidCredentialSource = c.source;
    s.ByoidPoolUserProject = c.pool;
    // Set explicitly, like the token URL below, so that the expected JSON does not depend on the
    // defaults of AuthenticationSettings.
    s.ByoidSubjectTokenType = "";
    s.ByoidTokenUrl = "";
    const auto result = CreateCredentials(s, options_);
    ASSERT_TRUE(result.ok()) << result.record()->message;
    auto* config = dynamic_cast<const ExternalAccountConfig*>(result->get());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->json_object(), c.json);
    EXPECT_EQ(config->options().get<UserProjectOption>(), "quota");
  }
}

// Each case goes through CreateCredentials rather than a single reader, so it also pins which
// function refuses: the prefix of the logged line names it.
TEST_F(CreateCredentialsTest, Refusals) {
  const auto empty = Write("empty.json", "");
  const auto fifo = dir_.path() + "/fifo";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here. A
  // reader that opened it in the ordinary way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 16 * 1024 * 1024 + 1 is 16777217 bytes, one more than the limit, so the case fails if the
  // bound is moved up even by a single byte. The refusal has the same wording as the one for an
  // empty file.
  const auto big = Write("big.json", std::string(16 * 1024 * 1024 + 1, ' '));
  const auto missing = dir_.path() + "/missing.json";

  // Leaves the key file path empty, since a path would take precedence and the BYOID fields would
  // not be looked at.
  auto byoid = [](std::string audience, std::string source) {
    auto s = Settings(4);
    s.ByoidAudienceUrl = std::move(audience);
    s.ByoidCredentialSource = std::move(source);
    return s;
  };
  // Audience and source are valid here, so the token URL is the only field that can cause the
  // refusal.
  auto with_token_url = [&](std::string url) {
    auto s = byoid("aud", "{}");
    s.ByoidTokenUrl = std::move(url);
    return s;
  };
  // The user sees the rejected value and the accepted numbers, while the logged line is a fixed
  // text without the value. Message and log entry are therefore given separately in the table.
  const auto kMechanisms = [](const std::string& value) {
    return "Invalid value \"" + value +
           "\" for OAuthMechanism; it takes 0 (service account key file), 1 "
           "(user account), 3 (application default credentials) or 4 "
           "(external account)";
  };
  // Expected when only one of audience and credential source is set: half a BYOID configuration
  // counts as none. The logged prefix is that of CreateCredentials, so the refusal comes before
  // the key-file reader is reached.
  const std::string kExternalWithoutKeyFile =
      "KeyFilePath is empty, but OAuthMechanism=4 (external account) needs "
      "it; it takes the path of an external account configuration file (or "
      "give BYOID_AUDIENCEURL and BYOID_CREDENTIALSOURCE instead)";
  struct Case {
    const char* name;
    AuthenticationSettings settings;
    std::string message;
    // The complete list of error lines in order, compared as a whole, so a line logged twice or by
    // a second function also fails the case.
    std::vector<std::string> errors;
    // HY000 is the default and covers bad file content and bad BYOID values. The cases that state
    // HY024 are an unsupported mechanism and a key file path that is empty or names nothing
    // readable.
    const char* state = "HY000";
  };
  // The invalid UTF-8 inputs differ in kind: 0xFF can never occur, 0xC3 lacks its second byte, and
  // 0xE2 0x82 lacks its third. The source holding 0xC3 must be reported as bad UTF-8 and not as
  // bad JSON, so the encoding has to be judged before the parse result is reported.
  const Case kCases[] = {
      {"mechanism 2", Settings(2), kMechanisms("2"),
       {"CreateCredentials:: OauthMechanism enum is invalid"}, "HY024"},
      {"mechanism -1", Settings(-1), kMechanisms("-1"),
       {"CreateCredentials:: OauthMechanism enum is invalid"}, "HY024"},
      // A key file setting that names no file to read cannot be used.
      {"sa empty path", Settings(0),
       "KeyFilePath is empty, but OAuthMechanism=0 (service account key "
       "file) needs it; it takes the path of the Service Account key file",
       {"CreateServiceCredentials:: KeyFilePath is empty, but "
        "OAuthMechanism=0 (service account key file) needs it; it takes the "
        "path of the Service Account key file"},
       "HY024"},
      {"user empty path", Settings(1),
       "KeyFilePath is empty, but OAuthMechanism=1 (user account) needs it; "
       "it takes the path of the User Account key file",
       {"CreateUserCredentials:: KeyFilePath is empty, but OAuthMechanism=1 "
        "(user account) needs it; it takes the path of the User Account key "
        "file"},
       "HY024"},
      {"sa missing", Settings(0, missing),
       "Invalid value \"" + missing +
           "\" for KeyFilePath: the file cannot be read (No such file or "
           "directory); OAuthMechanism=0 (service account key file) needs the "
           "path of the Service Account key file",
       {"CreateServiceCredentials:: Invalid value \"" + missing +
        "\" for KeyFilePath: the file cannot be read (No such file or "
        "directory); OAuthMechanism=0 (service account key file) needs the "
        "path of the Service Account key file"},
       "HY024"},
      {"user directory", Settings(1, dir_.path()),
       "Invalid value \"" + dir_.path() +
           "\" for KeyFilePath: the file cannot be read (not a regular "
           "file); OAuthMechanism=1 (user account) needs the path of the User "
           "Account key file",
       {"CreateUserCredentials:: Invalid value \"" + dir_.path() +
        "\" for KeyFilePath: the file cannot be read (not a regular file); "
        "OAuthMechanism=1 (user account) needs the path of the User Account "
        "key file"},
       "HY024"},
      {"external fifo", Settings(4, fifo),
       "Invalid value \"" + fifo +
           "\" for KeyFilePath: the file cannot be read (not a regular "
           "file); OAuthMechanism=4 (external account) needs the path of the "
           "External Account key file",
       {"CreateExternalAuthCredentialsJSON:: Invalid value \"" + fifo +
        "\" for KeyFilePath: the file cannot be read (not a regular file); "
        "OAuthMechanism=4 (external account) needs the path of the External "
        "Account key file"},
       "HY024"},
      {"sa device", Settings(0, "/dev/zero"),
       "Invalid value \"/dev/zero\" for KeyFilePath: the file cannot be read "
       "(not a regular file); OAuthMechanism=0 (service account key file) "
       "needs the path of the Service Account key file",
       {"CreateServiceCredentials:: Invalid value \"/dev/zero\" for "
        "KeyFilePath: the file cannot be read (not a regular file); "
        "OAuthMechanism=0 (service account key file) needs the path of the "
        "Service Account key file"},
       "HY024"},
      {"sa empty", Settings(0, empty),
       "Service Account key file is empty or could not be read: " + empty,
       {"CreateServiceCredentials:: Service Account key file is empty or "
        "could not be read: " + empty}},
      {"user too large", Settings(1, big),
       "User Account key file is empty or could not be read: " + big,
       {"CreateUserCredentials:: User Account key file is empty or could "
        "not be read: " + big}},
      {"external empty", Settings(4, empty),
       "External Account key file is empty or could not be read: " + empty,
       {"CreateExternalAuthCredentialsJSON:: External Account key file is "
        "empty or could not be read: " + empty}},
      {"audience only", byoid("aud", ""), kExternalWithoutKeyFile,
       {"CreateCredentials:: " + kExternalWithoutKeyFile}, "HY024"},
      {"source only", byoid("", "{}"), kExternalWithoutKeyFile,
       {"CreateCredentials:: " + kExternalWithoutKeyFile}, "HY024"},
      {"source not json", byoid("aud", "plain text"),
       "BYOID_CREDENTIALSOURCE is not a valid JSON string",
       {"CreateExternalAccountAuthenticationBYOID::CreateJsonCredsObject:: "
        "BYOID_CREDENTIALSOURCE is not a valid JSON string"}},
      {"audience not utf-8", byoid("a\xFF", "{}"),
       "BYOID_AUDIENCEURL is not valid UTF-8",
       {"CreateExternalAccountAuthenticationBYOID::CreateJsonCredsObject:: "
        "BYOID_AUDIENCEURL is not valid UTF-8"}},
      {"source not utf-8", byoid("aud", "\"\xC3\""),
       "BYOID_CREDENTIALSOURCE is not valid UTF-8",
       {"CreateExternalAccountAuthenticationBYOID::CreateJsonCredsObject:: "
        "BYOID_CREDENTIALSOURCE is not valid UTF-8"}},
      {"token url not utf-8", with_token_url("https://\xE2\x82"),
       "BYOID_TOKENURL is not valid UTF-8",
       {"CreateExternalAccountAuthenticationBYOID::CreateJsonCredsObject:: "
        "BYOID_TOKENURL is not valid UTF-8"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case and before the call, so the list compared below holds only what
    // this case logged.
    DriverLogCapture log;
    const auto result = CreateCredentials(c.settings, options_);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, c.state);
    EXPECT_EQ(result.record()->message, c.message);
    EXPECT_EQ(log.Texts(twlog::LogSeverity::kError), c.errors);
  }
}

// A key file of another kind than the mechanism reads says which kind it
// is and which OAuthMechanism reads it, instead of a missing field.
TEST_F(CreateCredentialsTest, KeyFileOfAnotherKindNamesItsMechanism) {
  // The message is a prefix of what follows the file's path, so a row may stop early, as the
  // second one does after "OAuthMechanism=0".
  struct Case {
    std::int32_t mechanism;
    const char* type;
    std::string message;  // empty: read as the mechanism's own kind
  };
  const Case kCases[] = {
      {0, "authorized_user",
       "holds User Account credentials (\"type\": \"authorized_user\"), "
       "which OAuthMechanism=1 (user account) reads; OAuthMechanism=0 "
       "(service account key file) needs Service Account credentials "
       "(\"type\": \"service_account\")"},
      {0, "external_account",
       "holds External Account credentials (\"type\": "
       "\"external_account\"), which OAuthMechanism=4 (external account) "
       "reads; OAuthMechanism=0"},
      {1, "service_account",
       "holds Service Account credentials (\"type\": \"service_account\"), "
       "which OAuthMechanism=0 (service account key file) reads; "
       "OAuthMechanism=1 (user account) needs User Account credentials "
       "(\"type\": \"authorized_user\")"},
      {4, "service_account",
       "holds Service Account credentials (\"type\": \"service_account\"), "
       "which OAuthMechanism=0 (service account key file) reads; "
       "OAuthMechanism=4 (external account) needs External Account "
       "credentials"},
      {0, "service_account", ""},
      {1, "authorized_user", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.mechanism) + " " + c.type);
    std::string key = kKey;
    // Swaps the three characters "x", quotes included, for the quoted kind: {"type": "x", ...}
    // becomes {"type": "authorized_user", ...}. All other fields stay and satisfy both the service
    // and the user reader, so a refusal by either can only come from the type.
    key.replace(key.find("\"x\""), 3, std::string("\"") + c.type + "\"");
    const auto path = Write("kind.json", key);
    DriverLogCapture log;
    const auto result = CreateCredentials(Settings(c.mechanism, path), options_);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << result.record()->message;
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY000");
    EXPECT_THAT(result.record()->message,
                ::testing::StartsWith("The key file " + path + " " + c.message));
  }
}

TEST_F(CreateCredentialsTest, KeyFileThatIsNotJsonNamesTheFileAndThePlace) {
  const auto syntax =
      Write("syntax.json", "{\"type\": \"service_account\",\n  \"SECRET\" 1}");
  const auto truncated = Write("truncated.json", "{\"private_key\": \"SECRET");
  const auto array = Write("array.json", "[\"SECRET\"]");
  struct Case {
    std::int32_t mechanism;
    std::string path;
    std::string message;
  };
  const Case kCases[] = {
      {0, syntax,
       "The Service Account key file " + syntax +
           " cannot be used: it is not valid JSON (syntax error at line 2, "
           "column 12)"},
      {1, truncated,
       "The User Account key file " + truncated +
           " cannot be used: it is not valid JSON (the text ends at line 1, "
           "column 24 before the document is complete)"},
      {4, array,
       "The External Account key file " + array +
           " cannot be used: it is JSON but not a JSON object"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    DriverLogCapture log;
    const auto result = CreateCredentials(Settings(c.mechanism, c.path), options_);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY000");
    EXPECT_EQ(result.record()->message, c.message);
    // The exact message comparison above already rules out key text in the message; this covers
    // the log.
    EXPECT_EQ(log.AllText().find("SECRET"), std::string::npos);
  }
}

// Calls the reader directly, because CreateCredentials answers an empty path for mechanism 4
// itself, either from the BYOID fields or with a message that offers them. The reader's own
// message mentions only the key file.
TEST_F(CreateCredentialsTest, ExternalEmptyPathIsLoggedByItsReader) {
  DriverLogCapture log;
  const auto result = CreateExternalAuthCredentialsJSON("", options_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY024");
  EXPECT_EQ(result.record()->message,
            "KeyFilePath is empty, but OAuthMechanism=4 (external account) "
            "needs it; it takes the path of the External Account key file");
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kError),
              ElementsAre("CreateExternalAuthCredentialsJSON:: KeyFilePath is "
                          "empty, but OAuthMechanism=4 (external account) "
                          "needs it; it takes the path of the External "
                          "Account key file"));
}

TEST_F(CreateCredentialsTest, KeyTextNeverLogged) {
  // One capture spans both calls, so the checks at the end cover an accepted key file as well as a
  // refused credential source.
  DriverLogCapture log;
  const auto key = Write("key.json", R"({"client_email": "a@b.test", "private_key": "SECRET-KEY"})");
  ASSERT_TRUE(CreateCredentials(Settings(0, key), options_).ok());
  auto s = Settings(4);
  s.ByoidAudienceUrl = "aud";
  // An object cut off after its first key. JSON parsers often quote the text they last read in
  // their error, so passing such an error on to the log would expose the marker.
  s.ByoidCredentialSource = R"({"SECRET-KEY")";
  ASSERT_FALSE(CreateCredentials(s, options_).ok());
  EXPECT_EQ(log.AllText().find("SECRET-KEY"), std::string::npos);
  // Neither the accepted nor the refused call may write at info level.
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kInfo), IsEmpty());
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
