/*
 * Sends REST calls for one endpoint over libcurl. Each verb merges the options of its context with
 * those of the client, has CreateCurlImpl prepare a transfer with its headers and URL, runs it,
 * and hands the status and the transfer to Finish, which returns the error or a response that owns
 * the transfer. Calls with a body also pass through MakeRequestWithPayload, which settles the
 * content type, encoding and length before sending. The client's fields are set during
 * construction and not written afterwards, so calls share only the handle factory and the
 * credentials. The functions at the end choose the handle factory and add the tracing wrapper.
 */
#include "cloud/internal/curl_rest_client.h"

#include <curl/curl.h>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_join.h"
#include "absl/strings/strip.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_response.h"
#include "cloud/internal/curl_wrappers.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/tracing_rest_client.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// Endpoints under this domain get a host header.
constexpr char kServiceApiDomain[] = "korvel.cloud";
// The form Post puts this type on its context, and MakeRequestWithPayload uses it for a body that
// has no declared type.
constexpr char kFormContentType[] = "application/x-www-form-urlencoded";

// ParseUrl stores scheme and host in lower case, so plain == compares them correctly. The port is
// text and is filled in even when the URL names none.
struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
};

// Scheme, host and port (the scheme's default when none is given) of `url`
// through libcurl's URL parser; nullopt when it does not parse.
std::optional<UrlParts> ParseUrl(std::string const& url) {
  // The handle is owned here. There is no return between this check and the cleanup at the end, so
  // neither a failed parse nor a missing part leaks it.
  CURLU* u = curl_url();
  if (u == nullptr) return std::nullopt;
  std::optional<UrlParts> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    // These start as null because the chain below stops at its first failure, and the curl_free
    // calls run in every case; freeing null does nothing.
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) ==
            CURLUE_OK) {
      out = UrlParts{absl::AsciiStrToLower(scheme), absl::AsciiStrToLower(host),
                     port};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

// The host of an authority ("host" or "host:port").
std::string AuthorityHost(std::string const& authority) {
  // An empty authority stays empty, which SendsCredentialsTo reads as having no authority to
  // match.
  if (authority.empty()) return {};
  // The scheme is there only so that the parser accepts the text: "Auth.test:8080" gives
  // "auth.test". Text that still does not parse is compared whole, in lower case.
  if (auto parts = ParseUrl("https://" + authority)) return parts->host;
  return absl::AsciiStrToLower(authority);
}

// Used for the warning in CreateCurlImpl: it leaves out user info, path and query, so these do not
// reach the log.
std::string Origin(UrlParts const& p) {
  return p.scheme + "://" + p.host + ":" + p.port;
}

}  // namespace

// Delegates with null credentials and then fills them in. The body has to read options_, since the
// parameter has already been moved from. An option that is set but holds a null pointer counts as
// no credentials.
CurlRestClient::CurlRestClient(std::string endpoint,
                               std::shared_ptr<CurlHandleFactory> factory,
                               Options options)
    : CurlRestClient(std::move(endpoint), std::move(factory),
                     std::move(options), nullptr) {
  // The configuration is mapped once: this client keeps its own chain and
  // token cache for its whole life.
  if (options_.has<UnifiedCredentialsOption>() &&
      options_.get<UnifiedCredentialsOption>()) {
    credentials_ = MapCredentials(*options_.get<UnifiedCredentialsOption>());
  }
}

// Null credentials are valid here: CreateCurlImpl then adds no authorization headers and logs no
// warning.
CurlRestClient::CurlRestClient(
    std::string endpoint, std::shared_ptr<CurlHandleFactory> factory,
    Options options, std::shared_ptr<oauth2_internal::Credentials> credentials)
    : endpoint_(std::move(endpoint)),
      handle_factory_(std::move(factory)),
      credentials_(std::move(credentials)),
      options_(std::move(options)) {
  // Takes the member rather than the moved-from parameter, and runs before this client can start a
  // transfer.
  CurlInitializeOnce(options_);
  auto curves = DefaultSslEcCurves();
  // A failure here does not fail the client: tls_curves_ stays empty and is passed that way to
  // every transfer.
  if (curves) {
    tls_curves_ = *std::move(curves);
  } else {
    KV_LOG(INFO) << "Post-quantum cryptography (PQC) algorithms not available: "
                 << curves.status().message();
  }
}

std::string CurlRestClient::HostHeader(Options const& options,
                                       std::string const& endpoint) {
  auto const& authority = options.get<AuthorityOption>();
  if (!authority.empty()) return authority;
  if (!absl::StrContains(endpoint, kServiceApiDomain)) return {};
  absl::string_view host = endpoint;
  if (!absl::ConsumePrefix(&host, "https://")) {
    absl::ConsumePrefix(&host, "http://");
  }
  // Without a slash find returns npos and substr keeps the whole rest. The view points into
  // endpoint, hence the copy.
  return std::string(host.substr(0, host.find('/')));
}

bool CurlRestClient::SendsCredentialsTo(std::string const& endpoint,
                                        std::string const& authority,
                                        std::string const& path) {
  if (!absl::StartsWithIgnoreCase(path, "http://") &&
      !absl::StartsWithIgnoreCase(path, "https://")) {
    return true;
  }
  auto target = ParseUrl(path);
  // When the target cannot be determined, the credentials are withheld.
  if (!target) return false;
  auto const authority_host = AuthorityHost(authority);
  if (!authority_host.empty() && target->host == authority_host) return true;
  // A bare host is read as the request builders read it: https.
  auto base = ParseUrl(absl::StartsWith(endpoint, "https://") ||
                               absl::StartsWith(endpoint, "http://")
                           ? endpoint
                           : "https://" + endpoint);
  // An endpoint that does not parse leaves base empty, and the answer is then no.
  return base && base->scheme == target->scheme && base->host == target->host &&
         base->port == target->port;
}

// Prepares a transfer without sending it. Failing to get a handle or a token ends the call here,
// before the server sees anything.
StatusOr<std::unique_ptr<CurlImpl>> CurlRestClient::CreateCurlImpl(
    RestContext const& context, RestRequest const& request,
    Options const& options) {
  auto handle = CurlHandle::MakeFromPool(*handle_factory_);
  if (!handle) return std::move(handle).status();
  auto impl = std::make_unique<CurlImpl>(*std::move(handle), handle_factory_,
                                         options, tls_curves_);
  // Credentials come before the caller's headers because the first authorization header is the one
  // kept; an "Authorization" in the context or request is then dropped as a duplicate.
  if (credentials_) {
    // The token is requested inside this branch, so a call to a foreign URL does not touch the
    // credentials at all.
    if (SendsCredentialsTo(endpoint_, options.get<AuthorityOption>(),
                           request.path())) {
      auto headers = oauth2_internal::AuthenticationHeaders(
          *credentials_, std::chrono::system_clock::now(), endpoint_);
      if (!headers) return std::move(headers).status();
      for (auto& h : *headers) impl->SetHeader(std::move(h));
    } else {
      // A URL that does not parse is logged as a fixed phrase, not as its raw text.
      auto target = ParseUrl(request.path());
      KV_LOG(WARNING) << "Not sending credentials to "
                      << (target ? Origin(*target) : std::string("a malformed URL"))
                      << ", which is not the endpoint of this client";
    }
  }
  auto host = HostHeader(options, endpoint_);
  if (!host.empty()) impl->SetHeader(HttpHeader("Host", std::move(host)));
  impl->SetHeaders(context.headers());
  impl->SetHeaders(request.headers());
  RestRequest::Parameters extra;
  // An option that is present but empty asks the factory for the last known client address. If
  // that is empty too, the parameter is left out.
  if (options.has<UserIpOption>()) {
    auto ip = options.get<UserIpOption>();
    if (ip.empty()) ip = handle_factory_->LastClientIpAddress();
    if (!ip.empty()) extra.emplace_back("userIp", std::move(ip));
  }
  impl->SetUrl(endpoint_, request, extra);
  return impl;
}

// Takes over the transfer. On an error it is destroyed on return; otherwise the response keeps it,
// because the body is still to be read through it.
StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Finish(
    Status status, std::unique_ptr<CurlImpl> impl, Options options) {
  if (!status.ok()) return status;
  return std::unique_ptr<RestResponse>(
      std::make_unique<CurlRestResponse>(std::move(options), std::move(impl)));
}

Status CurlRestClient::MakeRequestWithPayload(HttpMethod method,
                                              RestContext& context,
                                              RestRequest const& request,
                                              CurlImpl& impl,
                                              RestPayload const& payload) {
  // The request's own type takes precedence over the context's. A header with an empty name means
  // that none was found.
  auto content_type = request.GetHeader("Content-Type");
  if (content_type.name().empty()) content_type = context.GetHeader("Content-Type");
  if (content_type.name().empty()) {
    // An undeclared body is escaped as one string: the spans "x/y" and "=z" go out as "x%2Fy%3Dz",
    // with length 9 rather than 5.
    impl.SetHeader(HttpHeader("content-type", kFormContentType));
    std::string joined;
    for (auto const& span : payload) joined.append(span.data(), span.size());
    // The escaped text is a temporary, so the transfer takes ownership and body refers to the
    // stored copy. The length must be taken after escaping.
    auto body = impl.OwnPayload(impl.MakeEscapedString(joined));
    impl.SetHeader(HttpHeader("Content-Length", std::to_string(body.size())));
    return impl.MakeRequest(method, context, {body});
  }
  // With a declared type the spans are sent unchanged and unjoined; an empty payload gives length
  // 0.
  std::size_t total = 0;
  for (auto const& span : payload) total += span.size();
  impl.SetHeader(HttpHeader("Content-Length", std::to_string(total)));
  return impl.MakeRequest(method, context, payload);
}

StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Delete(
    RestContext& context, RestRequest const& request) {
  auto options = internal::MergeOptions(context.options(), options_);
  auto impl = CreateCurlImpl(context, request, options);
  if (!impl) return std::move(impl).status();
  auto status = (*impl)->MakeRequest(HttpMethod::kDelete, context);
  return Finish(std::move(status), *std::move(impl), std::move(options));
}

StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Get(
    RestContext& context, RestRequest const& request) {
  auto options = internal::MergeOptions(context.options(), options_);
  auto impl = CreateCurlImpl(context, request, options);
  if (!impl) return std::move(impl).status();
  auto status = (*impl)->MakeRequest(HttpMethod::kGet, context);
  return Finish(std::move(status), *std::move(impl), std::move(options));
}

// Shared by Patch, Put and the payload form of Post, which differ just in the method. The form
// Post cannot use it, because it needs the transfer to escape its values before a payload exists.
StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::PayloadVerb(
    HttpMethod method, RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  auto options = internal::MergeOptions(context.options(), options_);
  auto impl = CreateCurlImpl(context, request, options);
  if (!impl) return std::move(impl).status();
  auto status = MakeRequestWithPayload(method, context, request, **impl, payload);
  return Finish(std::move(status), *std::move(impl), std::move(options));
}

StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Patch(
    RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  return PayloadVerb(HttpMethod::kPatch, context, request, payload);
}

StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Post(
    RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  return PayloadVerb(HttpMethod::kPost, context, request, payload);
}

StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Put(
    RestContext& context, RestRequest const& request,
    RestPayload const& payload) {
  return PayloadVerb(HttpMethod::kPut, context, request, payload);
}

StatusOr<std::unique_ptr<RestResponse>> CurlRestClient::Post(
    RestContext& context, RestRequest const& request,
    FormData const& form_data) {
  // Must precede both the transfer and MakeRequestWithPayload. Finding this type on the context or
  // request makes the latter send the body as it is; without it the escaped pairs would be escaped
  // again, "%2F" becoming "%252F". The header stays on the caller's context afterwards.
  context.AddHeader("content-type", kFormContentType);
  auto options = internal::MergeOptions(context.options(), options_);
  auto impl = CreateCurlImpl(context, request, options);
  if (!impl) return std::move(impl).status();
  std::vector<std::string> pairs;
  pairs.reserve(form_data.size());
  for (auto const& kv : form_data) {
    // The value is escaped and the key is written as given: {"a/b", "c/d=e"} becomes
    // "a/b=c%2Fd%3De".
    pairs.push_back(kv.first + "=" + (*impl)->MakeEscapedString(kv.second));
  }
  auto body = (*impl)->OwnPayload(absl::StrJoin(pairs, "&"));
  auto status = MakeRequestWithPayload(HttpMethod::kPost, context, request,
                                       **impl, {body});
  return Finish(std::move(status), *std::move(impl), std::move(options));
}

std::unique_ptr<RestClient> MakeCurlClient(
    std::string endpoint, std::shared_ptr<CurlHandleFactory> factory,
    Options options) {
  // Read before the options are moved into the client below.
  bool const traced = internal::TracingEnabled(options);
  std::unique_ptr<RestClient> client = std::make_unique<CurlRestClient>(
      std::move(endpoint), std::move(factory), std::move(options));
  if (!traced) return client;
  return MakeTracingRestClient(std::move(client));
}

std::unique_ptr<RestClient> MakeDefaultRestClient(std::string endpoint,
                                                  Options options) {
  auto factory = GetDefaultCurlHandleFactory(options);
  return MakeCurlClient(std::move(endpoint), std::move(factory),
                        std::move(options));
}

std::unique_ptr<RestClient> MakePooledRestClient(std::string endpoint,
                                                 Options options) {
  // A null pointer, from an option that is unset or set to null, falls through to the pool size.
  if (auto shared = options.get<CurlHandleFactoryOption>()) {
    return MakeCurlClient(std::move(endpoint), std::move(shared),
                          std::move(options));
  }
  // Asking has() first keeps an explicit 0 apart from an absent option: 0 selects the default
  // factory, absence a pool of 10.
  auto const size = options.has<ConnectionPoolSizeOption>()
                        ? options.get<ConnectionPoolSizeOption>()
                        : kDefaultPooledCurlHandleFactorySize;
  std::shared_ptr<CurlHandleFactory> factory =
      size == 0 ? GetDefaultCurlHandleFactory(options)
                : std::make_shared<PooledCurlHandleFactory>(size, options);
  return MakeCurlClient(std::move(endpoint), std::move(factory),
                        std::move(options));
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
