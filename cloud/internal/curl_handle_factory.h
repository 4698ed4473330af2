// Where the transfers of the REST transport get their libcurl handles, and
// the one place that applies the TLS trust settings (CA file, CA directory,
// in-memory CA list or a caller's TLS-context callback) to each easy handle.
//
// `DefaultCurlHandleFactory` makes a fresh handle for every request and
// destroys every handle given back; `PooledCurlHandleFactory` keeps idle
// handles and hands out the most recently returned one again. Factories are
// shared between a client and its transfers in flight.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_HANDLE_FACTORY_H
#define KORVEL_CLOUD_INTERNAL_CURL_HANDLE_FACTORY_H

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/internal/curl_handle_pool.h"
#include "cloud/internal/curl_wrappers.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// The receive buffer of new easy handles.
inline constexpr long kCurlBufferSize = 128 * 1024;

using SslCtxCallback = std::function<CURLcode(CURL*, void*, void*)>;

class CurlHandleFactory {
 public:
  virtual ~CurlHandleFactory() = default;
  // A configured easy handle, or the status that keeps this factory from
  // making one (then nothing may be sent).
  virtual StatusOr<CurlPtr> CreateHandle() = 0;
  // Takes an easy handle back; a null one is ignored.
  virtual void CleanupHandle(CurlPtr handle, HandleDisposition d) = 0;
  virtual CurlMulti CreateMultiHandle() = 0;
  virtual void CleanupMultiHandle(CurlMulti multi, HandleDisposition d) = 0;
  // The local address of the last easy handle given back ("" until then).
  virtual std::string LastClientIpAddress() const = 0;
  virtual std::optional<std::string> cainfo() const = 0;
  virtual std::optional<std::string> capath() const = 0;
  virtual std::vector<std::string> const& ca_certs() const = 0;
  virtual SslCtxCallback ssl_ctx_callback() const = 0;
  virtual CURLcode SetCurlStringOption(CURL* handle, CURLoption option,
                                       char const* value);
};

// The TLS trust settings read from options, shared by both factories.
class CurlTrustSettings {
 public:
  CurlTrustSettings() = default;
  explicit CurlTrustSettings(Options const& options);

  // Applies the settings and the allowed protocols to `handle`.
  Status Apply(CurlHandleFactory& factory, CURL* handle) const;
  // OK, or the status that fails every transfer (an empty in-memory list).
  Status const& status() const { return status_; }
  bool sigpipe_guard() const { return sigpipe_guard_; }
  // What decides whom the handles trust, as one text: handles with equal
  // keys may share TLS sessions. Empty for a TLS-context callback, which
  // no text describes (such handles share nothing).
  std::string const& key() const { return key_; }

  std::optional<std::string> cainfo;
  std::optional<std::string> capath;
  std::vector<std::string> ca_certs;
  SslCtxCallback ssl_ctx_callback;

 private:
  void Read(Options const& options);

  Status status_;
  bool sigpipe_guard_ = true;
  std::string key_;
  // The process's share for `key_` (none without a key).
  CURLSH* share_ = nullptr;
};

// Adds every certificate of the factory's in-memory PEM texts to the
// handshake's trust store; `ssl_ctx` is OpenSSL's SSL_CTX.
Status SetCurlCAInMemory(CurlHandleFactory const& factory, void* ssl_ctx);

// A new easy handle with the 128 KiB receive buffer.
CurlPtr MakeCurlPtr();

class DefaultCurlHandleFactory : public CurlHandleFactory {
 public:
  DefaultCurlHandleFactory() = default;
  explicit DefaultCurlHandleFactory(Options const& options);

  StatusOr<CurlPtr> CreateHandle() override;
  void CleanupHandle(CurlPtr handle, HandleDisposition d) override;
  CurlMulti CreateMultiHandle() override;
  void CleanupMultiHandle(CurlMulti multi, HandleDisposition d) override;
  std::string LastClientIpAddress() const override;
  std::optional<std::string> cainfo() const override {
    return settings_.cainfo;
  }
  std::optional<std::string> capath() const override {
    return settings_.capath;
  }
  std::vector<std::string> const& ca_certs() const override {
    return settings_.ca_certs;
  }
  SslCtxCallback ssl_ctx_callback() const override {
    return settings_.ssl_ctx_callback;
  }

 private:
  mutable std::mutex mu_;
  std::string last_client_ip_address_;
  CurlTrustSettings settings_;
};

class PooledCurlHandleFactory : public CurlHandleFactory {
 public:
  PooledCurlHandleFactory(std::size_t maximum_size, Options const& options);
  ~PooledCurlHandleFactory() override;

  StatusOr<CurlPtr> CreateHandle() override;
  void CleanupHandle(CurlPtr handle, HandleDisposition d) override;
  CurlMulti CreateMultiHandle() override;
  void CleanupMultiHandle(CurlMulti multi, HandleDisposition d) override;
  std::string LastClientIpAddress() const override;
  std::optional<std::string> cainfo() const override {
    return settings_.cainfo;
  }
  std::optional<std::string> capath() const override {
    return settings_.capath;
  }
  std::vector<std::string> const& ca_certs() const override {
    return settings_.ca_certs;
  }
  SslCtxCallback ssl_ctx_callback() const override {
    return settings_.ssl_ctx_callback;
  }

  // Whether an idle handle holds a connection that answered a transfer to
  // `origin` ("https://host:port") within `age`: then a request there
  // needs no new connection (unless the peer has closed it since).
  bool HoldsLiveConnection(std::string const& origin,
                           std::chrono::steady_clock::duration age) const;

  // For tests.
  std::size_t CurrentHandleCount() const { return handles_.idle(); }
  std::size_t ActiveHandleCount() const { return handles_.active(); }
  std::size_t CurrentMultiHandleCount() const { return multi_handles_.idle(); }

 private:
  CurlTrustSettings settings_;
  HandlePool<CURL> handles_;
  HandlePool<CURLM> multi_handles_;
  mutable std::mutex last_ip_mu_;
  std::string last_client_ip_address_;
  // When a handle given back last ended a transfer answered by an origin.
  std::map<std::string, std::chrono::steady_clock::time_point> answered_;
};

// The process's pool of at most `maximum_size` idle handles for the trust
// settings of `options`: every client of the process with the same
// settings and size gets the same pool, so a new connection to the service
// reuses the connections (and TLS sessions) of the ones before it. Never
// destroyed: the threads of any connection may hold its handles until the
// process ends, and a pool destroyed under a transfer crashes it.
// Clients of another `purpose` (the token exchanges, whose connections
// libcurl would not reuse for the service's calls) get a pool of their own.
std::shared_ptr<PooledCurlHandleFactory> GetProcessCurlHandlePool(
    std::size_t maximum_size, Options const& options,
    std::string const& purpose = {});

// The process-wide factory without settings, unless `options` name a CA
// file or an in-memory CA list: then the process's pool of such clients
// for those settings (`GetProcessCurlHandlePool`), so the connections made
// with them are kept.
std::shared_ptr<CurlHandleFactory> GetDefaultCurlHandleFactory(
    Options const& options);
std::shared_ptr<CurlHandleFactory> GetDefaultCurlHandleFactory();

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_HANDLE_FACTORY_H
