/*
 * Serves a REST warehouse over HTTP from one SQLite store. A request enters through `Handle`,
 * which finds its endpoint, applies the faults set in `Knobs` and calls `Dispatch`; query calls
 * build a `RunSpec`, create a `Job` and pass both to `Execute`, and result pages are then cut from
 * the job's `JobResult`. Reads may leave their SQLite statement open: `ReadAheadLoop` writes
 * further rows in the background, and a write first finishes the open results. `mu_` guards jobs,
 * sessions, knobs, the record of calls and the store, and is held while a statement runs.
 * `ReadTablesView` shows the same results to the read service.
 */
#include "testing/fake_service/rest/fake_warehouse.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "absl/strings/ascii.h"
#include "absl/strings/escaping.h"
#include "absl/strings/match.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "cloud/internal/deployment_constants.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"
#include "testing/fake_service/rest/cell_forms.h"
#include "testing/fake_service/rest/ddl_statements.h"
#include "testing/fake_service/rest/fake_seeds.h"
#include "testing/fake_service/rest/information_schema.h"
#include "testing/fake_service/rest/job_result.h"
#include "testing/fake_service/rest/procedure_call.h"
#include "testing/fake_service/rest/row_writer.h"
#include "testing/fake_service/rest/schema_store.h"
#include "testing/fake_service/rest/service_errors.h"
#include "testing/fake_service/rest/sql_dialect.h"
#include "testing/fake_service/rest/sql_text.h"
#include "testing/fake_service/rest/value_checks.h"

namespace korvel {
namespace cloud {
namespace fake_service {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::TestPki;

namespace {

// Both the route and the path parser rely on this prefix: `Handle` cuts its length from the path
// without comparing again.
constexpr char kBase[] = "/tarnwell/v2/";
// A page token is this prefix and the index of the next row, such as "page-200". `Slice` and
// `ResultsPage` write it, `PageStart` reads it back; no state is kept for a token, so an old one
// can be used again.
constexpr char kTokenPrefix[] = "page-";
// How long a statement waits for another connection's lock (a session's
// open transaction) before it fails.
constexpr int kBusyTimeoutMs = 2000;
constexpr char kLockedMessage[] =
    "The data this statement writes is locked by another session's open "
    "transaction: retry once that transaction is committed or rolled back";
// Waiting cannot cure this case, unlike a plain lock: the transaction reads a snapshot older than
// the store, so SQLite refuses its write until the transaction ends.
constexpr char kChangedSinceReadMessage[] =
    "Another session changed the data after this session's transaction first "
    "read it: roll the transaction back and run it again";
constexpr char kStoppedMessage[] =
    "Job execution was cancelled: User requested cancellation";

// An error answer in the service's shape.
struct ServiceError : std::runtime_error {
  // `reason` is the machine-readable word in the answer's "errors" entry, while `code` serves both
  // as the HTTP status and as the "code" member.
  ServiceError(int code, std::string reason, std::string const& message)
      : std::runtime_error(message), code(code), reason(std::move(reason)) {}
  int code;
  std::string reason;
};

// Codes without a case, 500 among them, read "INTERNAL".
std::string StatusText(int code) {
  switch (code) {
    case 400:
      return "INVALID_ARGUMENT";
    case 401:
      return "UNAUTHENTICATED";
    case 403:
      return "PERMISSION_DENIED";
    case 404:
      return "NOT_FOUND";
    case 409:
      return "ALREADY_EXISTS";
    case 429:
      return "RESOURCE_EXHAUSTED";
    case 503:
      return "UNAVAILABLE";
    default:
      return "INTERNAL";
  }
}

// The message and the code's text appear at the top level, and the message once more beside the
// reason in the one "errors" entry, so a client may read either place.
std::string ErrorBody(int code, std::string const& reason,
                      std::string const& message) {
  nlohmann::json body = {
      {"error",
       {{"code", code},
        {"message", message},
        {"status", StatusText(code)},
        {"errors",
         {{{"reason", reason}, {"message", message}, {"domain", "global"}}}},
        {"details", nlohmann::json::array()}}}};
  return body.dump();
}

// Fills `reason` and returns the message for an injected or per-object status. A 403 is given as a
// rate limit here, not as denied access; the INFORMATION_SCHEMA path in `RunStatement` replaces
// that reason where access is meant.
std::string DefaultFailure(int code, std::string& reason) {
  switch (code) {
    case 429:
      reason = "rateLimitExceeded";
      return "Too many requests";
    case 503:
      reason = "backendError";
      return "The service is currently unavailable";
    case 403:
      reason = "rateLimitExceeded";
      return "Exceeded rate limits: too many api requests per user per method "
             "for this user_method";
    case 404:
      reason = "notFound";
      return "Not found: the requested resource";
    default:
      reason = "backendError";
      return "Injected failure";
  }
}

// An escape that is cut short or has other than hex digits is copied as it stands: "%4" and "%zz"
// stay, "%2F" becomes "/". A plus sign means a space in a query string but is itself in a path,
// hence the flag.
std::string PercentDecode(std::string const& s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() &&
        absl::ascii_isxdigit(s[i + 1]) && absl::ascii_isxdigit(s[i + 2])) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (s[i] == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

std::map<std::string, std::string> ParseQuery(std::string const& query) {
  std::map<std::string, std::string> out;
  for (auto const& pair : absl::StrSplit(query, '&', absl::SkipEmpty())) {
    // The split stops at the first "=", so a value may hold further ones; a key without "=" gets
    // an empty value. Decoding comes after the splitting, or an encoded "&" would cut a value. Of
    // a repeated key the last value stays.
    std::pair<std::string, std::string> kv = absl::StrSplit(pair, absl::MaxSplits('=', 1));
    out[PercentDecode(kv.first, true)] = PercentDecode(kv.second, true);
  }
  return out;
}

std::int64_t QueryInt(std::map<std::string, std::string> const& q,
                      std::string const& key, std::int64_t fallback) {
  auto it = q.find(key);
  // An absent key gives the fallback, but a present one that is no integer is refused with 400 and
  // not silently replaced.
  if (it == q.end()) return fallback;
  std::int64_t v = 0;
  if (!absl::SimpleAtoi(it->second, &v)) {
    throw ServiceError(400, "invalid", "Invalid value for " + key + ": " + it->second);
  }
  return v;
}

// The row JSON a result page holds at most, as the service bounds its
// answers (one row whatever its size).
constexpr std::size_t kResultPageBytes = std::size_t{10} << 20;

// The most rows a result page holds: the request's maxResults and the
// page-size knob, each when positive; else no row bound.
std::size_t PageRows(std::int64_t max_results, std::int64_t knob) {
  // Starts from the highest count, which stands for no bound. With maxResults 100 and a knob of 30
  // the page holds 30 rows; with maxResults 0 and the knob at 0 only the page's bytes limit it.
  auto rows = std::numeric_limits<std::size_t>::max();
  if (max_results > 0) rows = static_cast<std::size_t>(max_results);
  if (knob > 0) rows = std::min(rows, static_cast<std::size_t>(knob));
  return rows;
}

// The first row of a page: "pageToken" wins over "startIndex".
std::int64_t PageStart(std::map<std::string, std::string> const& q) {
  auto it = q.find("pageToken");
  if (it != q.end() && !it->second.empty()) {
    std::int64_t start = 0;
    // `sizeof` counts the terminating zero, so one less is the prefix's length, 5: "page-200"
    // leaves "200". A token with another prefix, no number or a negative one is answered with 400.
    if (!absl::StartsWith(it->second, kTokenPrefix) ||
        !absl::SimpleAtoi(it->second.substr(sizeof(kTokenPrefix) - 1), &start) ||
        start < 0) {
      throw ServiceError(400, "invalid", "Invalid page token: " + it->second);
    }
    return start;
  }
  // A negative start index counts as row 0.
  return std::max<std::int64_t>(0, QueryInt(q, "startIndex", 0));
}

// Whether a call with `query` is one a range failure applies to: every
// call without a row set, else the calls whose rows (a "startIndex"
// without a "pageToken", and as many rows as the page may hold) include
// it.
bool ReadsFailingRange(std::optional<std::int64_t> const& failing_row,
                       std::string const& query, std::int64_t page_size) {
  if (!failing_row) return true;
  auto const q = ParseQuery(query);
  auto const token = q.find("pageToken");
  // Calls that carry on from a token are left alone: a row failure is aimed at range reads by
  // index.
  if (token != q.end() && !token->second.empty()) return false;
  auto const start = q.find("startIndex");
  std::int64_t first = 0;
  if (start == q.end() || !absl::SimpleAtoi(start->second, &first)) return false;
  std::int64_t asked = 0;
  auto const max = q.find("maxResults");
  if (max != q.end() && !absl::SimpleAtoi(max->second, &asked)) return false;
  auto const rows = PageRows(asked, page_size);
  // With failing row 25, a call from row 20 with maxResults 10 covers rows 20 to 29 and fails (25
  // - 20 = 5, below 10), while one from row 10 does not (15 is not below 10). The first comparison
  // also keeps the difference from being negative before the cast to an unsigned type.
  return first <= *failing_row &&
         static_cast<std::size_t>(*failing_row - first) < rows;
}

// A member that is missing and one that is not a string both read as "", so callers cannot tell
// them apart and a wrong type raises no error here.
std::string TextMember(nlohmann::json const& j, char const* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

bool BoolMember(nlohmann::json const& j, char const* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// The "session_id" connection property's value; nullopt without one.
std::optional<std::string> SessionProperty(nlohmann::json const& properties) {
  if (!properties.is_array()) return std::nullopt;
  for (auto const& p : properties) {
    // The first matching property decides. One without a text value gives an empty id, not
    // nullopt, so `FindSession` answers it as an unknown session instead of running the statement
    // outside one.
    if (p.is_object() && TextMember(p, "key") == "session_id") {
      return TextMember(p, "value");
    }
  }
  return std::nullopt;
}

void RemoveTree(std::string const& dir) {
  if (dir.empty()) return;
  // `FTW_DEPTH` visits the entries before their directory, which `remove` needs because it refuses
  // a directory that is not empty. `FTW_PHYS` keeps the walk from following symbolic links out of
  // the tree.
  nftw(
      dir.c_str(),
      [](char const* path, struct stat const*, int, struct FTW*) {
        return ::remove(path);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

void WritePrivateFile(std::string const& path, std::string const& contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  auto const* p = contents.data();
  auto left = contents.size();
  while (left > 0) {
    // `write` may take fewer bytes than offered, so the loop carries on from where it stopped. An
    // error or a write of nothing closes the descriptor before the exception leaves.
    auto n = ::write(fd, p, left);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + path);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string PublicKeyPem(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) {
    throw std::runtime_error("PEM_write_bio_PUBKEY failed");
  }
  char* data = nullptr;
  // `data` points into the memory BIO, so the text is copied into the string before `bio` is freed
  // at the end of the function.
  auto const n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// Whether only blanks, semicolons and comments follow.
bool OnlyTrailer(char const* tail) {
  // Reads the rest of the text after the first statement, as `sqlite3_prepare_v2` hands it back.
  // "; -- done" is a trailer, "; SELECT 2" is not. A comment that is not closed runs to the end
  // and counts as a trailer.
  std::string rest = tail == nullptr ? "" : tail;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (absl::ascii_isspace(rest[i]) || rest[i] == ';') {
      ++i;
    } else if (rest.compare(i, 2, "--") == 0) {
      auto e = rest.find('\n', i);
      i = e == std::string::npos ? rest.size() : e;
    } else if (rest.compare(i, 2, "/*") == 0) {
      auto e = rest.find("*/", i + 2);
      i = e == std::string::npos ? rest.size() : e + 2;
    } else {
      return false;
    }
  }
  return true;
}

void BindParameter(sqlite3_stmt* stmt, int index, nlohmann::json const& p) {
  // The declared type chooses the SQLite binding, and a parameter without one counts as STRING.
  // Values arrive as JSON text even for numbers, so each is converted here.
  auto const type = p.contains("parameterType") && p["parameterType"].is_object()
                        ? TextMember(p["parameterType"], "type")
                        : std::string("STRING");
  nlohmann::json value = nullptr;
  if (p.contains("parameterValue") && p["parameterValue"].is_object()) {
    auto const& pv = p["parameterValue"];
    // Every value carries "arrayValues" (empty for a scalar); only an ARRAY
    // parameter binds it. A value without "value" is NULL.
    if (type == "ARRAY" && pv.contains("arrayValues") &&
        pv["arrayValues"].is_array()) {
      auto array = nlohmann::json::array();
      // The array is bound as JSON text, the form in which the store keeps repeated columns:
      // values "1" and "2" become ["1","2"], and an element without "value" becomes null.
      for (auto const& e : pv["arrayValues"]) array.push_back(e.value("value", nlohmann::json()));
      auto const text = array.dump();
      // `SQLITE_TRANSIENT` makes SQLite copy the bytes; the string is local and is gone before the
      // statement is stepped.
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      return;
    }
    if (pv.contains("value")) value = pv["value"];
  }
  if (!value.is_string()) {
    if (value.is_null()) {
      sqlite3_bind_null(stmt, index);
      return;
    }
    // A JSON number or boolean in place of the text is turned into its text first, so 5 and "5"
    // bind alike.
    value = value.dump();
  }
  auto const text = value.get<std::string>();
  std::int64_t i = 0;
  double d = 0;
  // Text that does not parse as the declared number does not fail here: the condition is false,
  // and the value falls through to the last branch, which binds text.
  if ((type == "INT64" || type == "INTEGER") && absl::SimpleAtoi(text, &i)) {
    sqlite3_bind_int64(stmt, index, i);
  } else if ((type == "FLOAT64" || type == "FLOAT") && absl::SimpleAtod(text, &d)) {
    sqlite3_bind_double(stmt, index, d);
  } else if (type == "BOOL" || type == "BOOLEAN") {
    // Compared without regard to case; text other than "true" binds 0.
    sqlite3_bind_int(stmt, index, absl::AsciiStrToLower(text) == "true" ? 1 : 0);
  } else if (type == "BYTES") {
    std::string bytes;
    // BYTES travel as base64 and are stored as a blob, so they are decoded before binding; text
    // that is not base64 is answered with 400.
    if (!absl::Base64Unescape(text, &bytes)) {
      throw ServiceError(400, "invalid", "Invalid BYTES query parameter value");
    }
    sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  } else {
    // Dates, times and numerics compare as the stored text of their type.
    std::string stored;
    // `stored` receives the converted text; when the conversion declines, the text is bound as it
    // was sent.
    if (!StoredParameterText(type, text, stored)) stored = text;
    sqlite3_bind_text(stmt, index, stored.data(), static_cast<int>(stored.size()),
                      SQLITE_TRANSIENT);
  }
}

// The service type a request gives the `position`-th "?" marker (or the
// marker `name`), "" when it gives none or a type no bare column shows.
std::string BoundParameterType(nlohmann::json const& parameters,
                               std::size_t position, std::string const& name) {
  nlohmann::json const* found = nullptr;
  std::size_t positional = 0;
  for (auto const& p : parameters) {
    auto const own = TextMember(p, "name");
    // For an unnamed marker the named parameters are passed over, and the counter goes up just on
    // the unnamed ones, so position 1 is the second unnamed parameter wherever the named ones
    // stand. Names compare without regard to case.
    if (name.empty() ? (own.empty() && positional++ == position)
                     : absl::AsciiStrToLower(own) == absl::AsciiStrToLower(name)) {
      found = &p;
      break;
    }
  }
  if (found == nullptr || !found->contains("parameterType") ||
      !(*found)["parameterType"].is_object()) {
    return {};
  }
  auto const type = TextMember((*found)["parameterType"], "type");
  // The older spellings are folded into one, so that comparing a marker's type with a column's
  // needs one name per type.
  if (type == "INTEGER") return "INT64";
  if (type == "FLOAT") return "FLOAT64";
  if (type == "BOOLEAN") return "BOOL";
  if (type == "ARRAY" || type == "STRUCT" || type == "RANGE") return {};
  return type;
}

// The declared type of each parameter of a request ("" for none).
std::vector<std::string> ParameterTypes(nlohmann::json const& parameters) {
  // One entry per parameter, "" included, so that an index in this list is the index in the
  // request.
  std::vector<std::string> types;
  for (auto const& p : parameters) {
    types.push_back(p.contains("parameterType") && p["parameterType"].is_object()
                        ? TextMember(p["parameterType"], "type")
                        : std::string());
  }
  return types;
}

// Binds "?" in order and "@name" (also ":name", "$name") by name.
void BindParameters(sqlite3_stmt* stmt, nlohmann::json const& parameters) {
  auto const count = sqlite3_bind_parameter_count(stmt);
  std::size_t positional = 0;
  // SQLite numbers its parameters from 1.
  for (int i = 1; i <= count; ++i) {
    auto const* name = sqlite3_bind_parameter_name(stmt, i);
    nlohmann::json const* value = nullptr;
    // A bare "?" has no name in SQLite and a numbered one starts with "?"; both take the next
    // unnamed value. The loop steps over named values, since a request may mix the two kinds.
    if (name == nullptr || name[0] == '?') {
      while (positional < parameters.size() &&
             !TextMember(parameters[positional], "name").empty()) {
        ++positional;
      }
      if (positional >= parameters.size()) {
        throw ServiceError(400, "invalidQuery",
                           "Query has more positional parameters than values");
      }
      value = &parameters[positional++];
    } else {
      // The first character is the marker sign ("@", ":" or "$"), which the request's names do not
      // have.
      std::string const wanted = absl::AsciiStrToLower(name + 1);
      for (auto const& p : parameters) {
        if (absl::AsciiStrToLower(TextMember(p, "name")) == wanted) value = &p;
      }
      if (value == nullptr) {
        throw ServiceError(400, "invalidQuery",
                           std::string("Query parameter '") + (name + 1) +
                               "' not found");
      }
    }
    BindParameter(stmt, i, *value);
  }
}

// The rows `statement` (one SELECT, its trailer cut) gives with
// `parameters`, counted by SQLite without writing them; nullopt when the
// count cannot be made.
std::optional<std::size_t> CountRows(sqlite3* db, std::string statement,
                                     nlohmann::json const& parameters) {
  // A semicolon inside the parentheses would be a syntax error, so semicolons and blanks at the
  // end are cut.
  while (!statement.empty() &&
         (absl::ascii_isspace(statement.back()) || statement.back() == ';')) {
    statement.pop_back();
  }
  // The line break ends a comment the statement may end with.
  auto const sql = "SELECT COUNT(*) FROM (" + statement + "\n)";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> count(raw, sqlite3_finalize);
  // The parameters are bound as for the statement itself, as the count depends on them. A failure
  // gives nullopt instead of an error, because the caller can still learn the total by writing the
  // rows.
  try {
    BindParameters(count.get(), parameters);
  } catch (ServiceError const&) {
    return std::nullopt;
  }
  if (sqlite3_step(count.get()) != SQLITE_ROW) return std::nullopt;
  auto const rows = sqlite3_column_int64(count.get(), 0);
  if (rows < 0) return std::nullopt;
  return static_cast<std::size_t>(rows);
}

}  // namespace

// A session is one SQLite connection of its own, which keeps its transaction and temporary tables
// apart from the shared connection. `sqlite3_close` refuses to close while statements are left, so
// results read on this connection must be released before the session.
struct FakeWarehouse::Session {
  std::string id;
  sqlite3* db = nullptr;
  ~Session() { sqlite3_close(db); }
};

namespace {

// The service ends a session's open transaction when one of its statements
// fails: its changes are rolled back, and the session goes on without one.
void EndFailedTransaction(sqlite3* session_db) {
  // A non-zero autocommit flag means that no transaction is open, so there is nothing to roll
  // back.
  if (session_db == nullptr || sqlite3_get_autocommit(session_db) != 0) return;
  sqlite3_exec(session_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

// One statement text with what it needs to run, copied whole when a job is held. `session` is not
// owned; it may be kept in a held job because `sessions_` gives up no session before the warehouse
// is destroyed, and dropping them just renames the entries.
struct FakeWarehouse::RunSpec {
  std::string project_id;
  std::string sql;
  std::string default_project;
  std::string default_dataset;
  nlohmann::json parameters = nlohmann::json::array();
  bool dry_run = false;
  Session* session = nullptr;
  // A statement of a script: transaction statements are allowed.
  bool in_script = false;
  // Rows the first page of the result holds at most (its bytes bound it
  // too): the query call writes at least these, later rows as pages ask
  // for them.
  std::size_t first_page_rows = std::numeric_limits<std::size_t>::max();
};

namespace {

// A failure kept with its job for later calls, in the parts from which a `ServiceError` can be
// built again.
struct JobError {
  int code = 0;
  std::string reason;
  std::string message;
};

}  // namespace

// What the service remembers of a query, found under "project/job_id". The job calls answer from
// these fields, so a statement runs once however often its job is read.
struct FakeWarehouse::Job {
  std::string project_id;
  std::string job_id;
  std::string location;
  std::string query;
  bool dry_run = false;
  nlohmann::json configuration = nlohmann::json::object();
  std::string state = "DONE";
  bool cancelled = false;
  // Result calls still to be answered as incomplete. The statement has run by then; just the
  // answers pretend that it has not.
  int polls_left = 0;
  std::string statement_type;
  nlohmann::json schema = nlohmann::json::array();
  // The rows; null for statements without a result. A script shares its
  // last SELECT's.
  std::shared_ptr<JobResult> result;
  // Below zero for a statement that is no DML, so that a DML statement which changed nothing still
  // reports its 0.
  std::int64_t affected_rows = -1;
  nlohmann::json dml_stats;
  // Of a DDL statement: what it did (CREATE, REPLACE, SKIP, DROP, ALTER)
  // and to which table.
  std::string ddl_operation;
  nlohmann::json ddl_target;
  nlohmann::json referenced_tables = nlohmann::json::array();
  nlohmann::json undeclared_parameters = nlohmann::json::array();
  std::string session_id;
  // The first answer of a query post, for a repeated requestId.
  std::string post_answer;
  // The statement of a held job, run when the fake releases it.
  std::unique_ptr<RunSpec> held;
  // The failure of a script or of a released job.
  std::optional<JobError> error;
  // Of a script's child: its parent; of a script: its children's count.
  std::string parent_job_id;
  int child_count = 0;
  // The result was dropped by the memory bound: its results, the job and
  // its destination table are not found any more.
  bool result_dropped = false;
  // A plain read outside sessions and scripts whose result is still being
  // written: its statement and parameters, which read the same rows again
  // on a connection of their own while nothing has written since.
  struct Replay {
    std::string sql;
    nlohmann::json parameters;
    nlohmann::json fields;
  };
  std::optional<Replay> replay;
};

// The faults and settings a test turns on, read under `mu_`. `ResetKnobs` replaces the whole
// object, so the member initialisers here are the state after a reset.
struct FakeWarehouse::Knobs {
  // Counters named "count" go down with each call they hit and are spent at 0, while the delay,
  // the repeated token and the endless body stay until they are changed.
  struct PerEndpoint {
    int fail_count = 0;
    int fail_status = 0;
    std::string fail_message;
    // Set: only calls reading a range that holds this row fail.
    std::optional<std::int64_t> fail_row;
    std::chrono::milliseconds delay{0};
    int malformed_count = 0;
    MalformedBody malformed_kind = MalformedBody::kNotJson;
    bool repeat_token = false;
    // Failures answered after the call ran (its effect stays).
    int fail_after_run_count = 0;
    int fail_after_run_status = 0;
    // Answers cut after a number of bytes: the body alone (the connection
    // then closes), or the whole answer with a reset.
    int truncate_count = 0;
    std::size_t truncate_after_bytes = 0;
    int reset_count = 0;
    std::size_t reset_after_bytes = 0;
    bool endless_body = false;
  };
  std::map<std::string, PerEndpoint> endpoints;
  int incomplete_polls = 0;
  // The most rows a result page holds; 0: as many as its bytes allow.
  int page_size = 0;
  bool hold_jobs = false;
  bool strict_location = false;
  bool children_oldest_first = false;
  // Transaction statements outside sessions and scripts answer 400, as
  // on the service.
  bool reject_transactions = true;
  // Entries per page of the project, dataset and table listings (0: as
  // the request asks).
  int list_page_size = 0;
  // Set: the type of every result column a dry run describes.
  std::string dry_run_column_type;
  testing_util::FakeReadTables::StreamFault read_stream_fault;
};

// Also returned empty by `RunStatement`, whose real outcome goes into the job.
struct FakeWarehouse::Answer {
  int status = 200;
  std::string body;
};

FakeWarehouse::FakeWarehouse(Config config)
    : config_(std::move(config)), knobs_(std::make_unique<Knobs>()) {
  // `mkdtemp` replaces the six X in place, so the template must be a writable array.
  char dir[] = "/tmp/tarnwell-fake-XXXXXX";
  if (::mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
  scratch_dir_ = dir;
  // Without a data path the store lives in the scratch directory and goes with it; a store at a
  // configured path outlives the warehouse, which is why the seeds look for existing rows.
  auto const data = config_.data_path.empty() ? scratch_dir_ + "/data.sqlite"
                                              : config_.data_path;
  catalog_ = std::make_unique<FakeCatalog>(data);
  // Seeding comes before the server exists, so no request meets a half-filled catalog.
  if (!ApplySeeds(*catalog_, config_.seeds)) {
    throw std::invalid_argument("unknown seed in: " + config_.seeds);
  }

  HttpTestServer::Config server_config;
  server_config.pki = config_.pki;
  server_config.plain_port = config_.http_port;
  server_config.tls_port = config_.https_port;
  server_ = std::make_unique<HttpTestServer>(server_config);

  // One service-account key per process: making an RSA key is slow.
  static auto const* const kKey = [] {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048),
                                                            EVP_PKEY_free);
    if (!key) throw std::runtime_error("EVP_RSA_gen failed");
    // The pair is made once, on the first warehouse of the process, and is left allocated on
    // purpose of its lifetime: later warehouses copy from it until the process ends.
    return new std::pair<std::string, std::string>(
        testing_util::PrivateKeyPem(key.get()), PublicKeyPem(key.get()));
  }();
  sa_key_pem_ = kKey->first;
  sa_public_pem_ = kKey->second;
  if (!config_.service_account_key_pem.empty()) {
    auto const& pem = config_.service_account_key_pem;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // Besides text that does not parse, a key of another kind is refused, as the token checks
    // verify RS256 signatures.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
      throw std::invalid_argument("the service-account key is not an RSA private key");
    }
    sa_key_pem_ = pem;
    sa_public_pem_ = PublicKeyPem(key.get());
  }
  sa_email_ = "fake-runner@demo-project.iam.tarnwell.test";
  refresh_token_ = "tarnwell-fake-refresh-token";
  tokens_.AddUserAccount(
      {"tarnwell-fake-client", "tarnwell-fake-secret", refresh_token_});
  // `token_uri` reads the server's address, so the account is registered after the server has been
  // made.
  tokens_.AddServiceAccount({sa_email_, sa_public_pem_, token_uri(),
                             internal::kCloudPlatformScope});
  // Grants join the request record, so that a test can count them beside
  // the warehouse calls.
  server_->Route("POST", "/token", [this](HttpTestRequest const& r) {
    // A status of 200 here means that no failure was due, and the real handler then answers the
    // grant. An injected failure takes its place, so such a grant is not counted as accepted.
    auto response = InjectedTokenFailure();
    if (response.status == 200) response = tokens_.Handle(r);
    RecordedCall call;
    call.endpoint = kToken;
    call.method = r.method;
    call.target = r.target;
    call.status = response.status;
    // Taken after the grant was handled, since `InjectedTokenFailure` locks `mu_` itself and the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lk(mu_);
    calls_.push_back(std::move(call));
    response.delay = EveryAnswerDelayLocked();
    return response;
  });
  // `ForgetDropped` follows when `Handle` has released the lock: it calls handlers of the read
  // service, which may ask this object for tables again.
  server_->Route("", "/tarnwell/v2/*", [this](HttpTestRequest const& r) {
    auto response = Handle(r);
    ForgetDropped();
    return response;
  });
  server_->Route("", "/_fake/*", [this](HttpTestRequest const& r) {
    auto response = HandleKnobs(r);
    ForgetDropped();
    return response;
  });
  ahead_thread_ = std::thread([this] { ReadAheadLoop(); });
}

FakeWarehouse::~FakeWarehouse() {
  // Streams still produced ahead read from this object: end them first.
  Forget("");
  // The server's threads call into this object: stop them first. Open
  // results hold statements of the connections closed below.
  server_.reset();
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Set under the lock, so that the loop cannot test its condition just before the change and
    // then sleep through the notification.
    stopping_ = true;
  }
  ahead_cv_.notify_all();
  // The thread uses the results and the catalog's connection, so it must have ended before these
  // go.
  ahead_thread_.join();
  ahead_.clear();
  // The results go before the connections they read on: first this list and the jobs, which share
  // them, then the sessions, and the catalog with the shared connection after them. The directory
  // is removed once the store in it is closed.
  open_results_.clear();
  jobs_.clear();
  sessions_.clear();
  catalog_.reset();
  RemoveTree(scratch_dir_);
}

std::string FakeWarehouse::token_uri() const {
  return server_->plain_url() + "/token";
}

FakeWarehouse::KeyFiles FakeWarehouse::WriteKeyFiles() {
  auto const dir = config_.key_dir.empty() ? server_->pki().directory()
                                           : config_.key_dir;
  // Both files name this server's token endpoint, so a client that loads one fetches its tokens
  // from the fake. The service-account file carries the private key whose public half
  // `VerifySelfSignedJwt` checks against.
  KeyFiles files{dir + "/sa.json", dir + "/user.json"};
  nlohmann::json sa = {{"type", "service_account"},
                       {"project_id", kDemoProject},
                       {"private_key_id", "tarnwell-fake-key-1"},
                       {"private_key", sa_key_pem_},
                       {"client_email", sa_email_},
                       {"client_id", "100000000000000000001"},
                       {"token_uri", token_uri()}};
  nlohmann::json user = {{"type", "authorized_user"},
                         {"client_id", "tarnwell-fake-client"},
                         {"client_secret", "tarnwell-fake-secret"},
                         {"refresh_token", refresh_token_},
                         {"token_uri", token_uri()}};
  WritePrivateFile(files.service_account, sa.dump(2) + "\n");
  WritePrivateFile(files.authorized_user, user.dump(2) + "\n");
  return files;
}

void FakeWarehouse::FailNext(std::string const& endpoint, int count, int status,
                             std::string message) {
  std::lock_guard<std::mutex> lk(mu_);
  // A new setting replaces the former one and does not add to it; a count of 0 turns the failure
  // off. The row is cleared as well, or a plain failure would still be bound to the range of an
  // earlier `FailRange`.
  auto& k = knobs_->endpoints[endpoint];
  k.fail_count = count;
  k.fail_status = status;
  k.fail_message = std::move(message);
  k.fail_row.reset();
}

void FakeWarehouse::FailRange(std::string const& endpoint, int count, int status,
                              std::int64_t row) {
  // `FailNext` clears the row, so the row is set after it; the lock is taken after the call,
  // because `FailNext` takes the same mutex.
  FailNext(endpoint, count, status);
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->endpoints[endpoint].fail_row = row;
}

void FakeWarehouse::FailNextAfterRunning(std::string const& endpoint, int count,
                                         int status) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& k = knobs_->endpoints[endpoint];
  // Counted down just by calls that would have answered 200, in contrast to `FailNext`, which acts
  // before the call runs. A client that repeats a failed INSERT after this fault therefore inserts
  // twice.
  k.fail_after_run_count = count;
  k.fail_after_run_status = status;
}

void FakeWarehouse::TruncateNext(std::string const& endpoint, int count,
                                 std::size_t body_bytes) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& k = knobs_->endpoints[endpoint];
  // The cut applies to whatever the endpoint answers next, error answers included. While both this
  // and a reset are set, the truncations are used up first.
  k.truncate_count = count;
  k.truncate_after_bytes = body_bytes;
}

void FakeWarehouse::ResetNext(std::string const& endpoint, int count,
                              std::size_t bytes) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& k = knobs_->endpoints[endpoint];
  k.reset_count = count;
  k.reset_after_bytes = bytes;
}

HttpTestResponse FakeWarehouse::InjectedTokenFailure() {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = knobs_->endpoints.find(kToken);
  if (it == knobs_->endpoints.end() || it->second.fail_count <= 0) {
    // Status 200 with no body tells the token route to go on.
    return HttpTestResponse::Json(200, "");
  }
  auto& k = it->second;
  --k.fail_count;
  // The error has the flat OAuth shape with "error" and "error_description", not the nested one
  // that `ErrorBody` gives the warehouse calls.
  nlohmann::json body = {
      {"error", k.fail_status == 429 ? "rate_limit_exceeded" : "temporarily_unavailable"},
      {"error_description", "Injected failure of the token endpoint"}};
  return HttpTestResponse::Json(k.fail_status, body.dump());
}

void FakeWarehouse::DelayEach(std::string const& endpoint,
                              std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->endpoints[endpoint].delay = delay;
}

std::chrono::milliseconds FakeWarehouse::EveryAnswerDelayLocked() const {
  // Looked up without creating the entry, as the method is const. The caller holds `mu_`.
  auto const it = knobs_->endpoints.find(kEveryEndpoint);
  return it == knobs_->endpoints.end() ? std::chrono::milliseconds(0)
                                       : it->second.delay;
}

void FakeWarehouse::MalformNext(std::string const& endpoint, int count,
                                MalformedBody kind) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& k = knobs_->endpoints[endpoint];
  k.malformed_count = count;
  k.malformed_kind = kind;
}

void FakeWarehouse::EndlessBody(std::string const& endpoint, bool endless) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->endpoints[endpoint].endless_body = endless;
}

void FakeWarehouse::RepeatPageToken(std::string const& endpoint, bool repeat) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->endpoints[endpoint].repeat_token = repeat;
}

void FakeWarehouse::SetIncompletePolls(int polls) {
  std::lock_guard<std::mutex> lk(mu_);
  // Negative values count as 0. The value is copied into a job when its statement has run, so jobs
  // that exist already keep their own count.
  knobs_->incomplete_polls = std::max(0, polls);
}

void FakeWarehouse::SetPageSize(int rows) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->page_size = std::max(0, rows);
}

void FakeWarehouse::SetDryRunColumnType(std::string type) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->dry_run_column_type = std::move(type);
}

void FakeWarehouse::HoldJobs(bool hold) {
  std::lock_guard<std::mutex> lk(mu_);
  // Turning the knob off leaves the jobs held so far where they are; they run when they are
  // released.
  knobs_->hold_jobs = hold;
}

void FakeWarehouse::ReleaseHeldJobs() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    // The inner block ends the lock before `ForgetDropped`, which takes it again.
    ReleaseLocked();
  }
  ForgetDropped();
}

void FakeWarehouse::Forget(std::string const& table) {
  std::vector<std::function<void(std::string const&)>> handlers;
  {
    std::lock_guard<std::mutex> lk(forget_mu_);
    // The handlers are copied and called without the lock, so that one of them may register
    // another or call back into the warehouse without a deadlock. An empty table name goes to them
    // for the tables as a whole.
    handlers = forget_handlers_;
  }
  for (auto const& h : handlers) h(table);
}

void FakeWarehouse::ForgetDropped() {
  std::vector<std::string> tables;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // The swap empties the shared list in one step: a name added while the handlers run waits for
    // the next call and is not lost.
    tables.swap(forgotten_tables_);
  }
  for (auto const& t : tables) Forget(t);
}

void FakeWarehouse::ReleaseLocked() {
  // Scripts add jobs while they run: only the jobs present now are looked at.
  for (std::size_t i = 0, n = job_order_.size(); i < n; ++i) {
    // The jobs sit behind pointers in a map, so this reference stays good while a script adds
    // children, although `job_order_` may move its strings.
    auto& job = *jobs_.at(std::string(job_order_[i]));
    if (!job.held) continue;
    // Moved out first, so that the job no longer counts as held while it runs and is not run again
    // by a later release.
    auto const held = std::move(job.held);
    try {
      // The post was answered long ago, so an exception has nobody to go to: it is stored in the
      // job, and the result call reports it. `may_hold` is false because the knob may still be on.
      Execute(*held, job, /*may_hold=*/false);
    } catch (ServiceError const& e) {
      job.error = JobError{e.code, e.reason, e.what()};
    } catch (SqliteError const& e) {
      job.error = JobError{400, "invalidQuery", e.what()};
    } catch (std::exception const& e) {
      job.error = JobError{500, "backendError", e.what()};
    }
    job.state = "DONE";
  }
}

int FakeWarehouse::HeldJobs() const {
  int held = 0;
  // Expects the caller to hold `mu_`.
  for (auto const& entry : jobs_) held += entry.second->held != nullptr;
  return held;
}

bool FakeWarehouse::WaitForHeldJobs(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lk(mu_);
  // Waiting gives up the lock, which lets other threads post the jobs that are waited for;
  // `Execute` notifies when it holds one. Returns false when the time ran out with fewer jobs
  // held.
  return held_cv_.wait_for(lk, timeout, [&] { return HeldJobs() >= count; });
}

void FakeWarehouse::StrictLocation(bool strict) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->strict_location = strict;
}

void FakeWarehouse::ChildrenOldestFirst(bool oldest_first) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->children_oldest_first = oldest_first;
}

void FakeWarehouse::RejectTransactionsWithoutSession(bool reject) {
  std::lock_guard<std::mutex> lk(mu_);
  knobs_->reject_transactions = reject;
}

void FakeWarehouse::SetReadStreamFault(std::int64_t after_rows, int grpc_code,
                                       bool hang, int openings) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& f = knobs_->read_stream_fault;
  f.after_rows = std::max<std::int64_t>(after_rows, 0);
  f.code = static_cast<grpc::StatusCode>(grpc_code);
  f.hang = hang;
  // A positive number counts stream openings down in `TakeStreamFault`; a negative one makes the
  // fault last.
  f.openings = openings;
}

bool FakeWarehouse::ResultKept(std::string const& project_id,
                               std::string const& job_id) const {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = jobs_.find(project_id + "/" + job_id);
  // The result may be missing from a known job: its statement had none, it has not run yet, or the
  // memory bound dropped it.
  return it != jobs_.end() && it->second->result != nullptr;
}

namespace {

// A negative cache size is in KiB for SQLite, so this is 64 MiB; the mapping may cover up to 4 GiB
// of the file.
constexpr char kReadConnectionPragmas[] =
    "PRAGMA mmap_size = 4294967296; PRAGMA cache_size = -65536";

// The rows of a single SELECT statement from its row `begin` on, in its
// order: the statement as a subquery with an OFFSET (its parameters keep
// their places); "" when it ends otherwise than in its last token or a
// semicolon (a comment, several statements).
std::string SkippingRows(std::string sql, std::int64_t begin) {
  while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';')) {
    sql.pop_back();
  }
  // The search does not look at quoting, so a text literal that holds "--" or ";" is turned down
  // too. That costs time and no rows: `Open` then steps over the rows from the start.
  if (sql.empty() || sql.find(';') != std::string::npos || sql.find("--") != std::string::npos ||
      sql.find("/*") != std::string::npos) {
    return {};
  }
  // SQLite takes OFFSET only together with LIMIT, and -1 means no limit. From row 500 on, "SELECT
  // id FROM t" becomes the subquery followed by "LIMIT -1 OFFSET 500".
  return "SELECT * FROM (\n" + sql + "\n) LIMIT -1 OFFSET " + std::to_string(begin);
}

// The rows [begin, end) of a replayed read, written from its own statement
// on its own connection (a snapshot of the store, as the result's is).
class ReplayedRows : public testing_util::FakeReadTables::RowSource {
 public:
  template <typename Replay>
  static std::unique_ptr<ReplayedRows> Open(std::string const& path, Replay const& replay,
                                            std::int64_t begin, std::int64_t end) {
    // Made before the connection opens, so that a return on the way destroys it and thereby closes
    // what was opened. SQLite hands out a handle even when opening fails.
    std::unique_ptr<ReplayedRows> self(new ReplayedRows(replay.fields, end - begin));
    if (sqlite3_open_v2(path.c_str(), &self->db_,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      return nullptr;
    }
    sqlite3_busy_timeout(self->db_, kBusyTimeoutMs);
    sqlite3_exec(self->db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    // A stream reads much of the store once: its pages mapped rather than
    // copied, and a cache of its own that holds them.
    sqlite3_exec(self->db_, kReadConnectionPragmas, nullptr, nullptr, nullptr);
    RegisterDialectFunctions(self->db_);
    sqlite3_stmt* raw = nullptr;
    // Rows far into the result are reached by SQLite's OFFSET, which
    // passes the rows before without reading their columns; where the
    // statement does not take that form, by stepping over them.
    bool skipped = false;
    if (begin > 0) {
      auto const sql = SkippingRows(replay.sql, begin);
      if (!sql.empty() &&
          sqlite3_prepare_v2(self->db_, sql.c_str(), static_cast<int>(sql.size()), &raw,
                             nullptr) == SQLITE_OK) {
        skipped = true;
      } else {
        sqlite3_finalize(raw);
        raw = nullptr;
      }
    }
    // A second attempt with the plain text when the OFFSET form was refused or the range starts at
    // row 0. If this fails too, the caller falls back to the rows of the job's result.
    if (!skipped && sqlite3_prepare_v2(self->db_, replay.sql.c_str(),
                                       static_cast<int>(replay.sql.size()), &raw,
                                       nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      return nullptr;
    }
    // Handed over before the binding, so that the destructor finalizes it when that fails.
    self->stmt_ = raw;
    try {
      BindParameters(raw, replay.parameters);
    } catch (ServiceError const&) {
      return nullptr;
    }
    for (std::int64_t i = 0; !skipped && i < begin; ++i) {
      // Too few rows means that the statement did not give again what the result announced, so the
      // source is refused as a whole.
      if (sqlite3_step(raw) != SQLITE_ROW) return nullptr;
    }
    return self;
  }

  ~ReplayedRows() override {
    // The statement goes first, as the connection cannot close while it exists.
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }

  bool Next(std::int64_t count, testing_util::CellRows& out) override {
    // The last batch may be smaller than asked for, and once the range is used up a call succeeds
    // without adding a row.
    count = std::min(count, left_);
    try {
      for (std::int64_t n = 0; n < count; ++n) {
        // The range was promised to the reader, so an early end is a failure and not the end of
        // the data. `left_` goes down only after a complete batch.
        if (sqlite3_step(stmt_) != SQLITE_ROW) return false;
        auto const first = out.AddRow();
        for (std::size_t i = 0; i < columns_.size() && i < out.columns(); ++i) {
          auto const& c = columns_[i];
          // The column's value looked up once: its type, number and text
          // are then read from it without the statement's lookup each.
          auto* const value = sqlite3_column_value(stmt_, static_cast<int>(i));
          auto const storage = sqlite3_value_type(value);
          // A cell that is not set stands for NULL. Nested columns go on even for NULL, because
          // `FieldCell` decides what a missing array or record looks like.
          if (storage == SQLITE_NULL && !c.nested) continue;
          // The common scalars go as numbers, without a text to read back.
          if (storage == SQLITE_INTEGER &&
              (c.type == ScalarType::kInt64 || c.type == ScalarType::kBool)) {
            auto const v = sqlite3_value_int64(value);
            // A stored boolean may be another number than 1; it is brought to 0 or 1.
            out.SetInteger(first + i, c.type == ScalarType::kBool ? v != 0 : v);
            continue;
          }
          if (c.type == ScalarType::kFloat64 &&
              (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            out.SetDouble(first + i, sqlite3_value_double(value));
            continue;
          }
          if (storage == SQLITE_TEXT && !c.nested && TextCell(c.type, value, out, first + i)) {
            continue;
          }
          Read(value, storage);
          std::int64_t micros = 0;
          if (c.type == ScalarType::kTimestamp && storage == SQLITE_TEXT &&
              ParseTimestampText(value_.bytes, micros)) {
            out.SetInteger(first + i, micros);
            continue;
          }
          if (c.nested) {
            auto const cell = FieldCell(c.field, value_);
            if (!cell.is_null()) out.Set(first + i) = cell.dump();
          } else if (ScalarText(c.type, value_, text_)) {
            // The swap gives the text to the cell without a copy and leaves the cell's former
            // buffer in `text_` for the next value.
            out.Set(first + i).swap(text_);
          }
        }
      }
    } catch (std::exception const&) {
      return false;
    }
    left_ -= count;
    return true;
  }

 private:
  // What the row loop needs to know of a column, worked out once, so that the type's name is not
  // compared again for each cell.
  struct Column {
    nlohmann::json field;
    bool nested = false;  // RECORD or REPEATED: its cell is JSON
    ScalarType type = ScalarType::kOther;
  };

  ReplayedRows(nlohmann::json const& fields, std::int64_t rows) : left_(rows) {
    for (auto const& f : fields) {
      Column c;
      c.field = f;
      auto const type = TextMember(f, "type");
      c.nested = TextMember(f, "mode") == "REPEATED" || type == "RECORD" || type == "STRUCT";
      c.type = ScalarTypeOf(type);
      columns_.push_back(std::move(c));
    }
  }

  // A stored text written into cell `at` as the encoder reads it, without
  // the cell text of a page between: strings (and dates, times, ...) as
  // they are, timestamps as microseconds, plain decimals as their digits
  // (the trailing zeros a page drops do not change their value), datetimes
  // with their "T". False for the others, which take the page's way.
  bool TextCell(ScalarType type, sqlite3_value* value, testing_util::CellRows& out,
                std::size_t at) {
    // The text first: its size is then known without converting again.
    auto const* text = reinterpret_cast<char const*>(sqlite3_value_text(value));
    if (text == nullptr) return false;
    // The byte count, not the characters, and asked for after the text: SQLite may convert the
    // value in the first call, and the size belongs to the converted form.
    auto const size = static_cast<std::size_t>(sqlite3_value_bytes(value));
    switch (type) {
      case ScalarType::kOther:
        out.Set(at).assign(text, size);
        return true;
      case ScalarType::kDatetime: {
        auto& cell = out.Set(at);
        cell.assign(text, size);
        // The separator stands at index 10, after the ten characters of the date: "2024-02-29
        // 23:59:59.5" becomes "2024-02-29T23:59:59.5". Shorter texts are left alone.
        if (cell.size() > 10 && cell[10] == ' ') cell[10] = 'T';
        return true;
      }
      case ScalarType::kNumeric:
        // Digits with an exponent are not plain decimals, so they take the slower way through
        // `ScalarText`.
        if (std::memchr(text, 'e', size) != nullptr || std::memchr(text, 'E', size) != nullptr) {
          return false;
        }
        out.Set(at).assign(text, size);
        return true;
      case ScalarType::kTimestamp: {
        std::int64_t micros = 0;
        if (!ParseTimestampText(absl::string_view(text, size), micros)) return false;
        out.SetInteger(at, micros);
        return true;
      }
      default:
        return false;
    }
  }

  void Read(sqlite3_value* value, int storage) {
    // Reset first, since `value_` is used again for each cell: a NULL leaves this state, and no
    // bytes of the cell before remain in it.
    value_.kind = StoredValue::Kind::kNull;
    value_.bytes.clear();
    switch (storage) {
      case SQLITE_INTEGER:
        value_.kind = StoredValue::Kind::kInteger;
        value_.integer = sqlite3_value_int64(value);
        break;
      case SQLITE_FLOAT:
        value_.kind = StoredValue::Kind::kReal;
        value_.real = sqlite3_value_double(value);
        break;
      case SQLITE_TEXT: {
        value_.kind = StoredValue::Kind::kText;
        auto const* t = reinterpret_cast<char const*>(sqlite3_value_text(value));
        if (t != nullptr) {
          value_.bytes.assign(t, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        }
        break;
      }
      case SQLITE_BLOB: {
        value_.kind = StoredValue::Kind::kBlob;
        auto const* b = static_cast<char const*>(sqlite3_value_blob(value));
        // SQLite returns a null pointer for a blob of length zero; the value is then an empty
        // blob, not NULL, as its kind has been set already.
        if (b != nullptr) {
          value_.bytes.assign(b, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        }
        break;
      }
      default:
        break;
    }
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  // In the order of the statement's result columns, so that an index here is also SQLite's column
  // index.
  std::vector<Column> columns_;
  StoredValue value_;
  std::string text_;
  std::int64_t left_;
};

}  // namespace

// The warehouse's destination tables as the read service sees them.
class FakeWarehouse::ReadTablesView : public testing_util::FakeReadTables {
 public:
  // Keeps a plain pointer: the warehouse must outlive the view, also where the read service still
  // shares it.
  explicit ReadTablesView(FakeWarehouse* fake) : fake_(fake) {}

  std::optional<Table> Find(std::string const& table) override {
    std::lock_guard<std::mutex> lk(fake_->mu_);
    auto* job = JobOf(table);
    if (job == nullptr) return std::nullopt;
    try {
      // A result that cannot be read again is written once here, so that
      // streams far into it do not wait on the rows before them.
      if (job->result->open() && !job->replay) job->result->Finish();
    } catch (std::exception const&) {
      return std::nullopt;
    }
    return Table{job->schema, static_cast<std::int64_t>(job->result->total_rows())};
  }

  bool Rows(std::string const& table, std::int64_t begin, std::int64_t end,
            std::string& out) override {
    std::lock_guard<std::mutex> lk(fake_->mu_);
    auto* job = JobOf(table);
    if (job == nullptr || begin < 0 ||
        end > static_cast<std::int64_t>(job->result->total_rows())) {
      return false;
    }
    try {
      job->result->AppendRows(static_cast<std::size_t>(begin),
                              static_cast<std::size_t>(end), out);
    } catch (std::exception const&) {
      return false;
    }
    return true;
  }

  std::unique_ptr<RowSource> OpenRows(std::string const& table, std::int64_t begin,
                                      std::int64_t end) override {
    std::optional<Job::Replay> replay;
    {
      std::lock_guard<std::mutex> lk(fake_->mu_);
      auto* job = JobOf(table);
      if (job == nullptr) return nullptr;
      // Once written (a write since finishes every open result), the rows
      // are read from what was written.
      if (job->result->open() && job->replay) replay = job->replay;
    }
    if (replay) {
      auto source = ReplayedRows::Open(fake_->catalog_->path(), *replay, begin, end);
      if (source) return source;
      std::lock_guard<std::mutex> lk(fake_->mu_);
      auto* job = JobOf(table);
      if (job == nullptr) return nullptr;
      // The statement did not work on its own connection, so it is given up for this job: later
      // streams and `Find` use the written rows. The job is looked up again, because it may have
      // been dropped while the lock was free.
      job->replay.reset();
    }
    return FakeReadTables::OpenRows(table, begin, end);
  }

  void OnForget(std::function<void(std::string const& table)> forget) override {
    std::lock_guard<std::mutex> lk(fake_->forget_mu_);
    fake_->forget_handlers_.push_back(std::move(forget));
  }

  StreamFault TakeStreamFault() override {
    std::lock_guard<std::mutex> lk(fake_->mu_);
    auto& kept = fake_->knobs_->read_stream_fault;
    auto fault = kept;
    // With two openings, the first call returns the fault and leaves one, and the second returns
    // it and clears it. A negative count is not touched, so the fault comes back for each opening.
    if (kept.openings > 0 && --kept.openings == 0) kept = StreamFault{};
    return fault;
  }

  void Record(std::string const& method, std::string const& target,
              std::int64_t offset) override {
    // Calls of the read service join the same record as the REST calls, so their order across both
    // can be checked. `offset` is set for row reads alone, and the list of requests shows it from
    // 0 up.
    RecordedCall call;
    call.endpoint = method;
    call.method = "POST";
    call.target = target;
    call.status = 200;
    if (method == "storage.ReadRows") call.offset = offset;
    std::lock_guard<std::mutex> lk(fake_->mu_);
    fake_->calls_.push_back(std::move(call));
  }

 private:
  // The job whose destination table `table` names; null when unknown or
  // dropped. Under the lock.
  Job* JobOf(std::string const& table) {
    // The reverse of the name `KeepResult` and `JobJson` build. With "projects/demo-project" in
    // front and "tables/anon_fake_job_3" at the end, the job's key is "demo-project/fake_job_3".
    // Six parts are needed, so a longer path names no table.
    std::vector<std::string> parts = absl::StrSplit(table, '/');
    std::string const prefix = "anon_";
    if (parts.size() != 6 || parts[0] != "projects" || parts[2] != "datasets" ||
        parts[3] != kResultsDataset || parts[4] != "tables" ||
        parts[5].compare(0, prefix.size(), prefix) != 0) {
      return nullptr;
    }
    auto it = fake_->jobs_.find(parts[1] + "/" + parts[5].substr(prefix.size()));
    if (it == fake_->jobs_.end() || !it->second->result || it->second->dry_run) {
      return nullptr;
    }
    return it->second.get();
  }

  FakeWarehouse* fake_;
};

std::shared_ptr<testing_util::FakeReadTables> FakeWarehouse::ReadTables() {
  return std::make_shared<ReadTablesView>(this);
}

void FakeWarehouse::ResetKnobs() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Held jobs run first, still under the old knobs, or they would wait with nothing left to
    // release them. Jobs, sessions and recorded calls stay as they are.
    ReleaseLocked();
    *knobs_ = Knobs{};
  }
  ForgetDropped();
  // Streams produced ahead that no reader took end with the reset.
  Forget("");
}

std::vector<RecordedCall> FakeWarehouse::Calls() const {
  std::lock_guard<std::mutex> lk(mu_);
  // Returns a copy, which the caller can read while further calls are recorded.
  return calls_;
}

int FakeWarehouse::StatementRuns() const {
  // Counts statements that ran to their end, DDL included. Dry runs, procedure calls, and the
  // transaction statements that `RunStatement` answers itself are left out, so a test can see
  // whether a repeated request ran twice.
  std::lock_guard<std::mutex> lk(mu_);
  return statement_runs_;
}

bool FakeWarehouse::Authorized(HttpTestRequest const& r) const {
  auto const header = r.Header("authorization");
  if (!absl::StartsWith(header, "Bearer ")) return false;
  // Seven characters are the length of "Bearer ".
  auto const token = header.substr(7);
  if (token == kTestToken) return true;
  std::string const minted = "fake-access-token-";
  if (absl::StartsWith(token, minted)) {
    int n = 0;
    if (!absl::SimpleAtoi(token.substr(minted.size()), &n) || n < 1) return false;
    int accepted = 0;
    for (auto const& t : tokens_.Requests()) accepted += t.rejection.empty();
    // Minted tokens are numbered from 1: after two accepted grants the numbers 1 and 2 pass and 3
    // does not. Rejected grants mint nothing and are not counted.
    return n <= accepted;
  }
  return VerifySelfSignedJwt(token);
}

bool FakeWarehouse::VerifySelfSignedJwt(std::string const& token) const {
  std::vector<std::string> parts = absl::StrSplit(token, '.');
  // Header, claims and signature; each must decode before anything in them is looked at.
  if (parts.size() != 3) return false;
  std::string header_text, claims_text, signature;
  if (!absl::WebSafeBase64Unescape(parts[0], &header_text) ||
      !absl::WebSafeBase64Unescape(parts[1], &claims_text) ||
      !absl::WebSafeBase64Unescape(parts[2], &signature)) {
    return false;
  }
  auto header = nlohmann::json::parse(header_text, nullptr, false);
  auto claims = nlohmann::json::parse(claims_text, nullptr, false);
  if (!header.is_object() || !claims.is_object()) return false;
  if (TextMember(header, "alg") != "RS256") return false;
  if (TextMember(claims, "iss") != sa_email_) return false;
  // "sub" may be missing, but when present it must name the same account as the issuer.
  if (claims.contains("sub") && TextMember(claims, "sub") != sa_email_) return false;
  auto const exp = claims.find("exp");
  auto const iat = claims.find("iat");
  if (exp == claims.end() || !exp->is_number() || iat == claims.end() ||
      !iat->is_number()) {
    return false;
  }
  auto const now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // An expiry in the past is refused. The issue time may lie up to 300 seconds ahead, which allows
  // for clocks that differ.
  if (exp->get<double>() < static_cast<double>(now) ||
      iat->get<double>() > static_cast<double>(now + 300)) {
    return false;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(sa_public_pem_.data(), static_cast<int>(sa_public_pem_.size())),
      BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                              EVP_MD_CTX_free);
  if (!key || !ctx) return false;
  // The signature covers the encoded parts with the dot between them as they were sent, not the
  // decoded JSON, whose bytes may be encoded in more than one way.
  auto const signed_text = parts[0] + "." + parts[1];
  return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr,
                              key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(),
                          reinterpret_cast<unsigned char const*>(signature.data()),
                          signature.size(),
                          reinterpret_cast<unsigned char const*>(signed_text.data()),
                          signed_text.size()) == 1;
}

HttpTestResponse FakeWarehouse::Handle(HttpTestRequest const& r) {
  std::vector<std::string> segments;
  // Split before decoding, so that an encoded slash stays inside its segment: "a%2Fb" is one name,
  // "a/b".
  for (auto const& s : absl::StrSplit(r.path.substr(sizeof(kBase) - 1), '/')) {
    segments.push_back(PercentDecode(std::string(s), false));
  }
  auto const n = segments.size();
  auto const& m = r.method;
  std::string endpoint;
  // The number of segments, the fixed words among them and the method name the endpoint. A path
  // that fits none leaves it empty and is answered with 404 below.
  if (n >= 1 && segments[0] == "projects") {
    if (n == 1 && m == "GET") endpoint = kProjectsList;
    if (n == 3 && segments[2] == "datasets" && m == "GET") endpoint = kDatasetsList;
    if (n == 4 && segments[2] == "datasets" && m == "GET") endpoint = kDatasetsGet;
    if (n == 5 && segments[2] == "datasets" && segments[4] == "tables" && m == "GET") {
      endpoint = kTablesList;
    }
    if (n == 6 && segments[2] == "datasets" && segments[4] == "tables" && m == "GET") {
      endpoint = kTablesGet;
    }
    if (n == 3 && segments[2] == "queries" && m == "POST") endpoint = kJobsQuery;
    if (n == 4 && segments[2] == "queries" && m == "GET") endpoint = kJobsGetQueryResults;
    if (n == 3 && segments[2] == "jobs" && m == "POST") endpoint = kJobsInsert;
    if (n == 3 && segments[2] == "jobs" && m == "GET") endpoint = kJobsList;
    if (n == 4 && segments[2] == "jobs" && m == "GET") endpoint = kJobsGet;
    if (n == 5 && segments[2] == "jobs" && segments[4] == "cancel" && m == "POST") {
      endpoint = kJobsCancel;
    }
  }

  RecordedCall call;
  call.endpoint = endpoint;
  call.method = r.method;
  call.target = r.target;
  Answer answer;
  std::chrono::milliseconds delay{0};
  std::optional<std::size_t> truncate_after;
  std::optional<std::size_t> reset_after;
  bool endless = false;
  {
    std::lock_guard<std::mutex> lk(mu_);
    Knobs::PerEndpoint* knob = nullptr;
    // The entry is created when it is missing; the pointer stays good during the call, since a map
    // does not move its entries.
    if (!endpoint.empty()) knob = &knobs_->endpoints[endpoint];
    delay = EveryAnswerDelayLocked();
    // The general delay and the endpoint's own add up.
    if (knob != nullptr) delay += knob->delay;
    if (knob != nullptr) endless = knob->endless_body;
    try {
      if (endpoint.empty()) {
        throw ServiceError(404, "notFound", "Not found: " + r.method + " " + r.path);
      }
      // The order of these checks matters: a request that is unauthorized does not use up an
      // injected failure, and an injected failure comes before the object's status and before the
      // statement can have an effect.
      if (!Authorized(r)) {
        throw ServiceError(401, "unauthorized",
                           "Request had invalid authentication credentials.");
      }
      if (knob->fail_count > 0 &&
          ReadsFailingRange(knob->fail_row, r.query, knobs_->page_size)) {
        --knob->fail_count;
        std::string reason;
        auto message = DefaultFailure(knob->fail_status, reason);
        if (!knob->fail_message.empty()) message = knob->fail_message;
        throw ServiceError(knob->fail_status, reason, message);
      }
      CheckObjectStatus(endpoint, segments);
      answer = Dispatch(endpoint, segments, ParseQuery(r.query), r, call);
      // The statement has run by this point, and its effect stays in the store although the client
      // sees an error.
      if (answer.status == 200 && knob->fail_after_run_count > 0) {
        --knob->fail_after_run_count;
        std::string reason;
        auto const message = DefaultFailure(knob->fail_after_run_status, reason);
        throw ServiceError(knob->fail_after_run_status, reason, message);
      }
      if (answer.status == 200 && knob->malformed_count > 0) {
        --knob->malformed_count;
        switch (knob->malformed_kind) {
          case MalformedBody::kNotJson:
            answer.body = "this is not JSON {";
            break;
          case MalformedBody::kTopLevelArray:
            answer.body = "[" + answer.body + "]";
            break;
          case MalformedBody::kWrongMemberType: {
            auto j = nlohmann::json::parse(answer.body);
            // Still valid JSON, but a member that the answers carry as text is now a number.
            j["kind"] = 42;
            answer.body = j.dump();
            break;
          }
          case MalformedBody::kEmpty:
            answer.body.clear();
            break;
        }
      }
    } catch (ServiceError const& e) {
      // The handlers go from the special to the general: the base class at the end would otherwise
      // catch the others and answer 500 for a plain mistake in the request.
      answer = {e.code, ErrorBody(e.code, e.reason, e.what())};
    } catch (SqliteError const& e) {
      answer = {400, ErrorBody(400, "invalidQuery", e.what())};
    } catch (nlohmann::json::exception const& e) {
      answer = {400, ErrorBody(400, "invalid",
                               std::string("Invalid JSON payload: ") + e.what())};
    } catch (std::exception const& e) {
      answer = {500, ErrorBody(500, "backendError", e.what())};
    }
    call.status = answer.status;
    // Recorded when the status is known and `Dispatch` has filled in the query's details; refused
    // calls are recorded as well.
    calls_.push_back(call);
    if (knob != nullptr && knob->truncate_count > 0) {
      --knob->truncate_count;
      truncate_after = knob->truncate_after_bytes;
    } else if (knob != nullptr && knob->reset_count > 0) {
      --knob->reset_count;
      reset_after = knob->reset_after_bytes;
    }
  }
  auto response = HttpTestResponse::Json(answer.status, std::move(answer.body));
  // The wait is left to the server through the response, so `mu_` is free while a delayed answer
  // is pending.
  response.delay = delay;
  response.drop_after_body_bytes = truncate_after;
  response.reset_after_bytes = reset_after;
  if (endless) {
    response.chunked = true;
    response.endless_body = true;
  }
  return response;
}

void FakeWarehouse::CheckObjectStatus(
    std::string const& endpoint, std::vector<std::string> const& s) const {
  // The paths go from the project down to the table, and the first one with a status decides: a
  // status on "cat-alpha/locked" also answers the calls for its tables. A listing of datasets
  // checks just the project, so a locked dataset does not make it fail.
  std::vector<std::string> paths;
  if (endpoint == kDatasetsList || endpoint == kDatasetsGet ||
      endpoint == kTablesList || endpoint == kTablesGet) {
    paths.push_back(s[1]);
  }
  if (endpoint == kDatasetsGet || endpoint == kTablesList ||
      endpoint == kTablesGet) {
    paths.push_back(s[1] + "/" + s[3]);
  }
  if (endpoint == kTablesGet) paths.push_back(s[1] + "/" + s[3] + "/" + s[5]);
  for (auto const& path : paths) {
    auto const status = catalog_->ObjectStatus(path);
    if (!status) continue;
    std::string reason;
    auto message = DefaultFailure(*status, reason);
    throw ServiceError(*status, reason, message + " (" + path + ")");
  }
}

FakeWarehouse::Answer FakeWarehouse::Dispatch(
    std::string const& endpoint, std::vector<std::string> const& s,
    std::map<std::string, std::string> const& q, HttpTestRequest const& r,
    RecordedCall& call) {
  // Parsed on demand, so that a body sent with a GET does no harm. JSON that does not parse and
  // JSON that is no object are refused alike.
  auto body = [&r] {
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (!j.is_object()) {
      throw ServiceError(400, "invalid", "The request body is not a JSON object");
    }
    return j;
  };
  if (endpoint == kProjectsList) return ListProjects(q);
  if (endpoint == kDatasetsList) return ListDatasets(s[1], q);
  if (endpoint == kDatasetsGet) return GetDataset(s[1], s[3]);
  if (endpoint == kTablesList) return ListTables(s[1], s[3], q);
  if (endpoint == kTablesGet) return GetTable(s[1], s[3], s[5]);
  if (endpoint == kJobsQuery) return PostQuery(s[1], body(), call);
  if (endpoint == kJobsGetQueryResults) return GetQueryResults(s[1], s[3], q);
  if (endpoint == kJobsInsert) return InsertJob(s[1], body(), call);
  if (endpoint == kJobsList) return ListJobs(s[1], q);
  if (endpoint == kJobsGet) return GetJob(s[1], s[3], q);
  // The one endpoint left: `Handle` has already thrown for a path without an endpoint. The body
  // goes along unparsed, as it is not JSON.
  return CancelJob(s[1], s[3], q, r.body);
}

FakeWarehouse::PageSlice FakeWarehouse::Slice(
    std::size_t size, std::map<std::string, std::string> const& q,
    std::int64_t default_size, std::string const& endpoint) const {
  auto const start = PageStart(q);
  auto count = QueryInt(q, "maxResults", 0);
  if (count <= 0) count = default_size;
  const bool listing = endpoint == kProjectsList ||
                       endpoint == kDatasetsList || endpoint == kTablesList;
  // The knob lowers the size of these three listings but does not raise it; the job listing is not
  // bound by it.
  if (listing && knobs_->list_page_size > 0 &&
      count > knobs_->list_page_size) {
    count = knobs_->list_page_size;
  }
  PageSlice slice;
  // A start past the end gives an empty page and no error. For 250 tables with a page size of 100,
  // the token "page-100" gives rows 100 to 199 and the next token "page-200"; the page from 200 on
  // has no token.
  slice.begin = std::min<std::size_t>(size, static_cast<std::size_t>(start));
  slice.end = std::min<std::size_t>(size, slice.begin + static_cast<std::size_t>(count));
  if (slice.end < size) slice.next_token = kTokenPrefix + std::to_string(slice.end);
  auto k = knobs_->endpoints.find(endpoint);
  if (k != knobs_->endpoints.end() && k->second.repeat_token) {
    auto t = q.find("pageToken");
    // Hands the client its own token back, so that a client which follows tokens without comparing
    // them would not come to an end. A first page, asked for without a token, is left as it is.
    if (t != q.end() && !t->second.empty()) slice.next_token = t->second;
  }
  return slice;
}

FakeWarehouse::Answer FakeWarehouse::ListProjects(
    std::map<std::string, std::string> const& q) {
  auto const ids = catalog_->Projects();
  auto const slice = Slice(ids.size(), q, 1000, kProjectsList);
  nlohmann::json body = {{"kind", "tarnwell#projectList"},
                         {"etag", "etag-projects"},
                         {"totalItems", ids.size()},
                         {"projects", nlohmann::json::array()}};
  for (auto i = slice.begin; i < slice.end; ++i) {
    body["projects"].push_back(catalog_->ProjectJson(ids[i]));
  }
  if (!slice.next_token.empty()) body["nextPageToken"] = slice.next_token;
  return {200, body.dump()};
}

FakeWarehouse::Answer FakeWarehouse::ListDatasets(
    std::string const& p, std::map<std::string, std::string> const& q) {
  if (!catalog_->HasProject(p)) {
    throw ServiceError(404, "notFound", "Not found: Project " + p);
  }
  auto const ids = catalog_->Datasets(p);
  auto const slice = Slice(ids.size(), q, 1000, kDatasetsList);
  nlohmann::json body = {{"kind", "tarnwell#datasetList"},
                         {"etag", "etag-datasets-" + p},
                         {"datasets", nlohmann::json::array()}};
  for (auto i = slice.begin; i < slice.end; ++i) {
    auto d = *catalog_->DatasetJson(p, ids[i]);
    // The listing shows a part of what a single dataset's answer holds, so the members are picked
    // one by one.
    body["datasets"].push_back({{"kind", d["kind"]},
                                {"id", d["id"]},
                                {"datasetReference", d["datasetReference"]},
                                {"location", d["location"]}});
  }
  if (!slice.next_token.empty()) body["nextPageToken"] = slice.next_token;
  return {200, body.dump()};
}

FakeWarehouse::Answer FakeWarehouse::GetDataset(std::string const& p,
                                                std::string const& d) {
  auto dataset = catalog_->DatasetJson(p, d);
  if (!dataset) throw ServiceError(404, "notFound", "Not found: Dataset " + p + ":" + d);
  return {200, dataset->dump()};
}

FakeWarehouse::Answer FakeWarehouse::ListTables(
    std::string const& p, std::string const& d,
    std::map<std::string, std::string> const& q) {
  // A missing dataset is an error, in contrast to one without tables, which gives an empty list.
  if (!catalog_->HasDataset(p, d)) {
    throw ServiceError(404, "notFound", "Not found: Dataset " + p + ":" + d);
  }
  auto const ids = catalog_->Tables(p, d);
  auto const slice = Slice(ids.size(), q, 1000, kTablesList);
  nlohmann::json body = {{"kind", "tarnwell#tableList"},
                         {"etag", "etag-tables-" + p + "." + d},
                         {"totalItems", ids.size()},
                         {"tables", nlohmann::json::array()}};
  for (auto i = slice.begin; i < slice.end; ++i) {
    body["tables"].push_back(catalog_->TableListEntry(p, d, ids[i]));
  }
  if (!slice.next_token.empty()) body["nextPageToken"] = slice.next_token;
  return {200, body.dump()};
}

FakeWarehouse::Answer FakeWarehouse::GetTable(std::string const& p,
                                              std::string const& d,
                                              std::string const& t) {
  auto table = catalog_->TableJson(p, d, t);
  if (!table) {
    throw ServiceError(404, "notFound", "Not found: Table " + p + ":" + d + "." + t);
  }
  return {200, table->dump()};
}

FakeWarehouse::Session* FakeWarehouse::FindSession(
    nlohmann::json const& connection_properties) {
  auto const id = SessionProperty(connection_properties);
  // No session property means no session, while an unknown id is refused. A dropped session is
  // unknown too, because `HandleKnobs` files it under another name.
  if (!id) return nullptr;
  auto it = sessions_.find(*id);
  if (it == sessions_.end()) {
    throw ServiceError(400, "invalid", "Session not found: " + *id);
  }
  return it->second.get();
}

FakeWarehouse::Job& FakeWarehouse::NewJob(std::string const& project_id,
                                          std::string job_id,
                                          std::string location) {
  // Sessions take their numbers from the same counter, so job numbers may have gaps.
  if (job_id.empty()) job_id = "fake_job_" + std::to_string(++next_id_);
  auto const key = project_id + "/" + job_id;
  if (jobs_.count(key) != 0) {
    // Matters for ids that the client chooses: repeating an insert under the same id finds the
    // first job and does not run the statement again.
    throw ServiceError(409, "duplicate", "Already Exists: Job " + project_id + ":" + job_id);
  }
  auto job = std::make_unique<Job>();
  job->project_id = project_id;
  job->job_id = std::move(job_id);
  job->location = location.empty() ? "US" : std::move(location);
  // Refers to the job itself, not to the pointer, and so survives the move into the map.
  auto& ref = *job;
  jobs_[key] = std::move(job);
  // Appended at the end, which lets a caller undo a failed job with `pop_back` as long as no child
  // job has been added after it.
  job_order_.push_back(key);
  return ref;
}

void FakeWarehouse::Execute(RunSpec const& recipe, Job& job, bool may_hold) {
  // SQLite would stop reading at the zero character and run only the text
  // before it; the service refuses such a text whole.
  if (recipe.sql.find('\0') != std::string::npos) {
    throw ServiceError(400, "invalidQuery",
                       "Syntax error: Illegal input character \"\\000\"");
  }
  if (may_hold && knobs_->hold_jobs && !recipe.dry_run) {
    // A copy, since the caller's recipe is gone when the job is released. Dry runs are not held.
    job.held = std::make_unique<RunSpec>(recipe);
    job.state = "RUNNING";
    held_cv_.notify_all();
    return;
  }
  auto const statements = SplitStatements(recipe.sql);
  // A script may hold writes at any step, so the open results are completed before it starts; a
  // single statement decides on its own whether it needs that.
  if (statements.size() > 1) {
    FinishOpenResults();
    RunScript(recipe, job, statements);
  } else {
    RunStatement(recipe, job);
  }
}

namespace {

// The named parameters and the positional ones a statement of a script
// takes, the positional ones from `offset` on.
nlohmann::json StatementParameters(nlohmann::json const& all, std::string const& sql,
                                   std::size_t& offset) {
  // Counts the unnamed markers of this statement. For a script with two and then one "?", the
  // values a, b, c are dealt out as a, b to the first statement and c to the second, with `offset`
  // at 2 in between. Named values go to each statement.
  std::size_t wanted = 0;
  for (auto const& m : ParameterMarkers(sql)) wanted += m.name.empty();
  auto out = nlohmann::json::array();
  std::size_t seen = 0;
  for (auto const& p : all) {
    if (!TextMember(p, "name").empty()) {
      out.push_back(p);
    } else if (seen++ >= offset && wanted > 0) {
      out.push_back(p);
      --wanted;
      ++offset;
    }
  }
  return out;
}

// A parameter type in the dry run's spelling, from a schema field.
std::string ParameterTypeOf(nlohmann::json const& field) {
  auto const type = field.value("type", std::string("STRING"));
  // A repeated or nested field has no scalar type to give to a parameter, so STRING is reported.
  if (field.value("mode", std::string()) == "REPEATED" || type == "RECORD" ||
      type == "STRUCT") {
    return "STRING";
  }
  if (type == "INTEGER") return "INT64";
  if (type == "FLOAT") return "FLOAT64";
  if (type == "BOOLEAN") return "BOOL";
  return type;
}

}  // namespace

nlohmann::json FakeWarehouse::DryRunParameters(
    std::string const& sql, std::vector<std::string> const& referenced) const {
  auto out = nlohmann::json::array();
  auto const markers = ParameterMarkers(sql);
  auto const inferred = InferredMarkerTypes(sql, [&](std::string const& name) {
    return catalog_->ColumnType(referenced, name);
  });
  for (std::size_t i = 0; i < markers.size(); ++i) {
    auto const& m = markers[i];
    std::string type = m.type.empty() ? "STRING" : m.type;
    // The inferred types belong to the markers by index, so they are used just when both lists
    // have the same length. After them comes the type of the column the marker is compared with,
    // then the marker's own type, and STRING when nothing is known.
    if (inferred.size() == markers.size() && !inferred[i].empty()) {
      type = inferred[i];
    } else if (!m.column.empty()) {
      for (auto const& table : referenced) {
        if (auto f = catalog_->ColumnField(table, m.column)) {
          // The first referenced table that has the column decides.
          type = ParameterTypeOf(*f);
          break;
        }
      }
    }
    nlohmann::json p = {{"parameterType", {{"type", type}}}};
    // Unnamed markers get no "name" member; their place in the array tells which they are.
    if (!m.name.empty()) p["name"] = m.name;
    out.push_back(std::move(p));
  }
  return out;
}

void FakeWarehouse::RunScript(RunSpec const& recipe, Job& parent,
                              std::vector<std::string> const& statements) {
  // Runs the statements in order, each as a child job with its own text and outcome, and stops at
  // the first failure. The parent collects the referenced tables and takes over the last SELECT's
  // result.
  parent.statement_type = "SCRIPT";
  if (recipe.dry_run) {
    std::vector<std::string> referenced;
    (void)RewriteSql(recipe.sql, [&](std::string const& name) {
      return catalog_->ResolveName(name, recipe.default_project,
                                   recipe.default_dataset, &referenced);
    });
    parent.undeclared_parameters = DryRunParameters(recipe.sql, referenced);
    return;
  }
  std::size_t offset = 0;
  Job const* last_select = nullptr;
  for (auto const& text : statements) {
    auto& child = NewJob(parent.project_id, "", parent.location);
    child.parent_job_id = parent.job_id;
    child.query = text;
    child.configuration = parent.configuration;
    if (child.configuration.contains("query") && child.configuration["query"].is_object()) {
      // The child shows its own statement, while the rest of the configuration is the parent's.
      child.configuration["query"]["query"] = text;
    }
    child.session_id = parent.session_id;
    ++parent.child_count;
    RunSpec step = recipe;
    step.sql = text;
    step.in_script = true;
    step.parameters = StatementParameters(recipe.parameters, text, offset);
    try {
      RunStatement(step, child);
    } catch (ServiceError const& e) {
      // Stored in both jobs for the later calls, and thrown on as well, so the post itself fails.
      // `PostQuery` keeps a failed job that has children.
      child.error = parent.error = JobError{e.code, e.reason, e.what()};
      RollBackScriptTransaction(recipe);
      throw;
    } catch (SqliteError const& e) {
      child.error = parent.error = JobError{400, "invalidQuery", e.what()};
      RollBackScriptTransaction(recipe);
      throw;
    }
    for (auto const& t : child.referenced_tables) {
      // Keeps the first mention of each table and its order.
      if (std::find(parent.referenced_tables.begin(), parent.referenced_tables.end(),
                    t) == parent.referenced_tables.end()) {
        parent.referenced_tables.push_back(t);
      }
    }
    if (child.statement_type == "SELECT") last_select = &child;
  }
  // True when the script, run outside a session, left its transaction open. The changes are undone
  // and the script fails, although each of its statements succeeded.
  if (RollBackScriptTransaction(recipe)) {
    parent.error = JobError{400, "invalidQuery",
                            "Transaction was not committed or rolled back by the "
                            "end of the script"};
    throw ServiceError(parent.error->code, parent.error->reason, parent.error->message);
  }
  if (last_select != nullptr) {
    parent.schema = last_select->schema;
    // Shared, not copied, so dropping the result has to reach both jobs, as `KeepResult` does.
    parent.result = last_select->result;
  }
}

bool FakeWarehouse::RollBackScriptTransaction(RunSpec const& recipe) {
  // Inside a session the transaction belongs to the session and may outlast the script, so it is
  // left alone. On the shared connection an open one would take in the statements of other
  // callers.
  if (recipe.session != nullptr || sqlite3_get_autocommit(catalog_->db()) != 0) {
    return false;
  }
  sqlite3_exec(catalog_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
  return true;
}

FakeWarehouse::Answer FakeWarehouse::RunStatement(RunSpec const& recipe, Job& job) {
  auto const type = StatementType(recipe.sql);
  // Three ways for a transaction statement: in a script without a session it acts on the shared
  // connection, alone without a session it is refused or does nothing, and inside a session it
  // falls through and runs like other statements on the session's connection.
  if (recipe.session == nullptr && recipe.in_script &&
      absl::EndsWith(type, "_TRANSACTION")) {
    // A script's transaction holds on the shared connection until the
    // script commits or rolls it back; `RunScript` rolls back one left open.
    FinishOpenResults();
    char* error = nullptr;
    auto const* sql = type == "BEGIN_TRANSACTION"    ? "BEGIN"
                      : type == "COMMIT_TRANSACTION" ? "COMMIT"
                                                     : "ROLLBACK";
    if (sqlite3_exec(catalog_->db(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // Copied before `sqlite3_free` releases SQLite's text.
      std::string message = error == nullptr ? "transaction failed" : error;
      sqlite3_free(error);
      throw ServiceError(400, "invalidQuery", message);
    }
    job.statement_type = type;
    return {};
  }
  if (recipe.session == nullptr && absl::EndsWith(type, "_TRANSACTION")) {
    // Outside a session there is nothing to keep open: a completed no-op.
    if (knobs_->reject_transactions && !recipe.in_script) {
      throw ServiceError(400, "invalidQuery",
                         "Transaction control statements are supported only in "
                         "scripts or sessions");
    }
    job.statement_type = type;
    return {};
  }
  if (type == "CALL") {
    // A procedure runs as a script; the fake's have no statements.
    if (auto refused = CheckProcedureCall(*catalog_, recipe.sql, recipe.default_project,
                                          recipe.default_dataset)) {
      throw ServiceError(refused->status, refused->reason, refused->message);
    }
    job.statement_type = "SCRIPT";
    if (recipe.dry_run) job.undeclared_parameters = DryRunParameters(recipe.sql, {});
    return {};
  }
  // A session's statements run on its own connection, so they see its temporary tables and its
  // changes that are not committed yet.
  sqlite3* db = recipe.session ? recipe.session->db : catalog_->db();
  RequestNames const names{
      recipe.default_project, recipe.default_dataset,
      [this](std::string const& p, std::string const& d) { return catalog_->HasDataset(p, d); }};
  // Service SQL to SQLite's text, names resolved in `project` and `dataset`.
  auto const to_sqlite = [&](std::string const& text, std::string const& project,
                             std::string const& dataset,
                             std::vector<std::string>* referenced) {
    std::string service_sql;
    try {
      // Two passes: the dialect is translated first, then the names in the outcome are replaced by
      // SQLite's. A name is asked of the information schema first and goes to the catalog when no
      // view matches; only the latter adds to `referenced`.
      service_sql = TranslateDialect(text, [&](std::string const& name) {
        return catalog_->HasTable(FakeCatalog::FullId(name, project, dataset));
      });
    } catch (DialectError const& e) {
      throw ServiceError(400, "invalidQuery", e.what());
    }
    return RewriteSql(service_sql, [&](std::string const& name) {
      auto view = ResolveInformationSchema(*catalog_, name, project, dataset);
      if (view.matched) {
        if (view.status == 400) throw ServiceError(400, "invalidQuery", view.message);
        if (view.status != 0) {
          // A denied view is denied access, never a rate limit to retry.
          std::string reason;
          DefaultFailure(view.status, reason);
          if (view.status == 403) reason = "accessDenied";
          throw ServiceError(view.status, reason, view.message);
        }
        return view.sql;
      }
      return catalog_->ResolveName(name, project, dataset, referenced);
    });
  };
  // A session's TEMP tables stay on its connection, as SQLite keeps them.
  auto const session_temp_table = [&] {
    if (recipe.session == nullptr) return false;
    // A DROP of a bare name may mean a temporary table of this session, which the catalog does not
    // know. The connection's own list of temporary tables decides; a match sends the statement
    // down the ordinary path.
    auto const name = DroppedBareTableName(recipe.sql);
    if (name.empty()) return false;
    sqlite3_stmt* probe = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(recipe.session->db,
                           "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1",
                           -1, &probe, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(probe, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      found = sqlite3_step(probe) == SQLITE_ROW;
    }
    sqlite3_finalize(probe);
    return found;
  };
  if (IsDdlStatement(type) && !CreatesTemporaryTable(recipe.sql) && !session_temp_table()) {
    // Open results read the tables about to change and would keep SQLite from altering them, so
    // they are completed first.
    FinishOpenResults();
    DdlRequest ddl{recipe.sql, recipe.default_project, recipe.default_dataset,
                   to_sqlite};
    if (recipe.dry_run) {
      // A dry run reports the kind of statement and touches no table. "TRUNCATE" has a longer name
      // in the job than in the parser.
      job.statement_type = type == "TRUNCATE" ? "TRUNCATE_TABLE" : type;
      return {};
    }
    try {
      auto const outcome = RunDdl(*catalog_, ddl);
      job.statement_type = outcome.statement_type;
      job.ddl_operation = outcome.operation;
      job.ddl_target = {{"projectId", outcome.project_id},
                        {"datasetId", outcome.dataset_id},
                        {"tableId", outcome.table_id}};
    } catch (ServiceRefusal const& e) {
      throw ServiceError(e.status(), e.reason(), e.what());
    } catch (SqliteError const& e) {
      auto const refusal = TakeValueRefusal();
      // When the pending refusal is the very text SQLite failed with, it is answered word for
      // word. Other messages speak of SQLite's names and are mapped to the service's wording.
      if (refusal == e.what()) throw ServiceError(400, "invalidQuery", refusal);
      auto const mapped = RefusalFromSqlite(e.what(), recipe.sql, names);
      throw ServiceError(mapped.status(), mapped.reason(), mapped.what());
    }
    ++statement_runs_;
    return {};
  }
  std::vector<std::string> referenced;
  auto const sql =
      to_sqlite(recipe.sql, recipe.default_project, recipe.default_dataset, &referenced);
  sqlite3_stmt* raw = nullptr;
  char const* tail = nullptr;
  TakeValueRefusal();
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw,
                         &tail) != SQLITE_OK) {
    // The mapping gets the translated text and the error's offset in it besides the original
    // statement, so that it can point to the place the client wrote.
    auto const mapped = RefusalFromSqlite(sqlite3_errmsg(db), recipe.sql, names,
                                          {sql, sqlite3_error_offset(db)});
    throw ServiceError(mapped.status(), mapped.reason(), mapped.what());
  }
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
  // SQLite reports success without a statement for text that holds just blanks or comments.
  if (!stmt) throw ServiceError(400, "invalidQuery", "The query is empty");
  if (!OnlyTrailer(tail)) {
    throw ServiceError(400, "invalidQuery",
                       "Scripts of several statements are not supported");
  }
  job.statement_type = StatementType(recipe.sql);
  for (auto const& t : referenced) {
    // At most three parts: dots after the second one belong to the table's name.
    std::vector<std::string> parts = absl::StrSplit(t, absl::MaxSplits('.', 2));
    nlohmann::json ref = {{"projectId", parts[0]},
                          {"datasetId", parts.size() > 1 ? parts[1] : ""},
                          {"tableId", parts.size() > 2 ? parts[2] : ""}};
    if (std::find(job.referenced_tables.begin(), job.referenced_tables.end(), ref) ==
        job.referenced_tables.end()) {
      job.referenced_tables.push_back(ref);
    }
  }
  // Types the service does not mix, and values that do not fit the
  // columns they are written to, refuse the statement before it runs.
  {
    auto const column_type = [&](std::string const& name) {
      return catalog_->ColumnType(referenced, name);
    };
    // Indexed once: a batch's INSERT has thousands of markers.
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
    for (auto const& p : recipe.parameters) {
      auto const name = TextMember(p, "name");
      auto const type = name.empty()
                            ? BoundParameterType(nlohmann::json::array({p}), 0, "")
                            : BoundParameterType(nlohmann::json::array({p}), 0, name);
      if (name.empty()) {
        positional.push_back(type);
      } else {
        // `emplace` keeps the first entry when a name occurs twice.
        named.emplace(absl::AsciiStrToLower(name), type);
      }
    }
    auto const marker_type = [&](std::size_t position, std::string const& name) {
      if (name.empty()) return position < positional.size() ? positional[position] : "";
      auto it = named.find(absl::AsciiStrToLower(name));
      return it == named.end() ? std::string() : it->second;
    };
    std::optional<StoredTable> target;
    // For these two kinds the first name in the text is the table written to, and its fields are
    // what the values are checked against.
    if ((job.statement_type == "INSERT" || job.statement_type == "UPDATE") &&
        !referenced.empty()) {
      std::vector<std::string> parts =
          absl::StrSplit(referenced.front(), absl::MaxSplits('.', 2));
      if (parts.size() == 3) target = SchemaStore(*catalog_).Find(parts[0], parts[1], parts[2]);
    }
    if (auto refusal = StatementTypeRefusal(recipe.sql, column_type, marker_type,
                                            target ? &target->definition.fields : nullptr)) {
      throw ServiceError(400, "invalidQuery", *refusal);
    }
  }
  // Comes after the type checks, so a dry run reports the same refusals, but before the binding:
  // the statement is prepared and not stepped, and its parameters may be missing.
  if (recipe.dry_run) {
    job.schema = FakeCatalog::SchemaNames(
        catalog_->ResultFields(stmt.get(), recipe.sql, {}, referenced));
    if (!knobs_->dry_run_column_type.empty()) {
      for (auto& field : job.schema) field["type"] = knobs_->dry_run_column_type;
    }
    job.undeclared_parameters = DryRunParameters(recipe.sql, referenced);
    return {};
  }

  BindParameters(stmt.get(), recipe.parameters);

  auto const bound_type = [&](std::size_t position, std::string const& name) {
    return BoundParameterType(recipe.parameters, position, name);
  };
  // Computed again after the parameters are bound, now with their types, because a column may be
  // nothing but a parameter.
  auto fields =
      catalog_->ResultFields(stmt.get(), recipe.sql, {}, referenced, bound_type);
  auto const columns = sqlite3_column_count(stmt.get());
  // Columns without a catalog entry or a type the text shows (other
  // expressions, temporary tables) are typed by the first stored class
  // they hold.
  std::vector<bool> by_storage(static_cast<std::size_t>(columns), false);
  auto const casts = ComputedColumnTypes(
      recipe.sql,
      [&](std::string const& name) { return catalog_->ColumnType(referenced, name); },
      bound_type);
  for (int i = 0; i < columns; ++i) {
    auto const* table = sqlite3_column_table_name(stmt.get(), i);
    auto const* origin = sqlite3_column_origin_name(stmt.get(), i);
    // A column is typed by what it holds when no cast or similar shows its type and it does not
    // lead back to a catalog column.
    by_storage[i] = casts.count(i) == 0 &&
                    (table == nullptr || origin == nullptr ||
                     !catalog_->ColumnField(table, origin));
  }
  // A plain read outside a script keeps its statement open past the first
  // page; anything else may write and runs only once no result is open.
  bool const reads = job.statement_type == "SELECT" &&
                     sqlite3_stmt_readonly(stmt.get()) != 0;
  // Three things send a read down the way that writes all rows at once: it is part of a script, it
  // is not a plain SELECT, or its rows might fail or come out differently when read later.
  bool const on_demand = reads && !recipe.in_script && !RowsMayFailOrVary(sql);
  if (!reads) FinishOpenResults();
  // Cut at the end of the first statement, without the trailer, for the count and the replay,
  // which put it into other text.
  std::string const statement_text =
      sql.substr(0, static_cast<std::size_t>(tail - sql.c_str()));
  auto result = std::make_shared<JobResult>(std::move(stmt), db,
                                            RowWriter(fields, by_storage));
  if (!on_demand) {
    try {
      result->Finish();
    } catch (SqliteError const&) {
      // SQLite locks the whole store for a writer: a write while another
      // session's transaction has written waits a while for it (at once
      // when its own transaction has read), then gives up.
      if (sqlite3_extended_errcode(db) == SQLITE_BUSY_SNAPSHOT) {
        throw ServiceError(400, "invalidQuery", kChangedSinceReadMessage);
      }
      if (sqlite3_errcode(db) == SQLITE_BUSY) {
        throw ServiceError(400, "invalidQuery", kLockedMessage);
      }
      throw;
    }
  } else if (!result->WriteUpTo(
                 result->PageEnd(0, std::max<std::size_t>(1, recipe.first_page_rows),
                                 kResultPageBytes) +
                 1)) {
    // More rows than the first page: SQLite counts them, unless a column's
    // type waits for a value not yet read.
    std::optional<std::size_t> total;
    if (result->writer().all_typed()) {
      total = CountRows(db, statement_text, recipe.parameters);
    }
    // A count below what has been written already cannot be right, so the result is then written
    // to its end, which gives the true total.
    if (total && *total >= result->written_rows()) {
      result->Announce(*total);
    } else {
      result->Finish();
    }
  }
  auto const& storage_types = result->writer().storage_types();
  for (int i = 0; i < columns; ++i) {
    // Put in after rows have been read, as the type comes from the first value that is not NULL; a
    // column without such a value keeps the type it had.
    if (!storage_types[i].empty()) fields[i]["type"] = storage_types[i];
  }
  if (result->open()) open_results_.push_back(result);
  bool const typed = std::none_of(by_storage.begin(), by_storage.end(),
                                  [](bool b) { return b; });
  // Three conditions for reading the statement again elsewhere: the result is still open, it does
  // not depend on a session's own view of the data, and no column waits for its type.
  if (result->open() && recipe.session == nullptr && typed) {
    job.replay = Job::Replay{statement_text, recipe.parameters, fields};
  }
  job.result = std::move(result);
  job.schema = FakeCatalog::SchemaNames(std::move(fields));
  if (job.statement_type == "SELECT" && !recipe.dry_run) KeepResult(job);
  if (IsDml(job.statement_type)) {
    // SQLite's count is that of the connection's latest write, so it is read here, after the
    // statement has run to its end and before another one can.
    auto const changes = static_cast<std::int64_t>(sqlite3_changes(db));
    job.affected_rows = changes;
    job.dml_stats = {{"insertedRowCount", "0"},
                     {"deletedRowCount", "0"},
                     {"updatedRowCount", "0"}};
    // DML that is neither an insert nor a delete counts as updated; the other two counters stay
    // "0".
    auto const key = job.statement_type == "INSERT"   ? "insertedRowCount"
                     : job.statement_type == "DELETE" ? "deletedRowCount"
                                                      : "updatedRowCount";
    job.dml_stats[key] = std::to_string(changes);
  }
  ++statement_runs_;
  return {};
}

std::string FakeWarehouse::ResultsPage(Job const& job, nlohmann::json header,
                                       std::map<std::string, std::string> const& q,
                                       std::int64_t max_results,
                                       std::string const& endpoint) {
  auto const total = job.result ? job.result->total_rows() : 0;
  // The schema and the total go into each page, so a client may start at a page in the middle.
  header["schema"] = {{"fields", job.schema}};
  header["totalRows"] = std::to_string(total);
  if (job.affected_rows >= 0) {
    header["numDmlAffectedRows"] = std::to_string(job.affected_rows);
  }
  // A page holds what its bytes allow, as the service bounds its pages,
  // and no more rows than the request's maxResults or the page-size knob.
  if (max_results <= 0) max_results = QueryInt(q, "maxResults", 0);
  auto const max_rows = PageRows(max_results, knobs_->page_size);
  PageSlice slice;
  // A start past the last row gives an empty page without a token.
  slice.begin = std::min<std::size_t>(total, static_cast<std::size_t>(PageStart(q)));
  slice.end = job.result ? job.result->PageEnd(slice.begin, max_rows, kResultPageBytes)
                         : slice.begin;
  if (slice.end < total) slice.next_token = kTokenPrefix + std::to_string(slice.end);
  auto k = knobs_->endpoints.find(endpoint);
  if (k != knobs_->endpoints.end() && k->second.repeat_token) {
    auto t = q.find("pageToken");
    if (t != q.end() && !t->second.empty()) slice.next_token = t->second;
  }
  if (!slice.next_token.empty()) header["pageToken"] = slice.next_token;
  auto out = header.dump();
  // The rows are appended as text, so a page of many megabytes is not built as a JSON tree first.
  // The comma is right because the header holds at least the schema and the total.
  out.pop_back();  // the closing brace; the rows go before it
  out += ",\"rows\":[";
  if (job.result) {
    job.result->AppendRows(slice.begin, slice.end, out);
    // The next page at least as large as this one or as a page asked for
    // without a size (a first page may be small).
    if (job.result->open()) {
      // After a page with rows 0 to 99, the background writes up to row 200, so the next page of
      // that size is ready when it is asked for.
      ReadAhead(job.result,
                slice.end + std::max(std::size_t{1}, slice.end - slice.begin));
    }
  }
  out += "]}";
  return out;
}

void FakeWarehouse::ReadAhead(std::shared_ptr<JobResult> const& result,
                              std::size_t rows) {
  for (auto& entry : ahead_) {
    if (entry.first == result) {
      // The same result stands in the list once, with the farthest row asked for. No notification
      // is needed then, as the loop does not sleep while the list has entries.
      entry.second = std::max(entry.second, rows);
      return;
    }
  }
  ahead_.emplace_back(result, rows);
  ahead_cv_.notify_one();
}

void FakeWarehouse::ReadAheadLoop() {
  // Rows written per turn of the lock: calls wait at most that long.
  constexpr std::size_t kRowsPerTurn = 1000;
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    ahead_cv_.wait(lk, [this] { return stopping_ || !ahead_.empty(); });
    if (stopping_) return;
    // A copy of the pointer, so that the result outlives the removal of its entry below. The entry
    // is the front one until then, because the lock is held throughout the turn.
    auto const result = ahead_.front().first;
    auto const rows = ahead_.front().second;
    bool done = true;
    try {
      if (result->open() && result->written_rows() < rows) {
        // With 5000 rows asked for and 1200 written, the turn writes up to row 2200 and leaves the
        // entry for the next turn.
        result->WriteUpTo(std::min(rows, result->written_rows() + kRowsPerTurn));
        done = !result->open() || result->written_rows() >= rows;
      }
    } catch (std::exception const&) {
      // The result keeps the failure for the page that needs the rows.
    }
    if (done) ahead_.erase(ahead_.begin());
    // The lock is free between two turns, which is where waiting calls get in; the yield gives
    // them the processor.
    lk.unlock();
    std::this_thread::yield();
    lk.lock();
  }
}

// Writes the remaining rows of the open results, so that they keep the data from before the coming
// change. The caller holds `mu_` and must call this before the store is written, not after.
void FakeWarehouse::FinishOpenResults() {
  for (auto& result : open_results_) {
    if (!result->open()) continue;
    try {
      result->Finish();
    } catch (std::exception const&) {
      // The result keeps the failure: the pages past its last row answer it.
    }
  }
  open_results_.clear();
}

void FakeWarehouse::KeepResult(Job& job) {
  // Newest at the end: the order of this list is the order in which results are dropped.
  kept_results_.push_back(job.project_id + "/" + job.job_id);
  std::size_t total = 0;
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (auto const& key : kept_results_) {
    auto it = jobs_.find(key);
    std::size_t bytes = 0;
    if (it != jobs_.end() && it->second->result) {
      auto const& result = *it->second->result;
      // An open result will hold all its rows: count it at its total.
      bytes = result.memory_bytes();
      if (result.written_rows() > 0 && result.total_rows() > result.written_rows()) {
        // With 1000 of 5000 rows written in 200000 bytes, the result counts as 200 bytes times
        // 5000, that is 1000000. The growth still to come is thus charged now.
        bytes = bytes / result.written_rows() * result.total_rows();
      }
    }
    sizes.emplace_back(key, bytes);
    total += bytes;
  }
  std::size_t dropped = 0;
  // The newest result stays even when it alone exceeds the bound, since the call that made it is
  // about to read its first page.
  while (dropped + 1 < sizes.size() && total > config_.result_memory_bytes) {
    auto it = jobs_.find(sizes[dropped].first);
    if (it != jobs_.end()) {
      auto& old = *it->second;
      // Held until the end of the step, so that the pointer can be compared with those of other
      // jobs and lists after this job has let it go.
      auto gone = old.result;
      old.result.reset();
      old.result_dropped = true;
      auto table_of = [](Job const& j) {
        return "projects/" + j.project_id + "/datasets/" + kResultsDataset + "/tables/anon_" +
               j.job_id;
      };
      // The names are only noted here, because the handlers must not run under `mu_`;
      // `ForgetDropped` passes them on later.
      forgotten_tables_.push_back(table_of(old));
      // A script's parent shares its last child's result.
      for (auto& entry : jobs_) {
        // Without the test for a null pointer, a job that has no result would match and be marked
        // as dropped.
        if (entry.second->result == gone && gone) {
          entry.second->result.reset();
          entry.second->result_dropped = true;
          forgotten_tables_.push_back(table_of(*entry.second));
        }
      }
      // The remaining owners let go too, or the memory and the open statement would stay.
      open_results_.erase(std::remove(open_results_.begin(), open_results_.end(), gone),
                          open_results_.end());
      ahead_.erase(std::remove_if(ahead_.begin(), ahead_.end(),
                                  [&](auto const& e) { return e.first == gone; }),
                   ahead_.end());
    }
    total -= sizes[dropped].second;
    ++dropped;
  }
  kept_results_.erase(kept_results_.begin(), kept_results_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

std::size_t FakeWarehouse::RowsWritten(std::string const& project_id,
                                       std::string const& job_id) const {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = jobs_.find(project_id + "/" + job_id);
  if (it == jobs_.end() || !it->second->result) return 0;
  return it->second->result->written_rows();
}

namespace {

nlohmann::json JobReference(std::string const& p, std::string const& j,
                            std::string const& location) {
  return {{"projectId", p}, {"jobId", j}, {"location", location}};
}

std::string NowMillis() {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

void DefaultDataset(nlohmann::json const& config, std::string const& project,
                    std::string& default_project, std::string& default_dataset) {
  // The project of the request is the default; a "defaultDataset" may name another one. Without
  // that member the dataset stays as the caller had it.
  default_project = project;
  auto it = config.find("defaultDataset");
  if (it == config.end() || !it->is_object()) return;
  auto const p = TextMember(*it, "projectId");
  if (!p.empty()) default_project = p;
  default_dataset = TextMember(*it, "datasetId");
}

nlohmann::json ArrayMember(nlohmann::json const& j, char const* key) {
  auto it = j.find(key);
  // A missing or null member counts as an empty array, but a value of another type is refused
  // instead of being ignored.
  if (it == j.end() || it->is_null()) return nlohmann::json::array();
  if (!it->is_array()) {
    throw ServiceError(400, "invalid", std::string("\"") + key + "\" must be an array");
  }
  return *it;
}

}  // namespace

FakeWarehouse::Answer FakeWarehouse::PostQuery(std::string const& p,
                                               nlohmann::json const& body,
                                               RecordedCall& call) {
  // The record is filled before the checks, so a request that is refused still shows what it asked
  // for.
  call.request_id = TextMember(body, "requestId");
  call.job_creation_mode = TextMember(body, "jobCreationMode");
  call.query = TextMember(body, "query");
  call.dry_run = BoolMember(body, "dryRun");
  call.create_session = BoolMember(body, "createSession");
  call.session_id =
      SessionProperty(body.value("connectionProperties", nlohmann::json()))
          .value_or("");
  // The id counts within its project. A repeated one gets the first answer word for word, without
  // running the statement again; ids of failed requests are not kept, so those run anew.
  auto const dedupe_key = p + "/" + call.request_id;
  if (!call.request_id.empty()) {
    auto it = request_ids_.find(dedupe_key);
    if (it != request_ids_.end()) return {200, jobs_.at(it->second)->post_answer};
  }
  RunSpec recipe;
  recipe.project_id = p;
  // A missing or wrongly typed "query" raises a JSON exception, which `Handle` answers with 400.
  recipe.sql = body.at("query").get<std::string>();
  DefaultDataset(body, p, recipe.default_project, recipe.default_dataset);
  recipe.parameters = ArrayMember(body, "queryParameters");
  call.parameter_types = ParameterTypes(recipe.parameters);
  recipe.dry_run = BoolMember(body, "dryRun");
  recipe.session = FindSession(ArrayMember(body, "connectionProperties"));
  {
    std::int64_t max_results = 0;
    auto it = body.find("maxResults");
    if (it != body.end() && it->is_number()) max_results = it->get<std::int64_t>();
    recipe.first_page_rows = PageRows(max_results, knobs_->page_size);
  }
  // Owned here until the statement has succeeded: a failed first statement leaves no session
  // behind, unless it was a script that keeps its job.
  std::unique_ptr<Session> created;
  if (recipe.session == nullptr && BoolMember(body, "createSession")) {
    created = std::make_unique<Session>();
    created->id = "fake_session_" + std::to_string(++next_id_);
    if (sqlite3_open_v2(catalog_->path().c_str(), &created->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw ServiceError(500, "backendError", "cannot open a session");
    }
    // The settings are those of one connection, so a new session needs them again: the wait for a
    // lock, LIKE with regard to case, and the dialect's functions.
    sqlite3_busy_timeout(created->db, kBusyTimeoutMs);
    sqlite3_exec(created->db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr,
                 nullptr);
    RegisterDialectFunctions(created->db);
    recipe.session = created.get();
  }
  auto& job = NewJob(p, "", TextMember(body, "location"));
  job.query = recipe.sql;
  job.dry_run = recipe.dry_run;
  job.configuration = {
      {"jobType", "QUERY"},
      {"dryRun", recipe.dry_run},
      {"query",
       {{"query", recipe.sql}, {"useLegacySql", BoolMember(body, "useLegacySql")}}}};
  if (recipe.session != nullptr) job.session_id = recipe.session->id;
  try {
    Execute(recipe, job, /*may_hold=*/true);
  } catch (...) {
    // The transaction ends here for a single statement and a script alike. A dry run has changed
    // nothing, so its failure leaves the session's transaction open.
    if (recipe.session != nullptr && !recipe.dry_run) {
      EndFailedTransaction(recipe.session->db);
    }
    // A failed script stays, with the children it ran.
    if (job.child_count == 0) {
      jobs_.erase(p + "/" + job.job_id);
      // Takes off the job's own key: without children it is still the last one.
      job_order_.pop_back();
    }
    if (created && job.child_count != 0) sessions_[created->id] = std::move(created);
    throw;
  }
  if (created) sessions_[created->id] = std::move(created);
  if (!job.held) {
    // The statement has already run; the knob just makes the following answers say that it is in
    // progress. Held jobs have not run and are left in their state.
    job.polls_left = recipe.dry_run ? 0 : knobs_->incomplete_polls;
    job.state = job.polls_left > 0 ? "RUNNING" : "DONE";
  }
  bool const complete = !job.held && job.polls_left == 0;

  nlohmann::json header = {{"kind", "tarnwell#queryResponse"},
                           {"jobReference", JobReference(p, job.job_id, job.location)},
                           {"totalBytesProcessed", "0"},
                           {"jobComplete", complete},
                           {"cacheHit", false}};
  if (!job.session_id.empty()) header["sessionInfo"] = {{"sessionId", job.session_id}};
  std::string answer;
  // An unfinished job answers without a schema or rows, and the client has to fetch them by the
  // job's id.
  if (!complete) {
    answer = header.dump();
  } else {
    header["statementType"] = job.statement_type;
    if (!job.dml_stats.is_null()) header["dmlStats"] = job.dml_stats;
    std::int64_t max_results = 0;
    auto it = body.find("maxResults");
    if (it != body.end() && it->is_number()) max_results = it->get<std::int64_t>();
    answer = ResultsPage(job, header, {}, max_results, kJobsQuery);
  }
  // Kept with the job for a repeated request id, which is entered last, when there is an answer to
  // repeat.
  job.post_answer = answer;
  if (!call.request_id.empty()) request_ids_[dedupe_key] = p + "/" + job.job_id;
  return {200, answer};
}

FakeWarehouse::Answer FakeWarehouse::GetQueryResults(
    std::string const& p, std::string const& job_id,
    std::map<std::string, std::string> const& q) {
  auto& job = FindJob(p, job_id, q);
  // The order of the checks sets which answer wins: a job that cannot be shown is not found, then
  // comes a cancellation, then the failure of the statement.
  if (job.dry_run || job.result_dropped) {
    throw ServiceError(404, "notFound", "Not found: Job " + p + ":" + job_id);
  }
  if (job.cancelled) throw ServiceError(400, "stopped", kStoppedMessage);
  if (job.error) throw ServiceError(job.error->code, job.error->reason, job.error->message);
  nlohmann::json header = {{"kind", "tarnwell#getQueryResultsResponse"},
                           {"etag", "etag-" + job_id},
                           {"jobReference", JobReference(p, job_id, job.location)},
                           {"totalBytesProcessed", "0"},
                           {"cacheHit", false}};
  if (job.held) {
    // A held job answers like this until it is released, without counting polls.
    header["jobComplete"] = false;
    return {200, header.dump()};
  }
  if (job.polls_left > 0) {
    // With two polls left, two calls answer as incomplete and the third brings the rows; the state
    // turns to "DONE" with the second.
    if (--job.polls_left == 0) job.state = "DONE";
    header["jobComplete"] = false;
    return {200, header.dump()};
  }
  header["jobComplete"] = true;
  return {200, ResultsPage(job, header, q, 0, kJobsGetQueryResults)};
}

FakeWarehouse::Answer FakeWarehouse::InsertJob(std::string const& p,
                                               nlohmann::json const& body,
                                               RecordedCall& call) {
  auto const config_it = body.find("configuration");
  if (config_it == body.end() || !config_it->is_object()) {
    throw ServiceError(400, "invalid", "The job has no configuration");
  }
  auto const& config = *config_it;
  // The statement sits two levels down, in "configuration" and "query", and "dryRun" beside the
  // inner object, not in it.
  auto const query_it = config.find("query");
  if (query_it == config.end() || !query_it->is_object() ||
      !query_it->contains("query")) {
    throw ServiceError(400, "invalid", "Only query jobs are supported");
  }
  auto const& qc = *query_it;
  call.job_creation_mode = TextMember(body, "jobCreationMode");
  call.query = TextMember(qc, "query");
  call.dry_run = BoolMember(config, "dryRun");
  call.create_session = BoolMember(qc, "createSession");
  call.session_id =
      SessionProperty(qc.value("connectionProperties", nlohmann::json()))
          .value_or("");
  RunSpec recipe;
  recipe.project_id = p;
  recipe.sql = qc.at("query").get<std::string>();
  DefaultDataset(qc, p, recipe.default_project, recipe.default_dataset);
  recipe.parameters = ArrayMember(qc, "queryParameters");
  call.parameter_types = ParameterTypes(recipe.parameters);
  recipe.dry_run = BoolMember(config, "dryRun");
  recipe.session = FindSession(ArrayMember(qc, "connectionProperties"));
  // An insert brings no maxResults, so the knob alone may bound the first page written in advance.
  recipe.first_page_rows = PageRows(0, knobs_->page_size);
  std::unique_ptr<Session> created;
  if (recipe.session == nullptr && BoolMember(qc, "createSession")) {
    created = std::make_unique<Session>();
    created->id = "fake_session_" + std::to_string(++next_id_);
    if (sqlite3_open_v2(catalog_->path().c_str(), &created->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw ServiceError(500, "backendError", "cannot open a session");
    }
    sqlite3_busy_timeout(created->db, kBusyTimeoutMs);
    sqlite3_exec(created->db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr,
                 nullptr);
    RegisterDialectFunctions(created->db);
    recipe.session = created.get();
  }
  nlohmann::json ref = nlohmann::json::object();
  if (body.contains("jobReference") && body["jobReference"].is_object()) {
    ref = body["jobReference"];
  }
  // The client may choose the id here, and a second use of it is refused by `NewJob`; this takes
  // the place of the request id of a query post.
  auto& job = NewJob(p, TextMember(ref, "jobId"), TextMember(ref, "location"));
  job.query = recipe.sql;
  job.dry_run = recipe.dry_run;
  // Kept as it was sent, so that the job shows members this fake does not act on.
  job.configuration = config;
  job.configuration["jobType"] = "QUERY";
  if (recipe.session != nullptr) job.session_id = recipe.session->id;
  try {
    Execute(recipe, job, /*may_hold=*/true);
  } catch (...) {
    if (recipe.session != nullptr && !recipe.dry_run) {
      EndFailedTransaction(recipe.session->db);
    }
    // The same rule as in `PostQuery`: a job without children vanishes with its failure, and a
    // script stays to be looked at.
    if (job.child_count == 0) {
      jobs_.erase(p + "/" + job.job_id);
      job_order_.pop_back();
    }
    if (created && job.child_count != 0) sessions_[created->id] = std::move(created);
    throw;
  }
  if (created) sessions_[created->id] = std::move(created);
  if (!job.held) {
    job.polls_left = recipe.dry_run ? 0 : knobs_->incomplete_polls;
    job.state = job.polls_left > 0 ? "RUNNING" : "DONE";
  }
  // Describes the job without rows, even when it is done; these come through the result call.
  return {200, JobJson(job).dump()};
}

nlohmann::json FakeWarehouse::JobJson(Job const& job) const {
  nlohmann::json status = {{"state", job.state}};
  if (job.cancelled || job.error) {
    // A stored failure names its own reason, and a job that was cancelled without one says
    // "stopped".
    nlohmann::json error = {{"reason", job.error ? job.error->reason : "stopped"},
                            {"message", job.error ? job.error->message : kStoppedMessage}};
    status["errorResult"] = error;
    status["errors"] = nlohmann::json::array({error});
  }
  auto configuration = job.configuration;
  // The name given here is the one `ReadTablesView` takes apart again, so both must change
  // together. The table exists only as this name for the job's result.
  if (job.result && !job.dry_run && job.statement_type == "SELECT" &&
      configuration.is_object() && configuration.contains("query") &&
      configuration["query"].is_object()) {
    configuration["query"]["destinationTable"] = {{"projectId", job.project_id},
                                                  {"datasetId", kResultsDataset},
                                                  {"tableId", "anon_" + job.job_id}};
  }
  nlohmann::json query = {{"statementType", job.statement_type},
                          {"schema", {{"fields", job.schema}}},
                          {"referencedTables", job.referenced_tables},
                          {"totalBytesProcessed", "0"},
                          {"cacheHit", false}};
  if (job.dry_run) query["undeclaredQueryParameters"] = job.undeclared_parameters;
  if (job.affected_rows >= 0) {
    // Counts are sent as text, like the other 64-bit numbers of the service.
    query["numDmlAffectedRows"] = std::to_string(job.affected_rows);
    query["dmlStats"] = job.dml_stats;
  }
  if (!job.ddl_operation.empty()) query["ddlOperationPerformed"] = job.ddl_operation;
  if (!job.ddl_target.is_null()) query["ddlTargetTable"] = job.ddl_target;
  // The time of this answer, not of the run: two calls for the same job show different times.
  auto const now = NowMillis();
  nlohmann::json statistics = {{"creationTime", now},
                               {"startTime", now},
                               {"totalBytesProcessed", "0"},
                               {"query", query}};
  if (job.state == "DONE") statistics["endTime"] = now;
  if (!job.session_id.empty()) {
    statistics["sessionInfo"] = {{"sessionId", job.session_id}};
  }
  if (!job.parent_job_id.empty()) {
    statistics["parentJobId"] = job.parent_job_id;
    statistics["scriptStatistics"] = {{"evaluationKind", "STATEMENT"}};
  }
  if (job.child_count > 0) statistics["numChildJobs"] = std::to_string(job.child_count);
  auto const id = job.project_id + ":" + job.location + "." + job.job_id;
  return {{"kind", "tarnwell#job"},
          {"etag", "etag-" + job.job_id},
          {"id", id},
          {"selfLink", "/tarnwell/v2/projects/" + job.project_id + "/jobs/" + job.job_id},
          {"user_email", "fake-user@tarnwell.test"},
          {"jobReference", JobReference(job.project_id, job.job_id, job.location)},
          {"configuration", configuration},
          {"status", status},
          {"statistics", statistics}};
}

nlohmann::json FakeWarehouse::ListJobJson(Job const& job) const {
  auto j = JobJson(job);
  // The listing repeats the state at the top level and leaves out two members of the single
  // answer.
  j["state"] = job.state;
  j.erase("etag");
  j.erase("selfLink");
  return j;
}

FakeWarehouse::Job& FakeWarehouse::FindJob(
    std::string const& p, std::string const& job_id,
    std::map<std::string, std::string> const& q) {
  auto it = jobs_.find(p + "/" + job_id);
  auto const location = q.find("location");
  if (it == jobs_.end() ||
      (knobs_->strict_location &&
       (location == q.end() || location->second != it->second->location))) {
    throw ServiceError(404, "notFound", "Not found: Job " + p + ":" + job_id);
  }
  return *it->second;
}

FakeWarehouse::Answer FakeWarehouse::GetJob(
    std::string const& p, std::string const& job_id,
    std::map<std::string, std::string> const& q) {
  auto const& job = FindJob(p, job_id, q);
  if (job.result_dropped) {
    throw ServiceError(404, "notFound", "Not found: Job " + p + ":" + job_id);
  }
  return {200, JobJson(job).dump()};
}

FakeWarehouse::Answer FakeWarehouse::ListJobs(
    std::string const& p, std::map<std::string, std::string> const& q) {
  // Without a parent filter the top-level jobs, oldest first; with one that
  // job's children, newest first unless a knob says otherwise.
  auto const parent_it = q.find("parentJobId");
  auto const parent = parent_it == q.end() ? std::string() : parent_it->second;
  std::vector<Job const*> listed;
  for (auto const& key : job_order_) {
    auto const& job = *jobs_.at(key);
    // An empty parent selects the jobs without one, so a single comparison serves both kinds of
    // listing. Dry runs are not listed.
    if (job.project_id == p && !job.dry_run && job.parent_job_id == parent) {
      listed.push_back(&job);
    }
  }
  if (!parent.empty() && !knobs_->children_oldest_first) {
    std::reverse(listed.begin(), listed.end());
  }
  auto const slice = Slice(listed.size(), q, 1000, kJobsList);
  nlohmann::json body = {{"kind", "tarnwell#jobList"},
                         {"etag", "etag-jobs-" + p},
                         {"jobs", nlohmann::json::array()}};
  for (auto i = slice.begin; i < slice.end; ++i) {
    body["jobs"].push_back(ListJobJson(*listed[i]));
  }
  if (!slice.next_token.empty()) body["nextPageToken"] = slice.next_token;
  return {200, body.dump()};
}

FakeWarehouse::Answer FakeWarehouse::CancelJob(
    std::string const& p, std::string const& job_id,
    std::map<std::string, std::string> const& q, std::string const& body) {
  // The one zero byte the cancel call sends arrives form-encoded.
  if (body != "%00") {
    throw ServiceError(400, "invalid",
                       "Unexpected cancel request body: " + absl::CHexEscape(body));
  }
  auto& job = FindJob(p, job_id, q);
  // A finished job is not changed, and the call still succeeds. For a running one, removing the
  // held statement makes sure that a later release does not run it.
  if (job.state == "RUNNING") {
    job.cancelled = true;
    job.polls_left = 0;
    job.held.reset();
    job.state = "DONE";
  }
  nlohmann::json answer = {{"kind", "tarnwell#jobCancelResponse"}, {"job", JobJson(job)}};
  return {200, answer.dump()};
}

HttpTestResponse FakeWarehouse::HandleKnobs(HttpTestRequest const& r) {
  // The rest of the path picks the action, and the method must fit as well; other combinations end
  // in the 404 at the bottom.
  auto const what = r.path.substr(std::string("/_fake/").size());
  if (r.method == "GET" && what == "requests") {
    auto list = nlohmann::json::array();
    // `Calls` takes the lock and returns a copy, so the JSON is built without holding it.
    for (auto const& c : Calls()) {
      list.push_back({{"endpoint", c.endpoint},
                      {"method", c.method},
                      {"target", c.target},
                      {"status", c.status},
                      {"requestId", c.request_id},
                      {"jobCreationMode", c.job_creation_mode},
                      {"query", c.query},
                      {"dryRun", c.dry_run},
                      {"parameterTypes", c.parameter_types},
                      {"createSession", c.create_session},
                      {"sessionId", c.session_id}});
      if (c.offset >= 0) list.back()["offset"] = c.offset;
    }
    return HttpTestResponse::Json(200, nlohmann::json{{"requests", list}}.dump());
  }
  if (r.method == "POST" && what == "reset") {
    ResetKnobs();
    // Locked after `ResetKnobs` has returned, as that takes the lock itself. The calls are cleared
    // last.
    std::lock_guard<std::mutex> lk(mu_);
    calls_.clear();
    return HttpTestResponse::Json(200, R"({"ok":true})");
  }
  if (r.method == "POST" && what == "drop_sessions") {
    // The service loses every session (as when they expire): their open
    // transactions are discarded, and their ids answer "Session not found".
    // The sessions stay open under other names for the jobs that read
    // from them.
    std::lock_guard<std::mutex> lk(mu_);
    std::map<std::string, std::unique_ptr<Session>> lost;
    for (auto& entry : sessions_) {
      // A session lost earlier keeps its name; a second prefix would be added otherwise with each
      // drop.
      if (absl::StartsWith(entry.first, "lost:")) {
        lost[entry.first] = std::move(entry.second);
        continue;
      }
      if (sqlite3_get_autocommit(entry.second->db) == 0) {
        sqlite3_exec(entry.second->db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      // The new key cannot be reached by the old id, but the connection lives on for open results
      // that still read from it.
      lost["lost:" + entry.first] = std::move(entry.second);
    }
    sessions_ = std::move(lost);
    return HttpTestResponse::Json(200, R"({"ok":true})");
  }
  if (r.method == "POST" && what == "release") {
    ReleaseHeldJobs();
    return HttpTestResponse::Json(200, R"({"ok":true})");
  }
  if (r.method == "POST" && what == "wait_held") {
    // An empty body means one job and ten seconds; the types are checked before the values are
    // used, so a text is answered with 400.
    auto j = nlohmann::json::parse(r.body.empty() ? "{}" : r.body, nullptr, false);
    if (!j.is_object() || !j.value("count", nlohmann::json(1)).is_number_integer() ||
        !j.value("timeout_ms", nlohmann::json(10000)).is_number_integer()) {
      return HttpTestResponse::Json(400, R"({"error":"count and timeout_ms are integers"})");
    }
    auto const count = j.value("count", 1);
    auto const timeout = std::chrono::milliseconds(j.value("timeout_ms", 10000));
    bool const reached = WaitForHeldJobs(count, timeout);
    int held = 0;
    {
      std::lock_guard<std::mutex> lk(mu_);
      held = HeldJobs();
    }
    // Status 408 tells that the time ran out; the number of held jobs is given in either case,
    // read again after the wait.
    return HttpTestResponse::Json(reached ? 200 : 408,
                                  nlohmann::json{{"held", held}}.dump());
  }
  if (r.method == "POST" && what == "list_page_size") {
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (!j.is_object() || !j.value("size", nlohmann::json()).is_number_integer()) {
      return HttpTestResponse::Json(400, R"({"error":"size is an integer"})");
    }
    std::lock_guard<std::mutex> lk(mu_);
    knobs_->list_page_size = std::max(0, j["size"].get<int>());
    return HttpTestResponse::Json(200, R"({"ok":true})");
  }
  if (r.method == "POST" && what == "object_status") {
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    auto const text = [&j](char const* key) {
      return j.is_object() && j.contains(key) && j[key].is_string()
                 ? j[key].get<std::string>()
                 : std::string();
    };
    auto const project = text("project");
    auto const dataset = text("dataset");
    auto const table = text("table");
    auto const status = j.is_object() ? j.value("status", nlohmann::json())
                                      : nlohmann::json();
    // A table needs its dataset, since the path is built from the left: project, then dataset,
    // then table.
    if (project.empty() || (!table.empty() && dataset.empty()) ||
        !(status.is_null() || status.is_number_integer())) {
      return HttpTestResponse::Json(
          400, R"({"error":"project, optional dataset and table, status integer or null"})");
    }
    std::string path = project;
    if (!dataset.empty()) path += "/" + dataset;
    if (!table.empty()) path += "/" + table;
    std::lock_guard<std::mutex> lk(mu_);
    // Completed under the old state, before the catalog changes beneath the statements that are
    // still open.
    FinishOpenResults();
    // Null removes the status, and the object answers normally again.
    catalog_->SetObjectStatus(path, status.is_null()
                                        ? std::optional<int>()
                                        : std::optional<int>(status.get<int>()));
    return HttpTestResponse::Json(200, R"({"ok":true})");
  }
  if (r.method == "POST" && what == "knobs") {
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (!j.is_object()) {
      return HttpTestResponse::Json(400, R"({"error":"body must be a JSON object"})");
    }
    try {
      // An empty name when the body has none, which suits the settings that are not tied to an
      // endpoint.
      auto const endpoint = j.value("endpoint", std::string());
      // The members are applied one after the other, so when a later one has the wrong type, the
      // earlier ones are in force although the answer is 400.
      if (j.contains("fail")) {
        auto const& f = j["fail"];
        if (f.value("after_running", false)) {
          FailNextAfterRunning(endpoint, f.value("count", 1), f.value("status", 503));
        } else {
          // A row turns the failure into one of a range; the message is then the default of the
          // status.
          if (f.contains("row")) {
            FailRange(endpoint, f.value("count", 1), f.value("status", 503),
                      f["row"].get<std::int64_t>());
          } else {
            FailNext(endpoint, f.value("count", 1), f.value("status", 503),
                     f.value("message", std::string()));
          }
        }
      }
      if (j.contains("truncate")) {
        auto const& t = j["truncate"];
        TruncateNext(endpoint, t.value("count", 1),
                     t.value("after_bytes", std::size_t{0}));
      }
      if (j.contains("reset")) {
        auto const& t = j["reset"];
        ResetNext(endpoint, t.value("count", 1), t.value("after_bytes", std::size_t{0}));
      }
      if (j.contains("delay_ms")) {
        DelayEach(endpoint, std::chrono::milliseconds(j["delay_ms"].get<int>()));
      }
      if (j.contains("malformed")) {
        auto const& m = j["malformed"];
        auto const kind = m.value("kind", std::string("not_json"));
        // An unknown kind counts as "not_json".
        MalformedBody k = MalformedBody::kNotJson;
        if (kind == "array") k = MalformedBody::kTopLevelArray;
        if (kind == "wrong_type") k = MalformedBody::kWrongMemberType;
        if (kind == "empty") k = MalformedBody::kEmpty;
        MalformNext(endpoint, m.value("count", 1), k);
      }
      if (j.contains("repeat_token")) {
        RepeatPageToken(endpoint, j["repeat_token"].get<bool>());
      }
      if (j.contains("endless_body")) {
        EndlessBody(endpoint, j["endless_body"].get<bool>());
      }
      if (j.contains("incomplete_polls")) {
        SetIncompletePolls(j["incomplete_polls"].get<int>());
      }
      if (j.contains("page_size")) SetPageSize(j["page_size"].get<int>());
      if (j.contains("hold_jobs")) HoldJobs(j["hold_jobs"].get<bool>());
      if (j.contains("strict_location")) {
        StrictLocation(j["strict_location"].get<bool>());
      }
      if (j.contains("children_oldest_first")) {
        ChildrenOldestFirst(j["children_oldest_first"].get<bool>());
      }
      if (j.contains("dry_run_column_type")) {
        SetDryRunColumnType(j["dry_run_column_type"].get<std::string>());
      }
      if (j.contains("read_stream")) {
        auto const& f = j.at("read_stream");
        // The openings that take the fault; -1: every one.
        auto const openings = f.value("count", 1);
        if (openings == 0 || openings < -1) {
          return HttpTestResponse::Json(400, R"({"error":"count is -1 or positive"})");
        }
        if (f.contains("hang_after_rows")) {
          SetReadStreamFault(f["hang_after_rows"].get<std::int64_t>(), 0, true, openings);
        } else {
          auto const code = f.value("code", nlohmann::json("UNAVAILABLE"));
          // The number of "UNAVAILABLE", which is also the default of `code`; a caller may give
          // the number or the name.
          int number = 14;
          if (code.is_number_integer()) {
            number = code.get<int>();
          } else {
            static std::map<std::string, int> const kCodes = {
                {"CANCELLED", 1}, {"UNKNOWN", 2}, {"INVALID_ARGUMENT", 3},
                {"DEADLINE_EXCEEDED", 4}, {"NOT_FOUND", 5}, {"PERMISSION_DENIED", 7},
                {"RESOURCE_EXHAUSTED", 8}, {"FAILED_PRECONDITION", 9}, {"ABORTED", 10},
                {"INTERNAL", 13}, {"UNAVAILABLE", 14}, {"UNAUTHENTICATED", 16}};
            auto it = kCodes.find(code.get<std::string>());
            if (it == kCodes.end()) {
              return HttpTestResponse::Json(400, R"({"error":"unknown gRPC code"})");
            }
            number = it->second;
          }
          // Zero is the gRPC code for success, so it cannot be a fault, and 16 is the highest
          // code.
          if (number <= 0 || number > 16) {
            return HttpTestResponse::Json(400, R"({"error":"gRPC code out of range"})");
          }
          // "fail_after_rows" is required in this branch: without it `at` throws, which gives a
          // 400, in contrast to the settings above that have defaults.
          SetReadStreamFault(f.at("fail_after_rows").get<std::int64_t>(), number, false,
                             openings);
        }
      }
      if (j.contains("reject_transactions")) {
        RejectTransactionsWithoutSession(j["reject_transactions"].get<bool>());
      }
    } catch (nlohmann::json::exception const& e) {
      return HttpTestResponse::Json(
          400, nlohmann::json{{"error", e.what()}}.dump());
    }
    return HttpTestResponse::Json(200, R"({"ok":true})");
  }
  return HttpTestResponse::Json(404, R"({"error":"unknown knob path"})");
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
