// A throw-away public-key infrastructure for TLS tests, made with the
// OpenSSL C API (no command-line tool needed): a CA, a server certificate
// for 127.0.0.1, localhost and chosen host names, and a client certificate,
// all signed by the CA, with their PEM texts in memory and in files under a
// private temporary directory (mode 0700, removed with the object).
//
// `TestPki::Default()` is made once per test process and shared; tests that
// need a CA the client does not trust make a second one with `Create`.
#ifndef KORVEL_TESTING_PKI_TEST_PKI_H
#define KORVEL_TESTING_PKI_TEST_PKI_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace korvel {
namespace cloud {
namespace testing_util {

struct EvpPkeyDeleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Deleter {
  void operator()(X509* p) const { X509_free(p); }
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// One key pair with its certificate, in PEM and at `*_path` on disk.
struct TestIdentity {
  EvpPkeyPtr key;
  X509Ptr certificate;
  std::string key_pem;          // PKCS#8 "PRIVATE KEY"
  std::string certificate_pem;  // "CERTIFICATE"
  std::string key_path;
  std::string certificate_path;
};

// The key forms of the credential tests and PKCS#12 key files (password
// "plainwords", a 21-digit service-account id as CN unless said otherwise),
// all of the same RSA-2048 key.
struct TestKeyForms {
  std::string rsa_pkcs8_pem;
  std::string rsa_pkcs1_pem;
  std::string rsa_public_pem;
  std::string ec_p256_pkcs8_pem;
  std::string ec_p256_sec1_pem;
  std::string ec_p256_public_pem;
  std::string corrupt_pem;
  std::string service_account_id;
  std::string p12_legacy_path;          // RC2-40 and 3DES, SHA-1 MAC
  std::string p12_modern_path;          // AES-256 with PBKDF2, SHA-256 MAC
  std::string p12_wrong_password_path;  // another password
  std::string p12_letter_cn_path;       // a letter in the CN
  std::string p12_certificate_only_path;
};

class TestPki {
 public:
  struct Config {
    // Extra DNS names of the server certificate, beyond "localhost".
    std::vector<std::string> server_names;
    // Common name of the CA, so that two CAs can be told apart.
    std::string ca_name = "Tarnwell Test CA";
  };

  // The process-wide instance with the default configuration.
  static TestPki const& Default();
  // A new, independent PKI. Throws std::runtime_error on an OpenSSL failure.
  static std::unique_ptr<TestPki> Create(Config config);
  // The same around an earlier CA (its key and certificate PEM texts, as
  // `ca()` gives them); the other certificates are issued anew.
  static std::unique_ptr<TestPki> CreateWithCa(Config config,
                                               std::string const& ca_key_pem,
                                               std::string const& ca_certificate_pem);

  ~TestPki();
  TestPki(TestPki const&) = delete;
  TestPki& operator=(TestPki const&) = delete;

  // The private directory that holds every file of this PKI.
  std::string const& directory() const { return directory_; }

  TestIdentity const& ca() const { return ca_; }
  TestIdentity const& server() const { return server_; }
  TestIdentity const& client() const { return client_; }

  // Issues a further certificate signed by this CA. `dns_names` and `ips`
  // go into the subject alternative names; `client` selects the client
  // rather than the server extended key usage. Files are named after `stem`.
  TestIdentity Issue(std::string const& stem, std::string const& common_name,
                     std::vector<std::string> const& dns_names,
                     std::vector<std::string> const& ips, bool client) const;

  // The key forms and PKCS#12 files, made on first use (the files live in
  // this PKI's directory).
  TestKeyForms const& KeyForms() const;

  // Writes `contents` to `name` in the directory (mode 0600); its path.
  std::string WriteFile(std::string const& name,
                        std::string const& contents) const;

 private:
  TestPki() = default;
  std::string directory_;
  TestIdentity ca_;
  TestIdentity server_;
  TestIdentity client_;
  mutable std::once_flag key_forms_once_;
  mutable std::unique_ptr<TestKeyForms> key_forms_;
};

// Makes a new EC P-256 key pair. Throws std::runtime_error on failure.
EvpPkeyPtr MakeTestKey();
// The PEM forms of a key (PKCS#8) and of a certificate.
std::string PrivateKeyPem(EVP_PKEY* key);
std::string CertificatePem(X509* certificate);

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_PKI_TEST_PKI_H
