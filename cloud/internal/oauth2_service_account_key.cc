/*
 * Turns the JSON text of a service-account key into a ServiceAccountCredentialsInfo and lays the
 * caller's options over it. A table gives each member its name, a check for missing or empty
 * values and a store step; the parser walks the table once and stops at the first fault. A guard
 * object clears the private key in the parsed document on the way out. ApplyServiceAccountOptions
 * is meant for a finished record, whose scopes and subject it replaces.
 */
#include "cloud/internal/oauth2_service_account_key.h"

#include <nlohmann/json.hpp>

#include "cloud/credentials.h"
#include "cloud/internal/crypto/secure_wipe.h"
#include "cloud/internal/oauth2_universe_domain.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::internal::WipeString;


constexpr char kPrefix[] = "Invalid ServiceAccountCredentials, ";

using Member = nlohmann::json const*;

// One member of the key: its name, the check of a missing or empty value,
// and where the value goes.
struct KeyMember {
  char const* name;
  Status (*check)(char const* name, Member value, std::string const& source);
  // Called only after check has passed; value is still null for an absent optional member.
  void (*store)(ServiceAccountCredentialsInfo& info, Member value,
                std::string const& default_token_uri);
};

Status MissingError(char const* name, std::string const& source) {
  return Status(StatusCode::kInvalidArgument,
                std::string(kPrefix) + "the " + name +
                    " field is missing on data loaded from " + source);
}

Status EmptyError(char const* name, std::string const& source) {
  return Status(StatusCode::kInvalidArgument,
                std::string(kPrefix) + "the " + name +
                    " field is empty on data loaded from " + source);
}

// Needs a non-null value that holds a string, as get_ref throws on another type. The parser's type
// test and the null tests of the callers see to that.
bool IsEmptyString(Member value) {
  return value->get_ref<std::string const&>().empty();
}

Status RequiredCheck(char const* name, Member value,
                     std::string const& source) {
  if (value == nullptr) return MissingError(name, source);
  if (IsEmptyString(value)) return EmptyError(name, source);
  return Status();
}

Status NonEmptyWhenPresentCheck(char const* name, Member value,
                                std::string const& source) {
  if (value != nullptr && IsEmptyString(value)) return EmptyError(name, source);
  return Status();
}

// Lets private_key_id be absent or empty; Text turns both into an empty id.
Status AcceptCheck(char const*, Member, std::string const&) {
  return Status();
}

std::string Text(Member value) {
  return value == nullptr ? std::string() : value->get<std::string>();
}

// The order here decides which fault is reported when a key has several: for {} it is the missing
// client_email.
KeyMember const kMembers[] = {
    {"client_email", RequiredCheck,
     [](ServiceAccountCredentialsInfo& info, Member value,
        std::string const&) { info.client_email = Text(value); }},
    {"private_key", RequiredCheck,
     [](ServiceAccountCredentialsInfo& info, Member value,
        std::string const&) { info.private_key = Text(value); }},
    {"private_key_id", AcceptCheck,
     [](ServiceAccountCredentialsInfo& info, Member value,
        std::string const&) { info.private_key_id = Text(value); }},
    {"token_uri", NonEmptyWhenPresentCheck,
     [](ServiceAccountCredentialsInfo& info, Member value,
        std::string const& default_token_uri) {
       info.token_uri = value == nullptr ? default_token_uri : Text(value);
     }},
    {"universe_domain", NonEmptyWhenPresentCheck,
     [](ServiceAccountCredentialsInfo& info, Member value,
        std::string const&) {
       info.universe_domain =
           value == nullptr ? DefaultUniverseDomain() : Text(value);
     }},
    {"project_id", NonEmptyWhenPresentCheck,
     [](ServiceAccountCredentialsInfo& info, Member value,
        std::string const&) {
       // Stays unset when absent, so project_id() answers NOT_FOUND instead of an empty text.
       if (value != nullptr) info.project_id = Text(value);
     }},
};

// Overwrites the private key text the parsed document holds before the
// document is released: the key must live only in the record.
class WipePrivateKeyOnExit {
 public:
  explicit WipePrivateKeyOnExit(nlohmann::json& json) : json_(json) {}
  ~WipePrivateKeyOnExit() {
    if (!json_.is_object()) return;
    auto it = json_.find("private_key");
    if (it != json_.end() && it->is_string()) {
      // get_ref reaches the string inside the document; get would return a copy and leave the
      // original as it was.
      WipeString(it->get_ref<std::string&>());
    }
  }
  WipePrivateKeyOnExit(WipePrivateKeyOnExit const&) = delete;
  WipePrivateKeyOnExit& operator=(WipePrivateKeyOnExit const&) = delete;

 private:
  nlohmann::json& json_;
};

}  // namespace

StatusOr<ServiceAccountCredentialsInfo> ParseServiceAccountCredentials(
    std::string const& content, std::string const& source,
    std::string const& default_token_uri) {
  // With exceptions off, bad text gives a discarded value, which is tested below.
  auto json = nlohmann::json::parse(content, nullptr, false);
  // In place before the first return, so that error returns clear the key too.
  WipePrivateKeyOnExit wipe(json);
  if (json.is_discarded()) {
    return Status(StatusCode::kInvalidArgument,
                  std::string(kPrefix) +
                      "parsing failed on data loaded from " + source);
  }
  ServiceAccountCredentialsInfo info;
  for (auto const& member : kMembers) {
    Member value = nullptr;
    // Valid JSON that is not an object, such as [1], has no members and is reported as lacking
    // client_email.
    if (json.is_object()) {
      auto it = json.find(member.name);
      if (it != json.end()) value = &*it;
    }
    // Must come before the checks, which read the value as a string. A JSON null is present and so
    // ends here, not as a missing field.
    if (value != nullptr && !value->is_string()) {
      return Status(StatusCode::kInvalidArgument,
                    std::string(kPrefix) + "the " + member.name +
                        " field is present and is not a string, on data "
                        "loaded from " +
                        source);
    }
    auto status = member.check(member.name, value, source);
    if (!status.ok()) return status;
    member.store(info, value, default_token_uri);
  }
  return info;
}

void ApplyServiceAccountOptions(Options const& options,
                                ServiceAccountCredentialsInfo& info) {
  if (options.has<ScopesOption>()) {
    auto const& scopes = options.get<ScopesOption>();
    // Replaces an earlier set rather than adding to it. Duplicates collapse, and an empty list
    // yields a set that is present but empty, which the two JWT kinds treat differently.
    info.scopes = std::set<std::string>(scopes.begin(), scopes.end());
  }
  if (options.has<SubjectOption>()) info.subject = options.get<SubjectOption>();
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
