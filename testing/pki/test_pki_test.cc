/*
 * Tests the throw-away PKI by running real OpenSSL chain verification on its certificates, and by
 * checking the files it leaves on disk and the PEM header of each key form. The chain and key-form
 * tests share the process-wide instance, while the file test makes its own because it destroys it
 * to see the directory go. A helper builds a fresh trust store holding a single CA for each
 * verification, so no trust carries over between cases.
 */
#include "testing/pki/test_pki.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

// Verifies `cert` against `ca` for `host` (a DNS name or an IP address).
bool Verifies(X509* cert, X509* ca, std::string const& host, int purpose) {
  // The store takes its own reference to the CA, so the caller's certificate stays valid after
  // both frees below.
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, cert, nullptr);
  X509_STORE_CTX_set_purpose(ctx, purpose);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  // An empty host skips the name check, leaving only chain and purpose to decide; the client cases
  // rely on this.
  if (!host.empty()) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }
  }
  bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

TEST(TestPki, ServerAndClientChainToTheirCa) {
  auto const& pki = TestPki::Default();
  EXPECT_EQ(&pki, &TestPki::Default());
  auto* ca = pki.ca().certificate.get();
  struct Case {
    X509* cert;
    std::string host;
    int purpose;
    bool ok;
  } const cases[] = {
      {pki.server().certificate.get(), "127.0.0.1", X509_PURPOSE_SSL_SERVER,
       true},
      {pki.server().certificate.get(), "localhost", X509_PURPOSE_SSL_SERVER,
       true},
      {pki.server().certificate.get(), "example.test", X509_PURPOSE_SSL_SERVER,
       false},
      {pki.server().certificate.get(), "127.0.0.2", X509_PURPOSE_SSL_SERVER,
       false},
      {pki.client().certificate.get(), "", X509_PURPOSE_SSL_CLIENT, true},
      {pki.client().certificate.get(), "", X509_PURPOSE_SSL_SERVER, false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Verifies(c.cert, ca, c.host, c.purpose), c.ok) << c.host;
  }
  auto other = TestPki::Create({{"svc.test"}, "Other CA"});
  EXPECT_FALSE(Verifies(other->server().certificate.get(), ca, "127.0.0.1",
                        X509_PURPOSE_SSL_SERVER));
  EXPECT_TRUE(Verifies(other->server().certificate.get(),
                       other->ca().certificate.get(), "svc.test",
                       X509_PURPOSE_SSL_SERVER));
}

TEST(TestPki, FilesArePrivate) {
  auto pki = TestPki::Create({});
  struct stat st {};
  ASSERT_EQ(::stat(pki->directory().c_str(), &st), 0);
  // The mask drops the file-type bits, so a directory mode of 040700 compares as 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700);
  for (auto const* path : {&pki->ca().certificate_path, &pki->server().key_path,
                           &pki->client().key_path}) {
    ASSERT_EQ(::stat(path->c_str(), &st), 0) << *path;
    EXPECT_EQ(st.st_mode & 0777, 0600) << *path;
  }
  EXPECT_THAT(pki->server().key_pem, ::testing::HasSubstr("PRIVATE KEY"));
  EXPECT_THAT(pki->ca().certificate_pem,
              ::testing::StartsWith("-----BEGIN CERTIFICATE-----"));
  // This must be a copy: directory() returns a reference into the object that reset() destroys.
  auto dir = pki->directory();
  pki.reset();
  EXPECT_NE(::stat(dir.c_str(), &st), 0);
}

TEST(TestPki, KeyForms) {
  auto const& forms = TestPki::Default().KeyForms();
  struct Case {
    std::string const* pem;
    std::string label;
  } const cases[] = {
      {&forms.rsa_pkcs8_pem, "PRIVATE KEY"},
      {&forms.rsa_pkcs1_pem, "RSA PRIVATE KEY"},
      {&forms.rsa_public_pem, "PUBLIC KEY"},
      {&forms.ec_p256_pkcs8_pem, "PRIVATE KEY"},
      {&forms.ec_p256_sec1_pem, "EC PRIVATE KEY"},
      {&forms.ec_p256_public_pem, "PUBLIC KEY"},
      {&forms.corrupt_pem, "PRIVATE KEY"},
  };
  for (auto const& c : cases) {
    // The match is anchored at the start, so "RSA PRIVATE KEY" cannot pass for "PRIVATE KEY". The
    // corrupt form must still have an intact header line.
    EXPECT_THAT(*c.pem,
                ::testing::StartsWith("-----BEGIN " + c.label + "-----\n"));
  }
  EXPECT_EQ(forms.service_account_id.size(), 21u);
  for (auto const* path :
       {&forms.p12_legacy_path, &forms.p12_modern_path,
        &forms.p12_wrong_password_path, &forms.p12_letter_cn_path,
        &forms.p12_certificate_only_path}) {
    struct stat st {};
    ASSERT_EQ(::stat(path->c_str(), &st), 0) << *path;
    EXPECT_GT(st.st_size, 0) << *path;
  }
  // Made once: the same paths on every call.
  EXPECT_EQ(&TestPki::Default().KeyForms(), &forms);
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
