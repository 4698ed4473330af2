#include "testing/pki/test_pki.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

[[noreturn]] void Fail(char const* what) {
  std::string detail;
  if (auto e = ERR_get_error(); e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof(buf));
    detail = buf;
  }
  ERR_clear_error();
  throw std::runtime_error(absl::StrCat("TestPki: ", what, " ", detail));
}

struct BioDeleter {
  void operator()(BIO* b) const { BIO_free(b); }
};

std::string BioText(BIO* bio) {
  char* data = nullptr;
  auto n = BIO_get_mem_data(bio, &data);
  return std::string(data, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void AddExtension(X509* cert, X509* issuer, int nid, std::string const& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) Fail("X509V3_EXT_conf_nid");
  auto ok = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  if (ok != 1) Fail("X509_add_ext");
}

// An unsigned certificate for `key` named `common_name`, issued by `issuer`
// (null: self-issued).
X509Ptr MakeCertificate(EVP_PKEY* key, std::string const& common_name,
                        X509* issuer) {
  X509Ptr cert(X509_new());
  if (!cert) Fail("X509_new");
  X509_set_version(cert.get(), 2);
  static std::atomic<long> serial{1};
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial.fetch_add(1));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60L * 60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 24 * 60 * 60);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(
      name, "O", MBSTRING_UTF8,
      reinterpret_cast<unsigned char const*>("Tarnwell Tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(
      name, "CN", MBSTRING_UTF8,
      reinterpret_cast<unsigned char const*>(common_name.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer)
                                          : name);
  return cert;
}

void Sign(X509* cert, EVP_PKEY* key) {
  if (X509_sign(cert, key, EVP_sha256()) == 0) Fail("X509_sign");
}

TestIdentity Finish(TestPki const& pki, std::string const& stem,
                    EvpPkeyPtr key, X509Ptr cert) {
  TestIdentity id;
  id.key_pem = PrivateKeyPem(key.get());
  id.certificate_pem = CertificatePem(cert.get());
  id.key_path = pki.WriteFile(stem + "-key.pem", id.key_pem);
  id.certificate_path = pki.WriteFile(stem + ".pem", id.certificate_pem);
  id.key = std::move(key);
  id.certificate = std::move(cert);
  return id;
}

int RemoveEntry(char const* path, struct stat const*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

EvpPkeyPtr MakeTestKey() {
  EvpPkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) Fail("EVP_EC_gen");
  return key;
}

std::string PrivateKeyPem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0,
                                       nullptr, nullptr) != 1) {
    Fail("PEM_write_bio_PrivateKey");
  }
  return BioText(bio.get());
}

std::string CertificatePem(X509* certificate) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) {
    Fail("PEM_write_bio_X509");
  }
  return BioText(bio.get());
}

TestPki const& TestPki::Default() {
  // Destroyed at exit, which removes its files.
  static std::unique_ptr<TestPki> const kInstance = Create(Config{});
  return *kInstance;
}

std::unique_ptr<TestPki> TestPki::Create(Config config) {
  return CreateWithCa(std::move(config), "", "");
}

std::unique_ptr<TestPki> TestPki::CreateWithCa(Config config,
                                               std::string const& ca_key_pem,
                                               std::string const& ca_certificate_pem) {
  std::unique_ptr<TestPki> pki(new TestPki);
  std::string tmpl = "/tmp/tw-pki-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    throw std::runtime_error("TestPki: mkdtemp failed");
  }
  pki->directory_ = tmpl;

  if (!ca_key_pem.empty() && !ca_certificate_pem.empty()) {
    std::unique_ptr<BIO, BioDeleter> key_bio(BIO_new_mem_buf(
        ca_key_pem.data(), static_cast<int>(ca_key_pem.size())));
    std::unique_ptr<BIO, BioDeleter> cert_bio(BIO_new_mem_buf(
        ca_certificate_pem.data(), static_cast<int>(ca_certificate_pem.size())));
    EvpPkeyPtr ca_key(
        PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    X509Ptr ca_cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
    if (!ca_key || !ca_cert || X509_check_private_key(ca_cert.get(), ca_key.get()) != 1) {
      throw std::runtime_error("TestPki: the given CA key and certificate do not load");
    }
    pki->ca_ = Finish(*pki, "ca", std::move(ca_key), std::move(ca_cert));
  } else {
    auto ca_key = MakeTestKey();
    auto ca_cert = MakeCertificate(ca_key.get(), config.ca_name, nullptr);
    AddExtension(ca_cert.get(), ca_cert.get(), NID_basic_constraints,
                 "critical,CA:TRUE");
    AddExtension(ca_cert.get(), ca_cert.get(), NID_key_usage,
                 "critical,keyCertSign,cRLSign");
    AddExtension(ca_cert.get(), ca_cert.get(), NID_subject_key_identifier,
                 "hash");
    Sign(ca_cert.get(), ca_key.get());
    pki->ca_ = Finish(*pki, "ca", std::move(ca_key), std::move(ca_cert));
  }

  std::vector<std::string> names = {"localhost"};
  names.insert(names.end(), config.server_names.begin(),
               config.server_names.end());
  pki->server_ = pki->Issue("server", "localhost", names, {"127.0.0.1"},
                            /*client=*/false);
  pki->client_ = pki->Issue("client", "tarnwell-test-client", {}, {},
                            /*client=*/true);
  return pki;
}

TestPki::~TestPki() {
  if (!directory_.empty()) {
    ::nftw(directory_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
  }
}

TestIdentity TestPki::Issue(std::string const& stem,
                            std::string const& common_name,
                            std::vector<std::string> const& dns_names,
                            std::vector<std::string> const& ips,
                            bool client) const {
  auto key = MakeTestKey();
  auto cert = MakeCertificate(key.get(), common_name, ca_.certificate.get());
  AddExtension(cert.get(), ca_.certificate.get(), NID_basic_constraints,
               "critical,CA:FALSE");
  AddExtension(cert.get(), ca_.certificate.get(), NID_key_usage,
               "critical,digitalSignature,keyEncipherment");
  AddExtension(cert.get(), ca_.certificate.get(), NID_ext_key_usage,
               client ? "clientAuth" : "serverAuth");
  AddExtension(cert.get(), ca_.certificate.get(), NID_authority_key_identifier,
               "keyid:always");
  std::vector<std::string> san;
  for (auto const& n : dns_names) san.push_back("DNS:" + n);
  for (auto const& ip : ips) san.push_back("IP:" + ip);
  if (!san.empty()) {
    AddExtension(cert.get(), ca_.certificate.get(), NID_subject_alt_name,
                 absl::StrJoin(san, ","));
  }
  Sign(cert.get(), ca_.key.get());
  return Finish(*this, stem, std::move(key), std::move(cert));
}

TestKeyForms const& TestPki::KeyForms() const {
  std::call_once(key_forms_once_, [this] {
    auto forms = std::make_unique<TestKeyForms>();
    forms->rsa_pkcs8_pem = TestRsaKey().private_pem;
    forms->rsa_pkcs1_pem = TestRsaKeyPkcs1Pem();
    forms->rsa_public_pem = TestRsaKey().public_pem;
    forms->ec_p256_pkcs8_pem = TestEcP256Key().private_pem;
    forms->ec_p256_sec1_pem = TestEcP256KeySec1Pem();
    forms->ec_p256_public_pem = TestEcP256Key().public_pem;
    forms->corrupt_pem = CorruptPem();
    P12FileSpec recipe;
    forms->service_account_id = recipe.common_name;
    recipe.encryption = P12Encryption::kLegacy;
    forms->p12_legacy_path = WriteFile("sa-legacy.p12", MakeP12File(recipe));
    recipe.encryption = P12Encryption::kModern;
    forms->p12_modern_path = WriteFile("sa-modern.p12", MakeP12File(recipe));
    auto wrong = recipe;
    wrong.password = "not-the-password";
    forms->p12_wrong_password_path =
        WriteFile("sa-wrong-password.p12", MakeP12File(wrong));
    auto letter = recipe;
    letter.common_name = "12345678901234567890a";
    forms->p12_letter_cn_path =
        WriteFile("sa-letter-cn.p12", MakeP12File(letter));
    auto cert_only = recipe;
    cert_only.with_key = false;
    forms->p12_certificate_only_path =
        WriteFile("sa-certificate-only.p12", MakeP12File(cert_only));
    key_forms_ = std::move(forms);
  });
  return *key_forms_;
}

std::string TestPki::WriteFile(std::string const& name,
                               std::string const& contents) const {
  auto path = directory_ + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW |
                                    O_CLOEXEC,
                  0600);
  if (fd < 0) throw std::runtime_error("TestPki: cannot create " + path);
  std::size_t done = 0;
  while (done < contents.size()) {
    auto n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("TestPki: cannot write " + path);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return path;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
