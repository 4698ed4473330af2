// Key material for the credential tests, made with the OpenSSL C API once per
// test process: RSA and elliptic-curve keys in their PEM forms, PKCS#12 files,
// and independent signature checks (never through the library's own code).
// `TestPki::KeyForms()` gathers them with the PKCS#12 files on disk.
#ifndef KORVEL_TESTING_PKI_TEST_KEY_FORMS_H
#define KORVEL_TESTING_PKI_TEST_KEY_FORMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace testing_util {

struct TestKey {
  std::string private_pem;  // PKCS#8 ("PRIVATE KEY")
  std::string public_pem;   // SubjectPublicKeyInfo ("PUBLIC KEY")
};

// An RSA-2048 key, the same one for the whole process.
TestKey const& TestRsaKey();
// The same RSA key as PKCS#1 PEM ("RSA PRIVATE KEY").
std::string const& TestRsaKeyPkcs1Pem();
// A P-256 key, the same one for the whole process.
TestKey const& TestEcP256Key();
// The same P-256 key as SEC1 PEM ("EC PRIVATE KEY").
std::string const& TestEcP256KeySec1Pem();
// A P-384 key as PKCS#8 and as SEC1 PEM.
std::string const& TestEcP384KeyPkcs8Pem();
std::string const& TestEcP384KeySec1Pem();
// A PEM block whose body is not valid base64 DER.
std::string CorruptPem();

// Checks `signature` of `data` with `public_pem` and SHA-256: RSASSA-PKCS1
// v1.5 for an RSA key, ECDSA in the 64-byte JWS form (r || s) for an EC key.
bool VerifySha256Signature(std::string const& public_pem,
                           absl::string_view data,
                           std::vector<std::uint8_t> const& signature);
bool VerifySha256Signature(std::string const& public_pem,
                           absl::string_view data,
                           absl::string_view signature);

enum class P12Encryption {
  kLegacy,  // RC2-40 for the certificate, 3DES for the key, SHA-1 MAC
  kModern,  // AES-256-CBC with PBKDF2, SHA-256 MAC
};

struct P12FileSpec {
  std::string common_name = "123456789012345678901";
  std::string password = "plainwords";
  P12Encryption encryption = P12Encryption::kModern;
  bool with_key = true;
};

// The DER bytes of a PKCS#12 file holding a self-signed certificate for
// TestRsaKey() (and the key unless `with_key` is false).
std::string MakeP12File(P12FileSpec const& recipe);

// A private temporary directory, removed with its contents at destruction.
class TempKeyDir {
 public:
  TempKeyDir();
  ~TempKeyDir();
  TempKeyDir(TempKeyDir const&) = delete;
  TempKeyDir& operator=(TempKeyDir const&) = delete;

  std::string const& path() const { return path_; }
  // Writes `contents` to `name` in the directory and returns its path.
  std::string Write(std::string const& name, absl::string_view contents) const;

 private:
  std::string path_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_PKI_TEST_KEY_FORMS_H
