#include "cloud/internal/crypto/sign_using_sha256.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <array>
#include <climits>

#include "cloud/internal/crypto/openssl_util.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

constexpr char kRsaEncryptionOid[] = "1.2.840.113549.1.1.1";
constexpr char kEcPublicKeyOid[] = "1.2.840.10045.2.1";
constexpr char kP256CurveOid[] = "1.2.840.10045.3.1.7";
constexpr char kSec1PemLabel[] = "EC PRIVATE KEY";
constexpr std::size_t kEs256HalfSize = 32;

constexpr char kPemPrefix[] =
    "Invalid ServiceAccountCredentials - could not parse PEM to get private "
    "key: ";
constexpr char kPkcs8Prefix[] =
    "Invalid ServiceAccountCredentials - could not parse PKCS#8 to get "
    "private key: ";
constexpr char kSec1Prefix[] =
    "Invalid ServiceAccountCredentials - could not parse SEC1 to get private "
    "key: ";
constexpr char kNotRsaPrefix[] =
    "Invalid ServiceAccountCredentials - not an RSA key, algorithm is: ";
constexpr char kNotP256Prefix[] =
    "Invalid ServiceAccountCredentials - not a P-256 EC key, algorithm is: ";
constexpr char kDecodeRsaPrefix[] =
    "Invalid ServiceAccountCredentials - could not decode RSA key: ";
constexpr char kDecodeEcPrefix[] =
    "Invalid ServiceAccountCredentials - could not decode EC key: ";
constexpr char kImportPrefix[] =
    "Invalid ServiceAccountCredentials - could not import RSA key: ";
constexpr char kImportEcPrefix[] =
    "Invalid ServiceAccountCredentials - could not import EC key: ";
constexpr char kSignPrefix[] =
    "Invalid ServiceAccountCredentials - could not sign blob: ";

// The DER bytes of one PEM block and its label ("PRIVATE KEY", ...).
struct PemBlock {
  std::string label;
  SecretBuffer der;
};

StatusOr<PemBlock> DecodePem(std::string const& pem_contents) {
  if (pem_contents.size() > static_cast<std::size_t>(INT_MAX)) {
    return InvalidArgumentError(
        std::string(kPemPrefix) + "the key text is too large",
        KV_ERROR_INFO());
  }
  // A read-only memory BIO reads the caller's text in place: no copy.
  BioPtr bio(BIO_new_mem_buf(pem_contents.data(),
                             static_cast<int>(pem_contents.size())));
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long size = 0;
  // PEM_FLAG_SECURE: the reader's own buffers come from the secure heap and
  // are wiped when freed.
  if (!bio || PEM_read_bio_ex(bio.get(), &name, &header, &data, &size,
                              PEM_FLAG_SECURE | PEM_FLAG_EAY_COMPATIBLE) != 1) {
    return InvalidArgumentError(std::string(kPemPrefix) + FormatCryptoError(),
                                KV_ERROR_INFO());
  }
  PemBlock block{name, SecretBuffer(data, static_cast<std::size_t>(size))};
  OPENSSL_secure_free(name);
  OPENSSL_secure_free(header);
  OPENSSL_secure_clear_free(data, static_cast<std::size_t>(size));
  ClearCryptoErrors();
  return block;
}

// The PKCS#8 structure of `der`, or null.
Pkcs8Ptr DecodePkcs8(SecretBuffer const& der) {
  unsigned char const* p = der.data();
  return Pkcs8Ptr(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
}

std::string Pkcs8AlgorithmOid(PKCS8_PRIV_KEY_INFO const* p8) {
  ASN1_OBJECT const* algorithm = nullptr;
  PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, p8);
  return ObjectIdText(algorithm);
}

// How far a key is taken: decoded for signing, or only its structure and
// algorithm checked (decoding costs far more than both).
enum class KeyStep { kDecode, kCheck };

// The RSA key of a PKCS#8 structure whose algorithm is rsaEncryption; with
// `KeyStep::kCheck` a null key once the structure and algorithm passed.
StatusOr<EvpPkeyPtr> GetCngPrivateKeyBlobFromPkcsBuffer(
    SecretBuffer const& der, KeyStep step = KeyStep::kDecode) {
  auto p8 = DecodePkcs8(der);
  if (!p8) {
    return InvalidArgumentError(
        std::string(kPkcs8Prefix) + FormatCryptoError(), KV_ERROR_INFO());
  }
  auto const oid = Pkcs8AlgorithmOid(p8.get());
  if (oid != kRsaEncryptionOid) {
    ClearCryptoErrors();
    return InvalidArgumentError(kNotRsaPrefix + oid, KV_ERROR_INFO());
  }
  if (step == KeyStep::kCheck) return EvpPkeyPtr();
  EvpPkeyPtr key(EVP_PKCS82PKEY(p8.get()));
  if (!key) {
    return InvalidArgumentError(
        std::string(kDecodeRsaPrefix) + FormatCryptoError(), KV_ERROR_INFO());
  }
  return key;
}

// The curve of a PKCS#8 elliptic-curve key, from its algorithm parameters.
std::string Pkcs8CurveOid(PKCS8_PRIV_KEY_INFO const* p8) {
  X509_ALGOR const* algorithm = nullptr;
  PKCS8_pkey_get0(nullptr, nullptr, nullptr, &algorithm, p8);
  if (algorithm == nullptr) return std::string();
  ASN1_OBJECT const* object = nullptr;
  int type = V_ASN1_UNDEF;
  void const* value = nullptr;
  X509_ALGOR_get0(&object, &type, &value, algorithm);
  if (type != V_ASN1_OBJECT) return std::string();
  return ObjectIdText(static_cast<ASN1_OBJECT const*>(value));
}

std::string KeyCurveOid(EVP_PKEY const* key) {
  std::array<char, 80> group{};
  std::size_t size = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME,
                                     group.data(), group.size(),
                                     &size) != 1) {
    ClearCryptoErrors();
    return std::string();
  }
  int const nid = OBJ_txt2nid(group.data());
  if (nid == NID_undef) return std::string(group.data());
  return ObjectIdText(OBJ_nid2obj(nid));
}

// A P-256 key from PKCS#8 or SEC1 DER; another key type or curve is refused
// naming its object identifier.
StatusOr<EvpPkeyPtr> GetEcP256PrivateKey(PemBlock const& block) {
  EvpPkeyPtr key;
  if (block.label == kSec1PemLabel) {
    unsigned char const* p = block.der.data();
    key.reset(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p,
                             static_cast<long>(block.der.size())));
    if (!key) {
      return InvalidArgumentError(
          std::string(kSec1Prefix) + FormatCryptoError(), KV_ERROR_INFO());
    }
  } else {
    auto p8 = DecodePkcs8(block.der);
    if (!p8) {
      return InvalidArgumentError(
          std::string(kPkcs8Prefix) + FormatCryptoError(), KV_ERROR_INFO());
    }
    auto const oid = Pkcs8AlgorithmOid(p8.get());
    if (oid != kEcPublicKeyOid) {
      ClearCryptoErrors();
      return InvalidArgumentError(kNotP256Prefix + oid, KV_ERROR_INFO());
    }
    auto const curve = Pkcs8CurveOid(p8.get());
    if (curve != kP256CurveOid) {
      ClearCryptoErrors();
      return InvalidArgumentError(kNotP256Prefix + curve, KV_ERROR_INFO());
    }
    key.reset(EVP_PKCS82PKEY(p8.get()));
    if (!key) {
      return InvalidArgumentError(
          std::string(kDecodeEcPrefix) + FormatCryptoError(), KV_ERROR_INFO());
    }
  }
  auto const curve = KeyCurveOid(key.get());
  if (curve != kP256CurveOid) {
    return InvalidArgumentError(kNotP256Prefix + curve, KV_ERROR_INFO());
  }
  return key;
}

// A SHA-256 signing context over `key`.
StatusOr<EvpMdCtxPtr> CreateRsaBCryptKey(EVP_PKEY* key, char const* prefix) {
  EvpMdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr,
                                 key) != 1) {
    return InvalidArgumentError(prefix + FormatCryptoError(), KV_ERROR_INFO());
  }
  return ctx;
}

StatusOr<std::vector<std::uint8_t>> SignSha256Digest(EVP_MD_CTX* ctx,
                                                     absl::string_view str) {
  auto const* tbs = reinterpret_cast<unsigned char const*>(str.data());
  std::size_t size = 0;
  if (EVP_DigestSign(ctx, nullptr, &size, tbs, str.size()) != 1) {
    return InvalidArgumentError(std::string(kSignPrefix) + FormatCryptoError(),
                                KV_ERROR_INFO());
  }
  std::vector<std::uint8_t> signature(size);
  if (EVP_DigestSign(ctx, signature.data(), &size, tbs, str.size()) != 1) {
    return InvalidArgumentError(std::string(kSignPrefix) + FormatCryptoError(),
                                KV_ERROR_INFO());
  }
  signature.resize(size);
  return signature;
}

// The 64-byte JWS form (r || s) of a DER-encoded ECDSA signature.
StatusOr<std::vector<std::uint8_t>> EcdsaSignatureToJws(
    std::vector<std::uint8_t> const& der) {
  unsigned char const* p = der.data();
  EcdsaSigPtr sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())));
  BIGNUM const* r = nullptr;
  BIGNUM const* s = nullptr;
  if (sig) ECDSA_SIG_get0(sig.get(), &r, &s);
  std::vector<std::uint8_t> jws(2 * kEs256HalfSize);
  if (!sig || BN_bn2binpad(r, jws.data(), kEs256HalfSize) < 0 ||
      BN_bn2binpad(s, jws.data() + kEs256HalfSize, kEs256HalfSize) < 0) {
    return InvalidArgumentError(std::string(kSignPrefix) + FormatCryptoError(),
                                KV_ERROR_INFO());
  }
  return jws;
}

// A SHA-256 signing context over the key of `pem_contents`: every step of
// a signature but the signing itself.
StatusOr<EvpMdCtxPtr> MakeSigningContext(std::string const& pem_contents,
                                         JwtSigningAlgorithm algorithm) {
  auto block = DecodePem(pem_contents);
  if (!block) return std::move(block).status();
  if (algorithm == JwtSigningAlgorithm::kEs256) {
    auto key = GetEcP256PrivateKey(*block);
    if (!key) return std::move(key).status();
    return CreateRsaBCryptKey(key->get(), kImportEcPrefix);
  }
  auto key = GetCngPrivateKeyBlobFromPkcsBuffer(block->der);
  if (!key) return std::move(key).status();
  return CreateRsaBCryptKey(key->get(), kImportPrefix);
}

}  // namespace

StatusOr<std::vector<std::uint8_t>> SignUsingSha256(
    absl::string_view str, std::string const& pem_contents,
    JwtSigningAlgorithm algorithm) {
  auto ctx = MakeSigningContext(pem_contents, algorithm);
  if (!ctx) return std::move(ctx).status();
  auto signature = SignSha256Digest(ctx->get(), str);
  if (!signature || algorithm != JwtSigningAlgorithm::kEs256) return signature;
  return EcdsaSignatureToJws(*signature);
}

Status ValidateSigningKey(std::string const& pem_contents,
                          JwtSigningAlgorithm algorithm) {
  if (algorithm == JwtSigningAlgorithm::kEs256) {
    return MakeSigningContext(pem_contents, algorithm).status();
  }
  auto block = DecodePem(pem_contents);
  if (!block) return std::move(block).status();
  return GetCngPrivateKeyBlobFromPkcsBuffer(block->der, KeyStep::kCheck)
      .status();
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
