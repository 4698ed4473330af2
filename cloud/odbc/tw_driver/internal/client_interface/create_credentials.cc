/*
 * Turns the connection's authentication settings into a credentials object, or into a record that
 * tells the user which setting is at fault. `CreateCredentials` picks a path by `OAuthMechanism`.
 * The three key file mechanisms share `ReadKeyFile`, which a constant `KeyFileKind` supplies with
 * names, a factory and an optional check. An external account may instead be given as separate
 * BYOID settings, which are assembled into the same kind of JSON document that a file would hold.
 * Failures are logged here as well as returned.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/create_credentials.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_service_account_key.h"
#include "cloud/internal/read_capped_file.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using odbc_internal::StatusRecord;

using Factory = std::shared_ptr<Credentials> (*)(std::string, Options);
// The library's own reading of a key document, with `path` as its source,
// so that its messages name the file; OK when the document is usable.
using Check = Status (*)(const std::string& text, const std::string& path);

// What sets one kind of key file apart, so that `ReadKeyFile` needs no branch per kind. The
// members are plain pointers that are not owned, and they must outlive the object; the constants
// below use string literals and functions.
struct KeyFileKind {
  const char* name;            // "Service Account", ...
  const char* type;            // the file's "type": "service_account", ...
  const char* mechanism;       // "OAuthMechanism=0 (service account key file)"
  const char* log_prefix;      // prefix of every failure's log line, or null
  Factory factory;
  Check check;                 // or null
};

// Parses the document and keeps just the status; the parsed key is dropped. `ReadKeyFile` can thus
// report a bad key as a record before it calls the factory, which returns credentials and has no
// status to report with.
Status CheckServiceAccountKey(const std::string& text,
                              const std::string& path) {
  return oauth2_internal::ParseServiceAccountCredentials(
             text, path, internal::kOAuth2TokenEndpoint)
      .status();
}
Status CheckUserAccountKey(const std::string& text, const std::string& path) {
  return oauth2_internal::ParseAuthorizedUserCredentials(
             text, path, internal::kOAuth2TokenEndpoint)
      .status();
}

constexpr char kExternalWithoutKeyFile[] =
    "KeyFilePath is empty, but OAuthMechanism=4 (external account) needs "
    "it; it takes the path of an external account configuration file (or "
    "give BYOID_AUDIENCEURL and BYOID_CREDENTIALSOURCE instead)";

// Gives the library function the exact signature that the `Factory` pointer needs. The same holds
// for the two wrappers below.
std::shared_ptr<Credentials> ServiceAccountFactory(std::string text,
                                                   Options options) {
  return MakeServiceAccountCredentials(std::move(text), std::move(options));
}
std::shared_ptr<Credentials> UserAccountFactory(std::string text,
                                                Options options) {
  return MakeUserAccountCredentials(std::move(text), std::move(options));
}
std::shared_ptr<Credentials> ExternalAccountFactory(std::string text,
                                                    Options options) {
  return MakeExternalAccountCredentials(std::move(text), std::move(options));
}

const KeyFileKind kServiceAccount{
    "Service Account", "service_account",
    "OAuthMechanism=0 (service account key file)",
    "CreateServiceCredentials:: ", &ServiceAccountFactory,
    &CheckServiceAccountKey};
const KeyFileKind kUserAccount{"User Account", "authorized_user",
                               "OAuthMechanism=1 (user account)",
                               "CreateUserCredentials:: ", &UserAccountFactory,
                               &CheckUserAccountKey};
// There is no check for this kind, so after the JSON and type tests the text goes straight to the
// factory.
const KeyFileKind kExternalAccount{"External Account", "external_account",
                                   "OAuthMechanism=4 (external account)",
                                   "CreateExternalAuthCredentialsJSON:: ",
                                   &ExternalAccountFactory, nullptr};
// The kinds that `OtherKindProblem` can recognise. A new kind has to be added here too, or its
// files would not be named when given to the wrong mechanism.
const KeyFileKind* const kKeyFileKinds[] = {&kServiceAccount, &kUserAccount,
                                            &kExternalAccount};

// When the document's "type" names another kind of key file than `kind`
// (an authorized-user file given to OAuthMechanism=0), the message saying
// which kind it is and which mechanism reads it; empty otherwise. A type
// no mechanism reads is left to the kind's own check.
std::string OtherKindProblem(const KeyFileKind& kind, const std::string& text,
                             const std::string& path) {
  // Parses without exceptions. `ReadKeyFile` calls this after `KeyFileJsonProblem` has found a
  // JSON object, so the lookup of `type` works on an object.
  const auto document = nlohmann::json::parse(text, nullptr, false);
  const auto type = document.find("type");
  // A missing or non-string `type` is not treated as another kind. This test must also precede
  // `get_ref`, which throws when the value is not a string.
  if (type == document.end() || !type->is_string()) return std::string();
  const std::string& written = type->get_ref<const std::string&>();
  if (written == kind.type) return std::string();
  // The kind's own type has returned above, so a match here is a different kind. For
  // `authorized_user` given to `kServiceAccount`, the message says that the file holds User
  // Account credentials, that `OAuthMechanism=1` reads them, and what `OAuthMechanism=0` needs.
  for (const KeyFileKind* other : kKeyFileKinds) {
    if (written != other->type) continue;
    return "The key file " + path + " holds " + other->name +
           " credentials (\"type\": \"" + written + "\"), which " +
           other->mechanism + " reads; " + kind.mechanism + " needs " +
           kind.name + " credentials (\"type\": \"" + kind.type + "\")";
  }
  return std::string();
}

// The common exit for key file failures: logs the message under the kind's prefix and returns it
// as a record. The default state `HY000` is for a file that was found but can't be used;
// `RefuseKeyFilePath` passes `HY024` for a bad setting.
CredentialsResult Fail(const KeyFileKind& kind, std::string message,
                       const char* sql_state = "HY000") {
  // The log line has to be written before `message` is moved into the record.
  if (kind.log_prefix != nullptr) TW_LOG(ERROR) << kind.log_prefix << message;
  return StatusRecord(sql_state, std::move(message));
}

// A key file setting that names no file to read is a setting the
// connection cannot use (HY024), as a bad number is.
CredentialsResult RefuseKeyFilePath(const KeyFileKind& kind,
                                    const std::string& path,
                                    const std::string& reason) {
  // `reason` is not used in this branch, so the caller passes an empty one.
  if (path.empty()) {
    return Fail(kind,
                std::string("KeyFilePath is empty, but ") + kind.mechanism +
                    " needs it; it takes the path of the " + kind.name +
                    " key file",
                "HY024");
  }
  return Fail(kind,
              "Invalid value \"" + path +
                  "\" for KeyFilePath: the file cannot be read (" + reason +
                  "); " + kind.mechanism + " needs the path of the " +
                  kind.name + " key file",
              "HY024");
}

// What keeps `text` from being a key document, or empty. Never quotes the
// text: a key file holds secrets.
std::string KeyFileJsonProblem(const std::string& text) {
  try {
    // Valid JSON such as `[1]` or `"abc"` is refused as well, because the later steps look up
    // members by name.
    if (!nlohmann::json::parse(text).is_object()) {
      return "it is JSON but not a JSON object";
    }
    return std::string();
  } catch (const nlohmann::json::parse_error& e) {
    // `byte` counts from 1 and points at the character that failed, or
    // just past the end when the text stops too early.
    const auto end = std::min<std::size_t>(e.byte, text.size() + 1);
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    if (e.byte > text.size()) {
      return "it is not valid JSON (the text ends at line " +
             std::to_string(line) + ", column " + std::to_string(column) +
             " before the document is complete)";
    }
    return "it is not valid JSON (syntax error at line " +
           std::to_string(line) + ", column " + std::to_string(column) + ")";
  }
}

// Goes from path to credentials in steps that each rely on the one before: read the file, require
// a JSON object, rule out another kind's file, run the kind's own check, then call the factory.
// The first step that fails decides the message and the SQL state.
CredentialsResult ReadKeyFile(const KeyFileKind& kind, const std::string& path,
                              const Options& options) {
  if (path.empty()) return RefuseKeyFilePath(kind, path, "");
  auto file = internal::ReadCappedFile(path, internal::kMaxCredentialsFileBytes);
  switch (file.error) {
    case internal::FileReadError::kNone:
      break;
    case internal::FileReadError::kOpen:
      return RefuseKeyFilePath(kind, path, std::strerror(file.os_error));
    case internal::FileReadError::kNotRegularFile:
      return RefuseKeyFilePath(kind, path, "not a regular file");
    // Whatever was read before the failure is dropped, so a truncated key is not parsed. The empty
    // contents then lead to the same message as an empty file, with state `HY000` rather than
    // `HY024`.
    case internal::FileReadError::kRead:
    case internal::FileReadError::kTooLarge:
      file.contents.clear();
      break;
  }
  if (file.contents.empty()) {
    return Fail(kind, std::string(kind.name) +
                          " key file is empty or could not be read: " + path);
  }
  auto problem = KeyFileJsonProblem(file.contents);
  if (!problem.empty()) {
    return Fail(kind, std::string("The ") + kind.name + " key file " + path +
                          " cannot be used: " + problem);
  }
  // This comes before the kind's own check so that a file of the wrong kind yields advice on which
  // mechanism to choose, instead of a complaint about missing fields.
  auto other_kind = OtherKindProblem(kind, file.contents, path);
  if (!other_kind.empty()) return Fail(kind, std::move(other_kind));
  if (kind.check != nullptr) {
    auto checked = kind.check(file.contents, path);
    if (!checked.ok()) return Fail(kind, checked.message());
  }
  // The contents are moved here because this is their last use; the checks above needed them
  // intact.
  return kind.factory(std::move(file.contents), options);
}

// nlohmann refuses to write text that is not UTF-8.
bool IsValidUtf8(const std::string& text) {
  // The trial `dump` is run for its exception alone and its output is discarded. By default
  // nlohmann throws while writing a string with invalid UTF-8, not while storing it, so building
  // the value would not be enough.
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

CredentialsResult CreateServiceCredentials(const std::string& path,
                                           const Options& options) {
  return ReadKeyFile(kServiceAccount, path, options);
}

CredentialsResult CreateUserCredentials(const std::string& path,
                                        const Options& options) {
  return ReadKeyFile(kUserAccount, path, options);
}

CredentialsResult CreateExternalAuthCredentialsJSON(const std::string& path,
                                                    const Options& options) {
  return ReadKeyFile(kExternalAccount, path, options);
}

odbc_internal::StatusRecordOr<nlohmann::json> CreateJsonCredsObject(
    const std::string& audience, const std::string& credential_source,
    const std::string& pool_user_project, const std::string& subject_token_type,
    const std::string& token_url) {
  // Pairs each text with the setting name the user knows, for use in the error message. The
  // pointers refer to the parameters and are valid for the duration of this call. If several texts
  // are invalid, the first in this order is reported.
  const std::pair<const char*, const std::string*> kFields[] = {
      {"BYOID_AUDIENCEURL", &audience},
      {"BYOID_CREDENTIALSOURCE", &credential_source},
      {"BYOID_POOLUSERPROJECT", &pool_user_project},
      {"BYOID_SUBJECTTOKENTYPE", &subject_token_type},
      {"BYOID_TOKENURL", &token_url},
  };
  // This loop has to pass before the object is built, because
  // `CreateExternalAccountAuthenticationBYOID` later calls `dump` without catching exceptions. The
  // message names the setting and leaves out its value.
  for (const auto& field : kFields) {
    if (!IsValidUtf8(*field.second)) {
      return StatusRecord("HY000",
                          std::string(field.first) + " is not valid UTF-8");
    }
  }
  // With exceptions off, a syntax error gives a discarded value, which is turned into a record
  // below.
  auto source = nlohmann::json::parse(credential_source, nullptr,
                                      /*allow_exceptions=*/false);
  if (source.is_discarded()) {
    return StatusRecord("HY000",
                        "BYOID_CREDENTIALSOURCE is not a valid JSON string");
  }
  // nlohmann makes an object from a list of pairs whose first items are strings. The credential
  // source goes in as parsed JSON: the setting `{"file": "/t"}` becomes a nested object and not a
  // quoted string.
  nlohmann::json object = {
      {"type", "external_account"},
      {"audience", audience},
      {"credential_source", std::move(source)},
      {"subject_token_type", subject_token_type},
      {"token_url", token_url},
  };
  // The member is left out when the setting is empty, rather than written as an empty string.
  if (!pool_user_project.empty()) {
    object["workforce_pool_user_project"] = pool_user_project;
  }
  return object;
}

CredentialsResult CreateExternalAccountAuthenticationBYOID(
    const AuthenticationSettings& settings, const Options& options) {
  auto object = CreateJsonCredsObject(
      settings.ByoidAudienceUrl, settings.ByoidCredentialSource,
      settings.ByoidPoolUserProject, settings.ByoidSubjectTokenType,
      settings.ByoidTokenUrl);
  if (!object.ok()) {
    // `CreateJsonCredsObject` returns its failures without logging them, so the log line is
    // written here.
    TW_LOG(ERROR)
        << "CreateExternalAccountAuthenticationBYOID::CreateJsonCredsObject:: "
        << object.record()->message;
    return *object.record();
  }
  // Every text was checked above, so writing cannot fail.
  return MakeExternalAccountCredentials(object->dump(), options);
}

// Chooses the way to credentials from the mechanism number. The key file functions log their own
// failures; the two refusals made directly in this function log theirs here and use `HY024`, the
// state for an unusable setting.
CredentialsResult CreateCredentials(const AuthenticationSettings& settings,
                                    const Options& options) {
  switch (settings.OAuthMechanism) {
    case kServiceAccountKeyMechanism:
      return CreateServiceCredentials(settings.KeyFilePath, options);
    case kUserAccountKeyMechanism:
      return CreateUserCredentials(settings.KeyFilePath, options);
    case kApplicationDefaultMechanism:
      return MakeKorvelDefaultCredentials(options);
    case kExternalAccountMechanism:
      // A key file takes precedence: when `KeyFilePath` is set, the BYOID settings are not looked
      // at, even if they are complete.
      if (!settings.KeyFilePath.empty()) {
        return CreateExternalAuthCredentialsJSON(settings.KeyFilePath,
                                                 options);
      }
      // Both settings are needed to take this route. If just one is given, control falls through
      // to the message that names the key file and the two settings as alternatives.
      if (!settings.ByoidAudienceUrl.empty() &&
          !settings.ByoidCredentialSource.empty()) {
        return CreateExternalAccountAuthenticationBYOID(settings, options);
      }
      TW_LOG(ERROR) << "CreateCredentials:: " << kExternalWithoutKeyFile;
      return StatusRecord("HY024", kExternalWithoutKeyFile);
    // Numbers without a case, 2 for example, end here, and the message repeats the value and lists
    // the accepted ones. A new mechanism needs its number added to that text as well as a case
    // above.
    default:
      TW_LOG(ERROR) << "CreateCredentials:: OauthMechanism enum is invalid";
      return StatusRecord(
          "HY024", "Invalid value \"" +
                       std::to_string(settings.OAuthMechanism) +
                       "\" for OAuthMechanism; it takes 0 (service account "
                       "key file), 1 (user account), 3 (application default "
                       "credentials) or 4 (external account)");
  }
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
