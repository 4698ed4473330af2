/*
 * Seals a short text under a per-user key file and opens it again, giving back either bytes or a
 * coded error. Protect reads the key, creates one only when none exists, reads it back from its
 * final place and hands it to Seal. Unprotect checks the form of the value first, then reads the
 * key and hands both to Open. Seal and Open share one byte layout built from the size constants
 * below, so they have to change together. The key is not cached: each call reads the file anew and
 * cleanses its copy on return.
 */
#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/strerror.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Not 1: values sealed by Windows data protection begin with the byte 1
// and must read as foreign, not as made under another key.
constexpr unsigned char kVersion = 2;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// Version byte and key id, 9 bytes in all; Seal and Open both feed exactly this range to the
// cipher as authenticated data.
constexpr std::size_t kHeaderBytes = 1 + kKeyIdBytes;
// 9 + 12 + 16 = 37 bytes, which is also the size of a sealed empty text and so the smallest value
// Unprotect accepts.
constexpr std::size_t kOverheadBytes = kHeaderBytes + kNonceBytes + kTagBytes;
// Hashed before the key to name it; changing it orphans every stored value.
constexpr char kKeyIdLabel[] = "tarnwell-odbc stored password key id";

ProtectionError Error(ProtectionErrorCode code, std::string reason) {
  return ProtectionError{code, std::move(reason)};
}

// Takes the error number by value, because building the message may itself change errno.
ProtectionError Errno(ProtectionErrorCode code, absl::string_view what,
                      int error) {
  return Error(code, absl::StrCat(what, ": ",
                                  ::korvel::cloud::internal::StrError(error)));
}

// The key bytes, cleansed when dropped.
class Key {
 public:
  Key() = default;
  // Copying is ruled out so that no second copy of the key escapes the cleansing in the
  // destructor.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, kKeyBytes> bytes_{};
};

// Owns one file descriptor. A negative number stands for a failed open and is never closed by the
// destructor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    // Forgotten even if the close fails, so the destructor cannot close the same number again
    // after another thread has been given it. Call this only while a descriptor is held.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Lets the early returns in Seal and Open release the context, which also clears the key material
// OpenSSL keeps in it.
struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const {
    EVP_CIPHER_CTX_free(context);
  }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::string KeyPath(const std::string& directory) {
  return absl::StrCat(directory, "/", kProtectionKeyFileName);
}

// Prefers a non-empty HOME, then asks the password database for the effective user, the same user
// id that ReadKey demands as owner of the key file.
std::optional<std::string> HomeDirectory() {
  auto home = ::korvel::cloud::internal::GetEnv("HOME");
  if (home && !home->empty()) return *home;
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to suggest; 16384 is then only a starting size, since
  // the loop below can grow it.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested)
                                         : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (true) {
    int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(),
                          &found);
    // ERANGE means the entry did not fit. Starting from 16384, six doublings reach 1048576 bytes,
    // and a further ERANGE at that size ends the search with no result.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A return code of 0 with a null result means the user has no entry, which is not reported as
    // an error number.
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr ||
        found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    // pw_dir points into the local buffer, so the path has to be copied out before returning.
    return std::string(found->pw_dir);
  }
}

// Loops because read may deliver less than asked, for example 20 bytes and then 12. On an error
// the output may be partly filled.
std::optional<ProtectionError> ReadFully(int fd, unsigned char* out,
                                         std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return Errno(ProtectionErrorCode::kKeyFileRefused, "key file unreadable",
                   errno);
    }
    // ReadKey has already checked the size, so an end of file here means the file shrank in
    // between.
    if (n == 0) {
      return Error(ProtectionErrorCode::kKeyFileRefused,
                   "key file is shorter than 32 bytes");
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Reads the key of `directory`, refusing a file that is not safe to use.
std::optional<ProtectionError> ReadKey(const std::string& directory,
                                       Key& key) {
  // O_NONBLOCK: a FIFO planted under the key's name must not block the open.
  Fd fd(::open(KeyPath(directory).c_str(),
               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    // ENOTDIR means that a parent in the path is not a directory. This code is the one that lets
    // Protect create a key, so no other failure may be reported with it.
    if (error == ENOENT || error == ENOTDIR) {
      return Error(ProtectionErrorCode::kNoKeyFile, "no key file");
    }
    // O_NOFOLLOW makes the open fail this way when the last path component is a link; links among
    // the parent directories are still followed.
    if (error == ELOOP) {
      return Error(ProtectionErrorCode::kKeyFileRefused,
                   "key file is a symbolic link");
    }
    return Errno(ProtectionErrorCode::kKeyFileRefused, "key file unreadable",
                 error);
  }
  struct stat status;
  // Examines the open descriptor rather than the path, so the checks and the read concern the same
  // file even if the name is replaced meanwhile.
  if (::fstat(fd.get(), &status) != 0) {
    return Errno(ProtectionErrorCode::kKeyFileRefused, "key file unreadable",
                 errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return Error(ProtectionErrorCode::kKeyFileRefused,
                 "key file is not a regular file");
  }
  if (status.st_uid != ::geteuid()) {
    return Error(ProtectionErrorCode::kKeyFileRefused,
                 "key file belongs to another user");
  }
  // Modes such as 0600 and 0400 pass; 0640 leaves 0040 after the mask and is refused.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return Error(ProtectionErrorCode::kKeyFileRefused,
                 "key file is open to group or others");
  }
  if (status.st_size != static_cast<off_t>(kKeyBytes)) {
    return Error(ProtectionErrorCode::kKeyFileRefused,
                 "key file is not 32 bytes long");
  }
  return ReadFully(fd.get(), key.data(), kKeyBytes);
}

// Makes `directory` and any missing parent, each with mode 0700.
std::optional<ProtectionError> MakeDirectories(const std::string& directory) {
  // Searching from index 1 skips the leading slash. For "/a/b" the prefixes are "/a" and then,
  // when no further slash is found, the whole string.
  for (std::size_t slash = directory.find('/', 1);;
       slash = directory.find('/', slash + 1)) {
    const std::string prefix = directory.substr(0, slash);
    // EEXIST is expected for parents already there, and their mode is left as it is. It is also
    // what a plain file of that name yields, hence the check after the loop.
    if (::mkdir(prefix.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      return Errno(ProtectionErrorCode::kNoKeyFile,
                   absl::StrCat("cannot make key directory ", prefix), errno);
    }
    if (slash == std::string::npos) break;
  }
  struct stat status;
  if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return Error(ProtectionErrorCode::kNoKeyFile,
                 absl::StrCat("key directory ", directory,
                              " is not a directory"));
  }
  return std::nullopt;
}

// Writes a new random key to a temporary file and links it into place; a
// key that another thread or process linked first is kept.
std::optional<ProtectionError> CreateKey(const std::string& directory) {
  if (auto error = MakeDirectories(directory)) return error;
  unsigned char suffix[8];
  Key fresh;
  // The random suffix gives concurrent creators separate temporary names, so none writes into
  // another's file.
  if (RAND_bytes(suffix, sizeof(suffix)) != 1 ||
      RAND_bytes(fresh.data(), static_cast<int>(kKeyBytes)) != 1) {
    return Error(ProtectionErrorCode::kCryptoFailure,
                 "random generator failed");
  }
  const std::string temporary = absl::StrCat(
      directory, "/.", kProtectionKeyFileName, ".",
      absl::BytesToHexString(absl::string_view(
          reinterpret_cast<const char*>(suffix), sizeof(suffix))),
      ".tmp");
  // O_EXCL guarantees a new file. The mode is given at creation, so the key is at no moment
  // readable by others; the umask can only remove bits from it.
  Fd fd(::open(temporary.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               S_IRUSR | S_IWUSR));
  if (fd.get() < 0) {
    return Errno(ProtectionErrorCode::kNoKeyFile, "cannot create key file",
                 errno);
  }
  // From here on failures are collected instead of returned, so that the unlink at the end runs on
  // every path. The first error is the one kept.
  std::optional<ProtectionError> error;
  std::size_t done = 0;
  while (!error && done < kKeyBytes) {
    ssize_t n = ::write(fd.get(), fresh.data() + done, kKeyBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Errno(ProtectionErrorCode::kNoKeyFile, "cannot write key file",
                    errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The contents are flushed before the file gets its final name, so that name should not turn up
  // after a crash with a short or empty key behind it.
  if (!error && ::fsync(fd.get()) != 0) {
    error = Errno(ProtectionErrorCode::kNoKeyFile, "cannot write key file",
                  errno);
  }
  // Close comes first in the condition so that it runs even after an earlier error.
  if (!fd.Close() && !error) {
    error = Errno(ProtectionErrorCode::kNoKeyFile, "cannot write key file",
                  errno);
  }
  // link refuses an existing name, where rename would replace it and orphan values already sealed
  // under the other key. EEXIST therefore counts as success, and the caller must read the key from
  // the file instead of assuming its own was placed.
  if (!error && ::link(temporary.c_str(), KeyPath(directory).c_str()) != 0 &&
      errno != EEXIST) {
    error = Errno(ProtectionErrorCode::kNoKeyFile, "cannot place key file",
                  errno);
  }
  ::unlink(temporary.c_str());
  return error;
}

// Writes the first 8 bytes of SHA-256 over label and key to `id`, which must have room for
// kKeyIdBytes. Nothing is written there on failure.
std::optional<ProtectionError> KeyId(const Key& key, unsigned char* id) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  // sizeof counts the label's terminating zero byte, so that byte is hashed too. Switching to the
  // string length would change every key id.
  std::array<unsigned char, sizeof(kKeyIdLabel) + kKeyBytes> input;
  std::memcpy(input.data(), kKeyIdLabel, sizeof(kKeyIdLabel));
  std::memcpy(input.data() + sizeof(kKeyIdLabel), key.data(), kKeyBytes);
  const int rc = EVP_Digest(input.data(), input.size(), digest, &digest_length,
                            EVP_sha256(), nullptr);
  // Wiped before the result is looked at, so the copy of the key is gone on the failure path as
  // well.
  OPENSSL_cleanse(input.data(), input.size());
  if (rc != 1 || digest_length < kKeyIdBytes) {
    return Error(ProtectionErrorCode::kCryptoFailure, "digest failed");
  }
  std::memcpy(id, digest, kKeyIdBytes);
  OPENSSL_cleanse(digest, sizeof(digest));
  return std::nullopt;
}

ProtectionError CryptoFailure(absl::string_view step) {
  return Error(ProtectionErrorCode::kCryptoFailure,
               absl::StrCat("cipher failed at ", step));
}

// Builds the whole value in one buffer. For the 6-byte text "secret" the version is at 0, the key
// id at 1 to 8, the nonce at 9 to 20, the ciphertext at 21 to 26 and the tag at 27 to 42.
ProtectionResult Seal(const Key& key, absl::string_view plaintext) {
  // OpenSSL takes lengths as int. Leaving room for the overhead also keeps the sealed size within
  // the INT_MAX limit that Unprotect applies.
  if (plaintext.size() > static_cast<std::size_t>(INT_MAX) - kOverheadBytes) {
    return Error(ProtectionErrorCode::kCryptoFailure, "text too long");
  }
  std::string sealed(kOverheadBytes + plaintext.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(&sealed[0]);
  out[0] = kVersion;
  if (auto error = KeyId(key, out + 1)) return *error;
  unsigned char* nonce = out + kHeaderBytes;
  unsigned char* ciphertext = nonce + kNonceBytes;
  unsigned char* tag = ciphertext + plaintext.size();
  // The nonce must be new for each sealing: repeating one under the same key breaks both the
  // secrecy and the authentication of GCM.
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) {
    return Error(ProtectionErrorCode::kCryptoFailure,
                 "random generator failed");
  }
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce loaded, because the nonce is read at the length set before.
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr,
                         nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                          static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) !=
          1) {
    return CryptoFailure("set-up");
  }
  // A null output buffer marks the input as authenticated but not encrypted. The header bytes must
  // already be in place here.
  if (EVP_EncryptUpdate(context.get(), nullptr, &length, out,
                        static_cast<int>(kHeaderBytes)) != 1) {
    return CryptoFailure("header");
  }
  if (!plaintext.empty() &&
      EVP_EncryptUpdate(context.get(), ciphertext, &length,
                        reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) != 1) {
    return CryptoFailure("encryption");
  }
  // The tag covers header and ciphertext and can be fetched only after the final step.
  if (EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG,
                          static_cast<int>(kTagBytes), tag) != 1) {
    return CryptoFailure("tag");
  }
  return sealed;
}

// Needs at least kOverheadBytes of input, which Unprotect has checked. With less, the id
// comparison could read past the end and the length subtraction would wrap around.
ProtectionResult Open(const Key& key, absl::string_view sealed) {
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  unsigned char id[kKeyIdBytes];
  if (auto error = KeyId(key, id)) return *error;
  // Compared before decrypting because a wrong key and an altered value both fail the tag check in
  // the same way; this is what tells them apart for the user.
  if (std::memcmp(id, in + 1, kKeyIdBytes) != 0) {
    return Error(ProtectionErrorCode::kOtherKey, "made under another key");
  }
  const unsigned char* nonce = in + kHeaderBytes;
  const unsigned char* ciphertext = nonce + kNonceBytes;
  const std::size_t ciphertext_length = sealed.size() - kOverheadBytes;
  const unsigned char* tag = ciphertext + ciphertext_length;
  // The result cleanses the plaintext on every path.
  ProtectionResult opened(std::string(ciphertext_length, '\0'));
  // Decrypts straight into the result, so no other buffer here holds the plaintext.
  auto* out = reinterpret_cast<unsigned char*>(&opened.mutable_bytes()[0]);
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr,
                         nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                          static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) !=
          1) {
    return CryptoFailure("set-up");
  }
  if (EVP_DecryptUpdate(context.get(), nullptr, &length, in,
                        static_cast<int>(kHeaderBytes)) != 1) {
    return CryptoFailure("header");
  }
  if (ciphertext_length > 0 &&
      EVP_DecryptUpdate(context.get(), out, &length, ciphertext,
                        static_cast<int>(ciphertext_length)) != 1) {
    return CryptoFailure("decryption");
  }
  // The expected tag has to be set before the final step, which does the comparison. The cast is
  // there because the control call takes a non-const pointer; the tag is only read.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG,
                          static_cast<int>(kTagBytes),
                          const_cast<unsigned char*>(tag)) != 1) {
    return CryptoFailure("tag");
  }
  // Until this succeeds the decrypted bytes are unverified. Returning the error drops `opened`,
  // and its destructor wipes them.
  if (EVP_DecryptFinal_ex(context.get(), out + length, &length) != 1) {
    return Error(ProtectionErrorCode::kAltered, "value was altered");
  }
  return opened;
}

}  // namespace

ProtectionResult::ProtectionResult(std::string bytes)
    : bytes_(std::move(bytes)) {}
ProtectionResult::ProtectionResult(ProtectionError error)
    : error_(std::move(error)) {}
// Copies, then cleanses the source in place: moving a short string would
// leave its bytes behind in the source's inline buffer.
ProtectionResult::ProtectionResult(ProtectionResult&& other)
    : bytes_(other.bytes_), error_(std::move(other.error_)) {
  OPENSSL_cleanse(&other.bytes_[0], other.bytes_.size());
  other.bytes_.clear();
}
ProtectionResult::~ProtectionResult() {
  // Element 0 of an empty string may be addressed too, so an error result, which holds no bytes,
  // needs no special case.
  OPENSSL_cleanse(&bytes_[0], bytes_.size());
}

std::optional<std::string> DefaultProtectionKeyDirectory() {
  auto config = ::korvel::cloud::internal::GetEnv("XDG_CONFIG_HOME");
  // A relative path would depend on the current directory of the host process, so it is passed
  // over like an empty one.
  if (config && !config->empty() && (*config)[0] == '/') {
    return absl::StrCat(*config, "/tarnwell-odbc");
  }
  auto home = HomeDirectory();
  if (!home) return std::nullopt;
  return absl::StrCat(*home, "/.config/tarnwell-odbc");
}

ProtectionResult UserDataProtector::Protect(absl::string_view plaintext) const {
  auto directory =
      key_directory_ ? key_directory_ : DefaultProtectionKeyDirectory();
  if (!directory) {
    return Error(ProtectionErrorCode::kNoKeyFile, "no home directory");
  }
  Key key;
  auto error = ReadKey(*directory, key);
  // Only a missing key leads to creation. A refused file is reported and left alone, since
  // replacing it would orphan the values sealed under it.
  if (error && error->code == ProtectionErrorCode::kNoKeyFile) {
    error = CreateKey(*directory);
    // Reads the key back because another thread or process may have linked its own first; sealing
    // under the key made here could then never be undone.
    if (!error) error = ReadKey(*directory, key);
  }
  if (error) return *std::move(error);
  return Seal(key, plaintext);
}

ProtectionResult UserDataProtector::Unprotect(absl::string_view sealed) const {
  // The form is checked before the key is touched, so a foreign value is named as such even where
  // no key file exists. A 37-byte value passes and has an empty ciphertext.
  if (sealed.size() < kOverheadBytes) {
    return Error(ProtectionErrorCode::kNotStoredValue, "value too short");
  }
  if (static_cast<unsigned char>(sealed[0]) != kVersion) {
    return Error(ProtectionErrorCode::kNotStoredValue, "unknown value version");
  }
  // Open passes lengths to OpenSSL as int, so larger sizes must stop here.
  if (sealed.size() > static_cast<std::size_t>(INT_MAX)) {
    return Error(ProtectionErrorCode::kNotStoredValue, "value too long");
  }
  auto directory =
      key_directory_ ? key_directory_ : DefaultProtectionKeyDirectory();
  if (!directory) {
    return Error(ProtectionErrorCode::kNoKeyFile, "no home directory");
  }
  Key key;
  // A missing key stays an error here: a newly made one could not open an existing value.
  if (auto error = ReadKey(*directory, key)) return *std::move(error);
  return Open(key, sealed);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
