/*
 * Turns the `credentials_source` JSON into a callable that produces a subject token from a file or
 * from the answer to an HTTP GET. The makers parse up front and return a lambda holding copies of
 * what it needs, so neither the JSON nor the caller's context has to outlive the maker. Calling
 * the lambda does the I/O again, so a token replaced in the meantime is picked up. The parsed
 * format decides whether the content is passed on unchanged or searched for a named field. The
 * error context grows while parsing advances, and the lambda keeps the finished one for its own
 * failures.
 */
#include "cloud/internal/oauth2_external_account_token_source.h"

#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_token_uri.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/read_capped_file.h"
#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_response.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using internal::ErrorContext;
using internal::ErrorInfoBuilder;

// The caller passes `__LINE__` and the function name because, expanded in here, they would name
// this helper and not the place that failed.
ErrorInfoBuilder Builder(char const* function, int line,
                         ErrorContext const& context) {
  return internal::WithContext(ErrorInfoBuilder(__FILE__, line, function),
                               context);
}

// Gives one message for any kind of read failure. The path is not in the message; it reaches the
// caller through the context, as `credentials_source.file.filename`.
Status BadFile(ErrorContext const& context) {
  return internal::InvalidArgumentError(
      "error reading subject token file", Builder("BadFile", __LINE__, context));
}

StatusOr<std::string> ReadFile(std::string const& path,
                               ErrorContext const& context) {
  auto file = internal::ReadCappedFile(path, internal::kMaxCredentialsFileBytes);
  if (file.error != internal::FileReadError::kNone) return BadFile(context);
  // The move is spelled out because `contents` is a member of a local object, and a return
  // statement moves implicitly only from a whole local variable.
  return std::move(file.contents);
}

// The string member `field` of the JSON text `body`; `where` completes the
// messages.
StatusOr<SubjectToken> TokenFromJson(std::string const& body,
                                     std::string const& field,
                                     std::string const& where,
                                     char const* function,
                                     ErrorContext const& context) {
  // The three failures below share this lambda, so they also report the same line number. The base
  // message is what tells them apart.
  auto fail = [&](char const* base) {
    return internal::InvalidArgumentError(
        base + where + ", with subject_token_field `" + field + "`",
        Builder(function, __LINE__, context));
  };
  // With exceptions turned off, malformed text yields a discarded value, which is not an object.
  // Broken JSON and valid JSON of another kind, such as `["a"]`, therefore both end as "parse
  // error".
  auto const json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return fail("parse error");
  auto it = json.find(field);
  if (it == json.end()) return fail("subject token field not found");
  if (!it->is_string()) return fail("invalid type for token field");
  return SubjectToken{it->get<std::string>()};
}

// Takes the context by value, so the caller's own context stays as it was and only the returned
// copy has the new pairs at its end.
ErrorContext Extended(ErrorContext context,
                      std::vector<std::pair<std::string, std::string>> pairs) {
  for (auto& p : pairs) context.push_back(std::move(p));
  return context;
}

}  // namespace

StatusOr<ExternalAccountSourceFormat> ParseExternalAccountSourceFormat(
    nlohmann::json const& credentials_source, ErrorContext const& context) {
  // A missing `format` means plain text. `find` also returns `end()` when `credentials_source` is
  // not an object, so that case takes the same path and does not throw.
  auto it = credentials_source.find("format");
  if (it == credentials_source.end()) {
    return ExternalAccountSourceFormat{"text", {}};
  }
  if (!it->is_object()) {
    return internal::InvalidArgumentError(
        "invalid type for `format` field in `credentials_source`",
        Builder("ParseExternalAccountSourceFormat", __LINE__, context));
  }
  // The type has to match exactly: "text" and "json" are accepted, while "JSON" falls through to
  // the error at the end. A `subject_token_field_name` next to type "text" is ignored.
  auto type = internal::ValidateStringField(*it, "type",
                                            "credentials_source.format",
                                            "text", context);
  if (!type) return std::move(type).status();
  if (*type == "text") return ExternalAccountSourceFormat{"text", {}};
  if (*type == "json") {
    auto field = internal::ValidateStringField(
        *it, "subject_token_field_name", "credentials_source.format", context);
    if (!field) return std::move(field).status();
    // The field name is filled in for "json" only. For "text" it stays empty, so callers must look
    // at `type` before they use it.
    return ExternalAccountSourceFormat{"json", *std::move(field)};
  }
  return internal::InvalidArgumentError(
      "invalid file type <" + *type + "> in `credentials_source`",
      Builder("ParseExternalAccountSourceFormat", __LINE__, context));
}

StatusOr<std::map<std::string, std::string>> ParseHeaders(
    nlohmann::json const& credentials_source, ErrorContext const& context) {
  std::map<std::string, std::string> out;
  auto it = credentials_source.find("headers");
  // Headers are optional: without the member the result is an empty map, and the request goes out
  // with no extra headers.
  if (it == credentials_source.end()) return out;
  if (!it->is_object()) {
    return internal::InvalidArgumentError(
        "invalid type for `headers` field in `credentials_source`",
        Builder("ParseHeaders", __LINE__, context));
  }
  // One value that is not a string rejects the whole set. A number such as `{"x": 1}` is not
  // converted, and the error names the key.
  for (auto const& [key, value] : it->items()) {
    if (!value.is_string()) {
      return internal::InvalidArgumentError(
          "invalid type for `" + key + "` field in `credentials_source.headers`",
          Builder("ParseHeaders", __LINE__, context));
    }
    out.emplace(key, value.get<std::string>());
  }
  return out;
}

StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSourceFile(
    nlohmann::json const& credentials_source, ErrorContext const& context) {
  auto file = internal::ValidateStringField(credentials_source, "file",
                                            "credentials_source", context);
  if (!file) return std::move(file).status();
  // Extended before the format is parsed, so that a bad `format` is already reported with the file
  // name.
  auto ctx = Extended(context, {{"credentials_source.type", "file"},
                                {"credentials_source.file.filename", *file}});
  auto format = ParseExternalAccountSourceFormat(credentials_source, ctx);
  if (!format) return std::move(format).status();
  ctx.push_back({"credentials_source.file.type", format->type});
  // The choice between text and JSON is made here, once, and each branch returns its own lambda.
  // Neither uses the HTTP client factory or the options; they take them to fit the common
  // signature. The file is not opened at this point, so a missing file shows up when the token is
  // requested, not when the source is made.
  if (format->type == "text") {
    return ExternalAccountTokenSource(
        [path = *file, ctx](HttpClientFactory const&,
                            Options const&) -> StatusOr<SubjectToken> {
          auto contents = ReadFile(path, ctx);
          if (!contents) return std::move(contents).status();
          // The content is the token as it stands. Nothing is trimmed, so a newline at the end of
          // the file becomes part of the token.
          return SubjectToken{*std::move(contents)};
        });
  }
  ctx.push_back({"credentials_source.file.source_token_field_name",
                 format->subject_token_field_name});
  return ExternalAccountTokenSource(
      [path = *file, field = format->subject_token_field_name, ctx](
          HttpClientFactory const&, Options const&) -> StatusOr<SubjectToken> {
        auto contents = ReadFile(path, ctx);
        if (!contents) return std::move(contents).status();
        return TokenFromJson(*contents, field,
                             " in JSON object loaded from `" + path + "`",
                             "JsonFileReader", ctx);
      });
}

Status DecorateHttpError(Status const& status, ErrorContext const& context) {
  auto info = Builder("DecorateHttpError", __LINE__, context)
                  .WithReason("HTTP REQUEST")
                  .Build(status.code());
  // Starts from the entries built here and adds those of the original status. `insert` leaves an
  // existing key alone, so if both sides have the same key, the value from the context is kept.
  auto metadata = info.metadata();
  for (auto const& kv : status.error_info().metadata()) metadata.insert(kv);
  return Status(status.code(), status.message(),
                ErrorInfo(info.reason(), info.domain(), std::move(metadata)));
}

StatusOr<std::string> FetchUrlContents(
    HttpClientFactory const& client_factory, Options const& options,
    std::string const& url, std::map<std::string, std::string> const& headers,
    ErrorContext const& context) {
  // An empty factory is not called. It ends in the same internal error as a factory that returns
  // null.
  auto client = client_factory ? client_factory(options) : nullptr;
  if (!client) {
    return internal::InternalError("the HTTP client factory made no client",
                                   KV_ERROR_INFO());
  }
  rest_internal::RestRequest request(url);
  for (auto const& [name, value] : headers) request.AddHeader(name, value);
  rest_internal::RestContext rest_context;
  auto response = client->Get(rest_context, request);
  if (!response) return DecorateHttpError(response.status(), context);
  // A response with an HTTP error status still counts as a successful transfer, so it needs its
  // own test. Without it the text of an error page would be returned as the token.
  if (rest_internal::IsHttpError(**response)) {
    return DecorateHttpError(rest_internal::AsHttpErrorStatus(*std::move(response)),
                             context);
  }
  // A failure while reading the payload is returned as it is; the context is added only to
  // transport and HTTP errors.
  return rest_internal::ReadAllCapped(std::move(**response).ExtractPayload(),
                                      rest_internal::kMaxTokenResponseBytes);
}

StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSourceUrl(
    nlohmann::json const& credentials_source, ErrorContext const& context) {
  auto url = internal::ValidateStringField(credentials_source, "url",
                                           "credentials_source", context);
  if (!url) return std::move(url).status();
  auto ctx = Extended(context, {{"credentials_source.type", "url"},
                                {"credentials_source.url.url", *url}});
  auto format = ParseExternalAccountSourceFormat(credentials_source, ctx);
  if (!format) return std::move(format).status();
  // Headers are parsed here and not in the lambda, so a malformed `headers` member makes the maker
  // fail instead of the first token request.
  auto headers = ParseHeaders(credentials_source, ctx);
  if (!headers) return std::move(headers).status();
  // Checked when the token is asked for: the configuration stays a URL
  // source, and nothing is sent to an unacceptable address.
  auto valid = ValidateSubjectTokenUri(*url, "credential_source.url");
  ctx.push_back({"credentials_source.url.type", format->type});
  if (format->type == "json") {
    ctx.push_back({"credentials_source.url.subject_token_field_name",
                   format->subject_token_field_name});
  }
  return ExternalAccountTokenSource(
      [url = *url, headers = *std::move(headers), format = *format, ctx,
       valid](HttpClientFactory const& factory,
              Options const& options) -> StatusOr<SubjectToken> {
        // Must stay ahead of the fetch, because FetchUrlContents does not check the URL itself.
        // The stored status is copied out, so repeated calls give the same error.
        if (!valid.ok()) return valid;
        auto body = FetchUrlContents(factory, options, url, headers, ctx);
        if (!body) return std::move(body).status();
        if (format.type == "text") return SubjectToken{*std::move(body)};
        return TokenFromJson(*body, format.subject_token_field_name,
                             " in JSON object retrieved from `" + url + "`",
                             "FetchTokenJson", ctx);
      });
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
