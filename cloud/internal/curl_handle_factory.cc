/*
 * Makes, configures, takes back and destroys libcurl easy and multi handles, either fresh for each
 * request or through pools of idle ones. Trust settings are read from the options once per factory
 * and applied to each easy handle before it is handed out; if that fails, the caller gets a status
 * instead of a handle. With an in-memory CA list or a TLS-context callback, libcurl calls back
 * into the factory while connecting, so the factory must outlive the use of its handles.
 * Process-wide pools are found by a text key under a lock.
 */
#include "cloud/internal/curl_handle_factory.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "cloud/credentials.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/curl_share.h"
#include "cloud/internal/curl_sigpipe_guard.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/internal/make_status.h"
#include "cloud/log.h"
#include "cloud/rest_options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// Only these schemes, on the first request and on redirects alike.
constexpr char kAllowedProtocols[] = "http,https";

// Bridges libcurl's C callback to the std::function of the factory, which arrives as `userdata`.
// The caller's function gets only the TLS context; its other two arguments are null. A missing
// function or an exception aborts, so the handshake does not go on without the caller's settings.
extern "C" CURLcode SslCtxCallbackTrampoline(CURL*, void* ssl_ctx,
                                             void* userdata) noexcept {
  auto const* factory = static_cast<CurlHandleFactory const*>(userdata);
  try {
    auto callback = factory->ssl_ctx_callback();
    if (!callback) return CURLE_ABORTED_BY_CALLBACK;
    return callback(nullptr, ssl_ctx, nullptr);
  } catch (...) {
    return CURLE_ABORTED_BY_CALLBACK;
  }
}

extern "C" CURLcode SslCtxCAInMemory(CURL*, void* ssl_ctx,
                                     void* userdata) noexcept {
  auto const* factory = static_cast<CurlHandleFactory const*>(userdata);
  try {
    auto status = SetCurlCAInMemory(*factory, ssl_ctx);
    if (status.ok()) return CURLE_OK;
    // Logged here because the CURLcode handed to libcurl cannot carry the status text.
    KV_LOG(ERROR) << status << "\n";
  } catch (...) {
  }
  return CURLE_ABORTED_BY_CALLBACK;
}

// Closing a connection can write to a peer that is gone, so one guard covers the whole loop.
// curl_easy_cleanup ignores null, which DefaultCurlHandleFactory::CreateHandle relies on when
// libcurl could not make a handle.
void DestroyHandles(std::vector<CURL*> const& handles, bool guard) {
  if (handles.empty()) return;
  CurlSigpipeGuard g(guard);
  for (auto* h : handles) curl_easy_cleanup(h);
}

void DestroyMultiHandles(std::vector<CURLM*> const& handles, bool guard) {
  if (handles.empty()) return;
  CurlSigpipeGuard g(guard);
  for (auto* m : handles) curl_multi_cleanup(m);
}

std::optional<std::string> LocalIp(CURL* handle) {
  char* ip = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_LOCAL_IP, &ip) == CURLE_OK &&
      ip != nullptr) {
    return std::string(ip);
  }
  return std::nullopt;
}

}  // namespace

// Virtual, so that a derived factory can see or replace the string options that Apply sets.
CURLcode CurlHandleFactory::SetCurlStringOption(CURL* handle,
                                                CURLoption option,
                                                char const* value) {
  return curl_easy_setopt(handle, option, value);
}

CurlTrustSettings::CurlTrustSettings(Options const& options) {
  Read(options);
  // A callback leaves key_ empty and share_ null. Otherwise, a CA file /a.pem alone gives
  // "file:/a.pem\npath:\ncerts:0", and in-memory PEM texts follow their count, one after another.
  if (!ssl_ctx_callback) {
    key_ = "file:" + cainfo.value_or("") + "\npath:" + capath.value_or("") +
           "\ncerts:" + std::to_string(ca_certs.size());
    for (auto const& pem : ca_certs) key_ += "\n" + pem;
    share_ = CurlShare::ForTrust(key_).get();
  }
}

// The first kind of trust setting found wins: the callback, then the in-memory list, and only then
// the CA file and directory, which may be combined. Settings passed over stay unset. The guard
// option is read first so that it holds whichever branch returns.
void CurlTrustSettings::Read(Options const& options) {
  if (options.has<EnableCurlSigpipeHandlerOption>()) {
    sigpipe_guard_ = options.get<EnableCurlSigpipeHandlerOption>();
  }
  if (options.has<experimental::SslCtxCallbackOption>()) {
    ssl_ctx_callback = options.get<experimental::SslCtxCallbackOption>();
    return;
  }
  if (options.has<experimental::CAInMemoryOption>()) {
    ca_certs = options.get<experimental::CAInMemoryOption>();
    if (ca_certs.empty()) {
      // A constructor has no status to return, so the failure is stored; CreateHandle and Apply
      // check it before a handle is handed out.
      status_ = internal::InvalidArgumentError("No CA certificates specified",
                                               KV_ERROR_INFO());
    }
    return;
  }
  if (options.has<CARootsFilePathOption>()) {
    cainfo = options.get<CARootsFilePathOption>();
  }
  if (options.has<CAPathOption>()) capath = options.get<CAPathOption>();
}

// Runs on new handles and again on pooled ones after their reset, so whatever a handle needs from
// the settings has to be set here. The order of checks lets a stored settings failure win over a
// null handle.
Status CurlTrustSettings::Apply(CurlHandleFactory& factory,
                                CURL* handle) const {
  if (!status_.ok()) return status_;
  if (handle == nullptr) {
    return internal::InternalError("cannot create a curl handle",
                                   KV_ERROR_INFO());
  }
  auto check = [](CURLcode code) {
    if (code == CURLE_OK) return Status();
    return internal::InternalError(
        curl_easy_strerror(code),
        internal::ErrorInfoBuilder(__FILE__, __LINE__, "SetCurlOptions"));
  };
  auto s = check(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR,
                                  kAllowedProtocols));
  if (s.ok()) {
    s = check(curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                               kAllowedProtocols));
  }
  if (!s.ok()) return s;
  if (share_ != nullptr) {
    s = check(curl_easy_setopt(handle, CURLOPT_SHARE, share_));
    if (!s.ok()) return s;
  }
  if (ssl_ctx_callback || !ca_certs.empty()) {
    // Null removes libcurl's built-in CA file and directory, so that trust comes only from what
    // the function registered below puts into the TLS context.
    factory.SetCurlStringOption(handle, CURLOPT_CAINFO, nullptr);
    factory.SetCurlStringOption(handle, CURLOPT_CAPATH, nullptr);
    // This is the factory's address, not a copy. libcurl uses it whenever the handle opens a TLS
    // connection, so the factory must stay alive and in place until then.
    s = check(curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &factory));
    if (!s.ok()) return s;
    return check(curl_easy_setopt(
        handle, CURLOPT_SSL_CTX_FUNCTION,
        ssl_ctx_callback ? &SslCtxCallbackTrampoline : &SslCtxCAInMemory));
  }
  // Each is set only when its option was given; otherwise libcurl's built-in default stays.
  if (cainfo) factory.SetCurlStringOption(handle, CURLOPT_CAINFO, cainfo->c_str());
  if (capath) factory.SetCurlStringOption(handle, CURLOPT_CAPATH, capath->c_str());
  return Status();
}

// One PEM text may hold several certificates, and reading it stops when no further one can be
// parsed. Texts that yield none are passed over, and only a total of zero fails: if one text adds
// two certificates and another is garbage, `added` is 2 and the result is OK.
Status SetCurlCAInMemory(CurlHandleFactory const& factory, void* ssl_ctx) {
  auto* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (store == nullptr) {
    return internal::InternalError("the TLS context has no certificate store",
                                   KV_ERROR_INFO());
  }
  std::size_t added = 0;
  for (auto const& pem : factory.ca_certs()) {
    // The BIO reads the string in place without copying it. ca_certs() returns a reference to the
    // factory's own list, so the text outlives the BIO.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) continue;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
      // A certificate already in the store is not an error.
      if (X509_STORE_add_cert(store, cert) == 1) ++added;
      // The store takes its own reference, so this one is released whether or not the certificate
      // was added.
      X509_free(cert);
    }
    BIO_free(bio);
  }
  // The read that ends each loop leaves an error in OpenSSL's per-thread queue, where a later TLS
  // call on this thread could take it for its own failure.
  ERR_clear_error();
  if (added == 0) {
    return internal::InvalidArgumentError(
        "No valid CA certificates found in the in-memory list",
        KV_ERROR_INFO());
  }
  return Status();
}

CurlPtr MakeCurlPtr() {
  // libcurl's implicit start-up inside curl_easy_init is not thread-safe.
  CurlInitializeOnce(Options{});
  CurlPtr handle(curl_easy_init());
  // A null handle is passed on as it is, and Apply turns it into an error.
  if (handle) curl_easy_setopt(handle.get(), CURLOPT_BUFFERSIZE, kCurlBufferSize);
  return handle;
}

DefaultCurlHandleFactory::DefaultCurlHandleFactory(Options const& options)
    : settings_(options) {}

StatusOr<CurlPtr> DefaultCurlHandleFactory::CreateHandle() {
  if (!settings_.status().ok()) return settings_.status();
  auto handle = MakeCurlPtr();
  auto status = settings_.Apply(*this, handle.get());
  if (!status.ok()) {
    // Released from the smart pointer so that it is freed under the configured guard.
    DestroyHandles({handle.release()}, settings_.sigpipe_guard());
    return status;
  }
  return handle;
}

void DefaultCurlHandleFactory::CleanupHandle(CurlPtr handle,
                                             HandleDisposition) {
  if (!handle) return;
  // The address has to be read, and copied out of libcurl's memory, before the handle is
  // destroyed.
  if (auto ip = LocalIp(handle.get())) {
    std::lock_guard<std::mutex> lk(mu_);
    last_client_ip_address_ = *std::move(ip);
  }
  DestroyHandles({handle.release()}, settings_.sigpipe_guard());
}

CurlMulti DefaultCurlHandleFactory::CreateMultiHandle() {
  CurlInitializeOnce(Options{});
  return CurlMulti(curl_multi_init());
}

void DefaultCurlHandleFactory::CleanupMultiHandle(CurlMulti multi,
                                                  HandleDisposition) {
  if (!multi) return;
  DestroyMultiHandles({multi.release()}, settings_.sigpipe_guard());
}

std::string DefaultCurlHandleFactory::LastClientIpAddress() const {
  std::lock_guard<std::mutex> lk(mu_);
  return last_client_ip_address_;
}

PooledCurlHandleFactory::PooledCurlHandleFactory(std::size_t maximum_size,
                                                 Options const& options)
    : settings_(options), handles_(maximum_size), multi_handles_(maximum_size) {}

// Idle handles are freed in the destructor body, while settings_ still exists to supply the guard
// flag.
PooledCurlHandleFactory::~PooledCurlHandleFactory() {
  DestroyMultiHandles(multi_handles_.Drain(), settings_.sigpipe_guard());
  DestroyHandles(handles_.Drain(), settings_.sigpipe_guard());
}

StatusOr<CurlPtr> PooledCurlHandleFactory::CreateHandle() {
  if (!settings_.status().ok()) return settings_.status();
  CurlPtr handle(handles_.Take());
  if (handle) {
    {
      CurlSigpipeGuard g(settings_.sigpipe_guard());
      // Clears the previous transfer's options but keeps open connections and cached TLS sessions,
      // which is the gain of pooling. The settings must therefore be applied again below.
      curl_easy_reset(handle.get());
    }
    // The reset returns the receive buffer to libcurl's default; every
    // handle of the pool keeps the same size.
    curl_easy_setopt(handle.get(), CURLOPT_BUFFERSIZE, kCurlBufferSize);
  } else {
    handle = MakeCurlPtr();
    // The pool is told here because nothing later reports the failure: Apply rejects the null
    // handle, and CleanupHandle returns at once for it.
    if (!handle) handles_.CreationFailed();
  }
  auto status = settings_.Apply(*this, handle.get());
  if (!status.ok()) {
    CleanupHandle(std::move(handle), HandleDisposition::kDiscard);
    return status;
  }
  return handle;
}

void PooledCurlHandleFactory::CleanupHandle(CurlPtr handle,
                                            HandleDisposition d) {
  if (!handle) return;
  long code = 0;
  char* url = nullptr;
  // Everything is read before Return, after which another thread may own the handle and the URL
  // string in it. A code above 0 means that a server answered; a discarded handle leaves the code
  // at 0 and so records no time.
  if (d == HandleDisposition::kKeep &&
      (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code) !=
           CURLE_OK ||
       curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &url) !=
           CURLE_OK)) {
    code = 0;
  }
  if (auto ip = LocalIp(handle.get())) {
    std::lock_guard<std::mutex> lk(last_ip_mu_);
    last_client_ip_address_ = *std::move(ip);
  }
  if (code > 0 && url != nullptr) {
    // The effective URL is the last one used, so after a redirect the time is recorded for the
    // origin that gave the final answer.
    auto origin = internal::EndpointOfUrl(url);
    std::lock_guard<std::mutex> lk(last_ip_mu_);
    answered_[std::move(origin)] = std::chrono::steady_clock::now();
  }
  // Return hands back the handles to be destroyed, and that happens without holding last_ip_mu_,
  // since closing connections may take time.
  DestroyHandles(handles_.Return(handle.release(), d),
                 settings_.sigpipe_guard());
}

CurlMulti PooledCurlHandleFactory::CreateMultiHandle() {
  CurlMulti multi(multi_handles_.Take());
  // An idle multi handle is reused as it is, without a reset or any settings.
  if (multi) return multi;
  CurlInitializeOnce(Options{});
  multi.reset(curl_multi_init());
  // There is no status to return here, so the caller has to check for an empty CurlMulti.
  if (!multi) multi_handles_.CreationFailed();
  return multi;
}

void PooledCurlHandleFactory::CleanupMultiHandle(CurlMulti multi,
                                                 HandleDisposition d) {
  if (!multi) return;
  DestroyMultiHandles(multi_handles_.Return(multi.release(), d),
                      settings_.sigpipe_guard());
}

std::string PooledCurlHandleFactory::LastClientIpAddress() const {
  std::lock_guard<std::mutex> lk(last_ip_mu_);
  return last_client_ip_address_;
}

// Combines the idle count with the times recorded by CleanupHandle. For an age of 30 seconds, an
// origin that answered 10 seconds ago gives true while a handle is idle, and one that answered 40
// seconds ago gives false. `origin` must be spelled as EndpointOfUrl spells it, or it is not
// found.
bool PooledCurlHandleFactory::HoldsLiveConnection(
    std::string const& origin, std::chrono::steady_clock::duration age) const {
  if (handles_.idle() == 0) return false;
  std::lock_guard<std::mutex> lk(last_ip_mu_);
  auto it = answered_.find(origin);
  return it != answered_.end() &&
         std::chrono::steady_clock::now() - it->second <= age;
}

std::shared_ptr<PooledCurlHandleFactory> GetProcessCurlHandlePool(
    std::size_t maximum_size, Options const& options,
    std::string const& purpose) {
  // Built only for its key and guard flag; a new pool reads the options again for itself.
  CurlTrustSettings const settings(options);
  // A TLS-context callback is code no key describes: a pool of its own.
  if (settings.key().empty()) {
    return std::make_shared<PooledCurlHandleFactory>(maximum_size, options);
  }
  // Size and guard flag belong to the key because both are fixed when a pool is built: asking for
  // 4 handles and then for 8 gives two pools.
  auto key = "purpose:" + purpose + "\n" + settings.key() +
             "\nsize:" + std::to_string(maximum_size) +
             "\nsigpipe:" + (settings.sigpipe_guard() ? "1" : "0");
  static std::mutex mu;
  // Leaked on purpose, pools and map alike: see the header.
  static auto* const pools =
      new std::map<std::string, std::shared_ptr<PooledCurlHandleFactory>>;
  std::lock_guard<std::mutex> lock(mu);
  // A new key first gets a null entry, which is filled under the same lock, so concurrent callers
  // end up with one pool. If building it throws, the null entry stays and the next call tries
  // again.
  auto& pool = (*pools)[std::move(key)];
  if (!pool) {
    pool = std::make_shared<PooledCurlHandleFactory>(maximum_size, options);
  }
  return pool;
}

std::shared_ptr<CurlHandleFactory> GetDefaultCurlHandleFactory() {
  // Built once, on first use, with default settings: no share and no CA options, so Apply sets
  // only the allowed protocols on its handles.
  static auto const kShared = std::make_shared<DefaultCurlHandleFactory>();
  return kShared;
}

std::shared_ptr<CurlHandleFactory> GetDefaultCurlHandleFactory(
    Options const& options) {
  // A present but empty in-memory list gets its own factory too, which then
  // fails every transfer instead of quietly trusting the system's roots.
  if (!options.get<CARootsFilePathOption>().empty() ||
      options.has<experimental::CAInMemoryOption>()) {
    return GetProcessCurlHandlePool(kDefaultPooledCurlHandleFactorySize,
                                    options, "default clients");
  }
  return GetDefaultCurlHandleFactory();
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
