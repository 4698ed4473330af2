// Ownership of OpenSSL objects, buffers that are wiped when released, and the
// text of OpenSSL's errors.
//
// Only the files of this directory include OpenSSL's headers; the rest of the
// library reaches the crypto library through the functions declared here and
// in the other headers of this directory.
#ifndef KORVEL_CLOUD_INTERNAL_CRYPTO_OPENSSL_UTIL_H
#define KORVEL_CLOUD_INTERNAL_CRYPTO_OPENSSL_UTIL_H

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/crypto/secure_wipe.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
  void operator()(T* p) const { Free(p); }
};

inline void FreeBio(BIO* p) { BIO_free(p); }
inline void FreeX509Stack(STACK_OF(X509) * p) { sk_X509_pop_free(p, X509_free); }

using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, FreeBio>>;
using EvpPkeyPtr =
    std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using EvpMdCtxPtr =
    std::unique_ptr<EVP_MD_CTX, OpenSslDeleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Pkcs8Ptr = std::unique_ptr<
    PKCS8_PRIV_KEY_INFO,
    OpenSslDeleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OpenSslDeleter<PKCS12, PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using X509StackPtr =
    std::unique_ptr<STACK_OF(X509), OpenSslDeleter<STACK_OF(X509), FreeX509Stack>>;
using EcdsaSigPtr =
    std::unique_ptr<ECDSA_SIG, OpenSslDeleter<ECDSA_SIG, ECDSA_SIG_free>>;

// A byte buffer for key material: its contents are overwritten before the
// memory is released. It never grows after it is filled, so no copy is left
// behind by a reallocation.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::size_t size) : bytes_(size) {}
  SecretBuffer(unsigned char const* data, std::size_t size)
      : bytes_(data, data + size) {}
  ~SecretBuffer() { Wipe(); }
  SecretBuffer(SecretBuffer&&) = default;
  SecretBuffer& operator=(SecretBuffer&& rhs) noexcept {
    Wipe();
    bytes_ = std::move(rhs.bytes_);
    return *this;
  }
  SecretBuffer(SecretBuffer const&) = delete;
  SecretBuffer& operator=(SecretBuffer const&) = delete;

  unsigned char* data() { return bytes_.data(); }
  unsigned char const* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

 private:
  void Wipe();
  std::vector<unsigned char> bytes_;
};

// The text of the first error in the calling thread's OpenSSL error queue,
// followed by " (error code N)" with N its packed code in decimal. The whole
// queue is emptied: libcurl and the host process share it.
std::string FormatCryptoError();

// The text of one packed OpenSSL error code, followed by " (error code N)".
std::string FormatCryptoErrorCode(unsigned long code);

// Removes every error from the calling thread's OpenSSL error queue and
// returns their codes, oldest first.
std::vector<unsigned long> DrainCryptoErrors();

// Empties the calling thread's OpenSSL error queue.
void ClearCryptoErrors();

// The dotted text of an ASN.1 object identifier ("1.2.840.113549.1.1.1").
std::string ObjectIdText(ASN1_OBJECT const* object);

// Loads OpenSSL's legacy provider next to the default one, once per process,
// for key files protected with old ciphers (RC2, 3DES). Returns whether the
// provider is available.
bool LoadLegacyCryptoProvider();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CRYPTO_OPENSSL_UTIL_H
