/*
 * Turns a PKCS#12 file and its password into a `ServiceAccountCredentialsInfo`. `OpenP12File`
 * reads and decodes the file into a key and a certificate; the following steps take the account id
 * from the certificate's subject, require an RSA key and write it as PEM text. The first failure
 * ends the parse with an error status that names the file. The order matters, because the later
 * steps use the certificate and key pointers without checking them for null.
 */
#include "cloud/internal/crypto/parse_service_account_p12_file.h"

#include <openssl/buffer.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "cloud/internal/crypto/openssl_util.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/read_capped_file.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::internal::BioPtr;
using ::korvel::cloud::internal::ClearCryptoErrors;
using ::korvel::cloud::internal::DrainCryptoErrors;
using ::korvel::cloud::internal::EvpPkeyPtr;
using ::korvel::cloud::internal::FileReadError;
using ::korvel::cloud::internal::FormatCryptoError;
using ::korvel::cloud::internal::FormatCryptoErrorCode;
using ::korvel::cloud::internal::InvalidArgumentError;
using ::korvel::cloud::internal::kMaxCredentialsFileBytes;
using ::korvel::cloud::internal::kOAuth2TokenEndpoint;
using ::korvel::cloud::internal::LoadLegacyCryptoProvider;
using ::korvel::cloud::internal::Pkcs12Ptr;
using ::korvel::cloud::internal::ReadCappedFile;
using ::korvel::cloud::internal::WipeString;
using ::korvel::cloud::internal::X509Ptr;
using ::korvel::cloud::internal::X509StackPtr;


// Either pointer may be null after a successful parse, since a file can lack a key or a
// certificate. `GetCertificate` and `GetCertificatePrivateKey` reject these cases separately, so
// the message can say what is missing.
struct P12Contents {
  EvpPkeyPtr key;
  X509Ptr certificate;
};

std::string InFile(std::string const& path) {
  return "PKCS#12 file (" + path + ")";
}

// Whether one of `codes` says that a cipher or digest is not offered by the
// loaded providers (the case of the legacy ones).
bool IsUnsupportedAlgorithmError(std::vector<unsigned long> const& codes) {
  return std::any_of(codes.begin(), codes.end(), [](unsigned long code) {
    int const reason = ERR_GET_REASON(code);
    // The first two reasons are common to OpenSSL's libraries, but other reason numbers are unique
    // only within one library, so the EVP reason is compared together with its library.
    return reason == ERR_R_UNSUPPORTED || reason == ERR_R_FETCH_FAILED ||
           (ERR_GET_LIB(code) == ERR_LIB_EVP &&
            reason == EVP_R_UNSUPPORTED_ALGORITHM);
  });
}

bool ParsePkcs12(PKCS12* p12, std::string const& password, P12Contents& out) {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* chain = nullptr;
  if (PKCS12_parse(p12, password.c_str(), &key, &certificate, &chain) != 1) {
    return false;
  }
  out.key.reset(key);
  out.certificate.reset(certificate);
  X509StackPtr release_chain(chain);
  // Without a key, the parser matches no certificate to it and returns all
  // of them as the chain: the first of those is the file's certificate.
  if (!out.certificate && chain != nullptr && sk_X509_num(chain) > 0) {
    // `sk_X509_shift` removes the certificate from the stack, so releasing the chain does not free
    // it a second time.
    out.certificate.reset(sk_X509_shift(chain));
  }
  return true;
}

StatusOr<P12Contents> OpenP12File(std::string const& path,
                                  std::string const& password) {
  auto file = ReadCappedFile(path, kMaxCredentialsFileBytes);
  // Declared right after `file`, so it is destroyed before `file` but after `bio` and `p12`: the
  // text is wiped on each return path, once nothing reads it any more.
  struct WipeOnExit {
    std::string& s;
    ~WipeOnExit() { WipeString(s); }
  } wipe{file.contents};
  switch (file.error) {
    case FileReadError::kNone:
      break;
    case FileReadError::kOpen:
      return InvalidArgumentError("Cannot open " + InFile(path),
                                  KV_ERROR_INFO());
    case FileReadError::kNotRegularFile:
    case FileReadError::kRead:
      return InvalidArgumentError("Cannot read " + InFile(path),
                                  KV_ERROR_INFO());
    case FileReadError::kTooLarge:
      return InvalidArgumentError(
          "Cannot read " + InFile(path) + ": the file is larger than " +
              std::to_string(kMaxCredentialsFileBytes) + " bytes",
          KV_ERROR_INFO());
  }
  // Errors left by earlier calls on this thread would otherwise be reported as the cause, because
  // the message uses the oldest entry.
  ClearCryptoErrors();
  // The BIO reads `file.contents` in place without copying, so the string must stay unchanged
  // until the decoding is done.
  BioPtr bio(BIO_new_mem_buf(file.contents.data(),
                             static_cast<int>(file.contents.size())));
  Pkcs12Ptr p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
  P12Contents contents;
  bool parsed = p12 && ParsePkcs12(p12.get(), password, contents);
  // Taken out before the legacy provider is loaded, as `LoadLegacyCryptoProvider` clears the queue
  // and the first reason would be lost.
  auto errors = DrainCryptoErrors();
  // A failure for another reason, such as a wrong password, is not retried. If the provider cannot
  // be loaded, the errors of the first attempt are reported.
  if (!parsed && p12 && IsUnsupportedAlgorithmError(errors) &&
      LoadLegacyCryptoProvider()) {
    // Older files protect their contents with ciphers that only the legacy
    // provider offers; try once more with it loaded.
    parsed = ParsePkcs12(p12.get(), password, contents);
    errors = DrainCryptoErrors();
  }
  if (!parsed) {
    return InvalidArgumentError(
        "Cannot parse " + InFile(path) + ": " +
            FormatCryptoErrorCode(errors.empty() ? 0 : errors.front()),
        KV_ERROR_INFO());
  }
  ClearCryptoErrors();
  return contents;
}

Status GetCertificate(P12Contents const& contents, std::string const& path) {
  if (contents.certificate) return Status();
  return InvalidArgumentError("No certificate found in " + InFile(path),
                              KV_ERROR_INFO());
}

// The subject's display name: the first of CN, OU, O and emailAddress that
// is present.
std::string SubjectDisplayName(X509* certificate) {
  X509_NAME* subject = X509_get_subject_name(certificate);
  if (subject == nullptr) return std::string();
  for (int nid : {NID_commonName, NID_organizationalUnitName,
                  NID_organizationName, NID_pkcs9_emailAddress}) {
    int const index = X509_NAME_get_index_by_NID(subject, nid, -1);
    if (index < 0) continue;
    ASN1_STRING* data =
        X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    unsigned char* utf8 = nullptr;
    int const size = ASN1_STRING_to_UTF8(&utf8, data);
    // A negative size means that the conversion failed. The function then gives up with an empty
    // name, which the caller rejects, rather than trying the next attribute.
    if (size < 0) {
      ClearCryptoErrors();
      return std::string();
    }
    // The explicit size keeps a zero byte inside the name, so the digits check in the caller sees
    // it and rejects the name; a C string would end there.
    std::string name(reinterpret_cast<char const*>(utf8),
                     static_cast<std::size_t>(size));
    OPENSSL_free(utf8);
    return name;
  }
  return std::string();
}

Status GetCertificatePrivateKey(P12Contents const& contents,
                                std::string const& path) {
  if (contents.key) return Status();
  return InvalidArgumentError(
      "No private key found in " + InFile(path) + ": the file holds no key",
      KV_ERROR_INFO());
}

Status ExportPrivateKey(P12Contents const& contents, std::string const& path) {
  if (EVP_PKEY_is_a(contents.key.get(), "RSA") == 1) return Status();
  ClearCryptoErrors();
  return InvalidArgumentError("Could not export private key from " +
                                  InFile(path) + ": the key is not an RSA key",
                              KV_ERROR_INFO());
}

// PEM text of the key's PKCS#8 structure. The text is built in a memory
// buffer that is wiped when released.
StatusOr<std::string> EncodeRsaPkcs8PrivateKey(P12Contents const& contents,
                                               std::string const& path) {
  BioPtr bio(BIO_new(BIO_s_secmem()));
  BUF_MEM* buffer = nullptr;
  // The null cipher makes the PEM text unencrypted, so no password is needed to read it.
  if (!bio ||
      PEM_write_bio_PKCS8PrivateKey(bio.get(), contents.key.get(), nullptr,
                                    nullptr, 0, nullptr, nullptr) != 1 ||
      BIO_get_mem_ptr(bio.get(), &buffer) != 1 || buffer == nullptr) {
    return InvalidArgumentError("Could not encode private key from " +
                                    InFile(path) + ": " + FormatCryptoError(),
                                KV_ERROR_INFO());
  }
  // `buffer` belongs to `bio`, so the text is copied out before `bio` is destroyed on return.
  return std::string(buffer->data, buffer->length);
}

}  // namespace

StatusOr<ServiceAccountCredentialsInfo> ParseServiceAccountP12File(
    std::string const& source, std::string const& password) {
  auto contents = OpenP12File(source, password);
  if (!contents) return std::move(contents).status();
  auto status = GetCertificate(*contents, source);
  if (!status.ok()) return status;

  auto id = SubjectDisplayName(contents->certificate.get());
  // `all_of` is true for an empty range, so the empty id needs its own test. "1029" passes; "" and
  // "svc-1029" do not.
  bool const digits_only =
      !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
  if (!digits_only) {
    return InvalidArgumentError(
        "Invalid " + InFile(source) +
            ": service account id missing or not not formatted correctly",
        KV_ERROR_INFO());
  }
  status = GetCertificatePrivateKey(*contents, source);
  if (!status.ok()) return status;
  status = ExportPrivateKey(*contents, source);
  if (!status.ok()) return status;
  auto pem = EncodeRsaPkcs8PrivateKey(*contents, source);
  if (!pem) return std::move(pem).status();

  ServiceAccountCredentialsInfo info;
  // The file supplies only the id and the key: the numeric id takes the place of an email address,
  // and the token endpoint is a constant.
  info.client_email = std::move(id);
  info.private_key_id = P12PrivateKeyIdMarker();
  info.private_key = *std::move(pem);
  info.token_uri = kOAuth2TokenEndpoint;
  info.enable_self_signed_jwt = false;
  return info;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
