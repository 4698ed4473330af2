#include "testing/pki/test_key_forms.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

void Check(bool ok, char const* what) {
  if (!ok) {
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("test key material: ") + what);
  }
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long const size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

PkeyPtr ReadPrivate(std::string const& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  Check(key != nullptr, "read private key");
  return key;
}

TestKey Describe(EVP_PKEY* key) {
  TestKey result;
  BioPtr priv(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_PKCS8PrivateKey(priv.get(), key, nullptr, nullptr, 0,
                                      nullptr, nullptr) == 1,
        "write PKCS#8");
  result.private_pem = BioText(priv.get());
  BioPtr pub(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_PUBKEY(pub.get(), key) == 1, "write public key");
  result.public_pem = BioText(pub.get());
  return result;
}

// The type-specific ("traditional") PEM form: PKCS#1 for RSA, SEC1 for EC.
std::string TraditionalPem(std::string const& pkcs8_pem) {
  auto key = ReadPrivate(pkcs8_pem);
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr,
                                             nullptr, 0, nullptr,
                                             nullptr) == 1,
        "write traditional PEM");
  return BioText(bio.get());
}

TestKey MakeEcKey(char const* curve) {
  PkeyPtr key(EVP_EC_gen(curve));
  Check(key != nullptr, "generate EC key");
  return Describe(key.get());
}

}  // namespace

TestKey const& TestRsaKey() {
  static TestKey const* const kKey = [] {
    PkeyPtr key(EVP_RSA_gen(2048));
    Check(key != nullptr, "generate RSA key");
    return new TestKey(Describe(key.get()));
  }();
  return *kKey;
}

std::string const& TestRsaKeyPkcs1Pem() {
  static auto const* const kPem =
      new std::string(TraditionalPem(TestRsaKey().private_pem));
  return *kPem;
}

TestKey const& TestEcP256Key() {
  static TestKey const* const kKey = new TestKey(MakeEcKey("P-256"));
  return *kKey;
}

std::string const& TestEcP256KeySec1Pem() {
  static auto const* const kPem =
      new std::string(TraditionalPem(TestEcP256Key().private_pem));
  return *kPem;
}

std::string const& TestEcP384KeyPkcs8Pem() {
  static auto const* const kPem =
      new std::string(MakeEcKey("P-384").private_pem);
  return *kPem;
}

std::string const& TestEcP384KeySec1Pem() {
  static auto const* const kPem =
      new std::string(TraditionalPem(TestEcP384KeyPkcs8Pem()));
  return *kPem;
}

std::string CorruptPem() {
  return "-----BEGIN PRIVATE KEY-----\n"
         "bm90IGEga2V5IGF0IGFsbA!!!\n"
         "-----END PRIVATE KEY-----\n";
}

bool VerifySha256Signature(std::string const& public_pem,
                           absl::string_view data,
                           std::vector<std::uint8_t> const& signature) {
  BioPtr bio(
      BIO_new_mem_buf(public_pem.data(), static_cast<int>(public_pem.size())));
  PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return false;
  std::vector<std::uint8_t> der = signature;
  if (EVP_PKEY_is_a(key.get(), "EC") == 1) {
    // JWS form to DER.
    if (signature.size() != 64) return false;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(signature.data(), 32, nullptr),
                   BN_bin2bn(signature.data() + 32, 32, nullptr));
    unsigned char* out = nullptr;
    int const size = i2d_ECDSA_SIG(sig, &out);
    ECDSA_SIG_free(sig);
    if (size <= 0) return false;
    der.assign(out, out + size);
    OPENSSL_free(out);
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr,
                                 key.get()) == 1 &&
            EVP_DigestVerify(ctx, der.data(), der.size(),
                             reinterpret_cast<unsigned char const*>(data.data()),
                             data.size()) == 1;
  EVP_MD_CTX_free(ctx);
  ERR_clear_error();
  return ok;
}

bool VerifySha256Signature(std::string const& public_pem,
                           absl::string_view data,
                           absl::string_view signature) {
  return VerifySha256Signature(
      public_pem, data,
      std::vector<std::uint8_t>(signature.begin(), signature.end()));
}

std::string MakeP12File(P12FileSpec const& recipe) {
  // Legacy files are made in a library context of their own that has the
  // legacy provider, so that the default context of the process (the one
  // the library under test uses) stays without it.
  static OSSL_LIB_CTX* const kLegacyContext = [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    Check(ctx != nullptr && OSSL_PROVIDER_load(ctx, "legacy") != nullptr &&
              OSSL_PROVIDER_load(ctx, "default") != nullptr,
          "load the legacy provider");
    return ctx;
  }();
  bool const legacy = recipe.encryption == P12Encryption::kLegacy;
  auto key = ReadPrivate(TestRsaKey().private_pem);
  X509* cert = X509_new();
  Check(cert != nullptr, "new certificate");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(
      name, "CN", MBSTRING_UTF8,
      reinterpret_cast<unsigned char const*>(recipe.common_name.c_str()), -1, -1,
      0);
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key.get());
  Check(X509_sign(cert, key.get(), EVP_sha256()) > 0, "sign certificate");

  int const key_nid = recipe.encryption == P12Encryption::kLegacy
                          ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC
                          : NID_aes_256_cbc;
  int const cert_nid = recipe.encryption == P12Encryption::kLegacy
                           ? NID_pbe_WithSHA1And40BitRC2_CBC
                           : NID_aes_256_cbc;
  PKCS12* p12 = PKCS12_create_ex(
      recipe.password.c_str(), "key", recipe.with_key ? key.get() : nullptr, cert,
      nullptr, key_nid, cert_nid, 2048, 1, 0, legacy ? kLegacyContext : nullptr,
      nullptr);
  X509_free(cert);
  Check(p12 != nullptr, "create PKCS#12");
  Check(PKCS12_set_mac(p12, recipe.password.c_str(), -1, nullptr, 0, 2048,
                       legacy ? EVP_sha1() : EVP_sha256()) == 1,
        "set PKCS#12 MAC");
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(i2d_PKCS12_bio(bio.get(), p12) == 1, "write PKCS#12");
  PKCS12_free(p12);
  return BioText(bio.get());
}

TempKeyDir::TempKeyDir() {
  auto const base = std::filesystem::temp_directory_path() / "tw-keys-XXXXXX";
  std::string templ = base.string();
  Check(::mkdtemp(&templ[0]) != nullptr, "make temporary directory");
  path_ = templ;
}

TempKeyDir::~TempKeyDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempKeyDir::Write(std::string const& name,
                              absl::string_view contents) const {
  auto const file = path_ + "/" + name;
  std::ofstream os(file, std::ios::binary | std::ios::trunc);
  os.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  Check(static_cast<bool>(os), "write temporary file");
  return file;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
