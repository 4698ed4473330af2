/*
 * Tests the hexadecimal helpers alone, then sealing and opening passwords with real keys kept in a
 * temporary directory. The fixture's protector creates its key on the first non-empty encryption,
 * so several tests depend on whether something was encrypted before. Failures are told apart by
 * the code and reason in the message, which ties these tests to the exact wording. The last test
 * passes a stored value between two processes.
 */
#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "absl/strings/match.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::ScopedTempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// As an array its sizeof counts the terminating zero, so sizeof minus 1 is the index of the first
// character after the prefix.
constexpr char kDecryptFailure[] = "Failed to decrypt password. Error code: ";

// The error code of a failed decryption, or -1 when it did not fail as one.
int DecryptCode(const odbc_internal::StatusRecordOr<std::string>& result) {
  if (result.ok() || !result.record()) return -1;
  const std::string& message = result.record()->message;
  // The size check demands at least one character beyond the code digit, as in "3 (value too
  // short)", so the index below stays in range.
  if (result.record()->sql_state != "HY000" ||
      !absl::StartsWith(message, kDecryptFailure) ||
      message.size() <= sizeof(kDecryptFailure)) {
    return -1;
  }
  // Reads a single digit, so a code of 10 or more would come back as its first digit.
  return message[sizeof(kDecryptFailure) - 1] - '0';
}

TEST(HexTextTest, BytesToHexStringAndBack) {
  // The explicit length matters for data with zero bytes: in the three-byte case below, a plain
  // literal would end before its first byte.
  EXPECT_EQ(BytesToHexString(std::string("\x0a\xff", 2)), "0x0AFF");
  EXPECT_EQ(BytesToHexString(""), "0x");
  EXPECT_EQ(BytesToHexString(std::string("\x00\x10\x7f", 3)), "0x00107F");
  // "0x0A" fails because 'x' is not a digit, which shows that the output of BytesToHexString
  // cannot be fed back with its prefix. "A " fails on the low digit rather than the high one.
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } const cases[] = {
      {"0AFF", std::string("\x0a\xff", 2)},
      {"0aff", std::string("\x0a\xff", 2)},
      {"ABC", std::string("\xab\x0c", 2)},  // an odd last digit alone
      {"", std::string()},
      {"0G", std::nullopt},
      {"0x0A", std::nullopt},
      {"A ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexStringToBytes(c.text), c.bytes) << c.text;
  }
}

// The key directory lies below the temporary one but is not created here. The members must keep
// their declaration order, since each is built from the one before it.
class PasswordProtectionTest : public ::testing::Test {
 protected:
  PasswordProtectionTest()
      : temp_("tw-password-"),
        directory_(temp_.path() + "/keys"),
        protector_(directory_) {}

  // A failure is recorded but does not stop the test; the caller then goes on with an empty text.
  std::string Encrypt(const std::string& password) {
    auto stored = EncryptPassword(password, protector_);
    EXPECT_TRUE(stored.ok()) << stored.record_or_success().message;
    return stored.ok() ? *stored : std::string();
  }

  ScopedTempDir temp_;
  std::string directory_;
  UserDataProtector protector_;
};

TEST_F(PasswordProtectionTest, RoundTrips) {
  // Covers the empty text, multi-byte UTF-8, a long value, and a zero byte in the middle, where
  // the length 9 keeps the part after the zero.
  const std::string passwords[] = {
      "", "p\xc3\xa4ssw\xc3\xb6rd \xf0\x9f\x94\x91", std::string(10240, 'k'),
      std::string("with\0zero", 9)};
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password.size());
    const std::string stored = Encrypt(password);
    if (password.empty()) {
      EXPECT_EQ(stored, "");
    } else {
      // Upper-case hexadecimal of version, key id, nonce, text and tag.
      EXPECT_EQ(stored.size(), 2 * (37 + password.size()));
      EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"),
                std::string::npos);
    }
    auto decrypted = DecryptPassword(stored, protector_);
    ASSERT_TRUE(decrypted.ok()) << decrypted.record_or_success().message;
    EXPECT_EQ(*decrypted, password);
  }
}

TEST_F(PasswordProtectionTest, AnEmptyPasswordNeedsNoKey) {
  EXPECT_EQ(Encrypt(""), "");
  struct stat status;
  // stat must fail: a directory found here would mean that the empty password had gone as far as
  // making a key.
  EXPECT_NE(::stat(directory_.c_str(), &status), 0);
}

TEST_F(PasswordProtectionTest, EverySingleByteFlipIsCaught) {
  const std::string stored = Encrypt("hunter2");
  // The flips hit the stored characters, not the sealed bytes. "hunter2" gives 2 * (37 + 7) = 88
  // characters and so 704 altered texts.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string altered = stored;
      altered[i] = static_cast<char>(altered[i] ^ (1 << bit));
      const int code = DecryptCode(DecryptPassword(altered, protector_));
      // Which code appears depends on the flip: '0' with bit 4 changed is a space and fails the
      // form check with 3, while with bit 0 changed it is '1' and reaches the protector.
      EXPECT_TRUE(code == 3 || code == 4 || code == 5)
          << "position " << i << " bit " << bit << " code " << code;
    }
  }
}

TEST_F(PasswordProtectionTest, EachFailureHasItsOwnText) {
  const std::string stored = Encrypt("hunter2");
  // Blob byte 0 is the version, 1 to 8 the key id, the last 16 the tag.
  std::string other_version = stored;
  // Character 1 is the low digit of the version byte; the text stays valid hexadecimal, so the
  // refusal has to come from the version check.
  other_version[1] = '3';
  std::string altered_tag = stored;
  // Picks a digit that differs from the present one, so the tag is certain to change.
  altered_tag.back() = altered_tag.back() == '0' ? '1' : '0';
  UserDataProtector another_key(temp_.path() + "/other");
  // Creates a key in the second directory. Without it the case would report a missing key file
  // instead of a different key.
  ASSERT_TRUE(EncryptPassword("x", another_key).ok());
  UserDataProtector no_key(temp_.path() + "/none");
  // The prefix, lower case and odd length cases stop at the form check, before any key is needed.
  // The Windows value has an even length and only upper-case digits, so it passes that check and
  // is refused for its version.
  struct Case {
    const char* name;
    std::string stored;
    const UserDataProtector* protector;
    std::string message;
  } const cases[] = {
      {"no key file", stored, &no_key,
       "Failed to decrypt password. Error code: 1 (no key file)"},
      {"another key", stored, &another_key,
       "Failed to decrypt password. Error code: 4 (made under another key)"},
      {"altered", altered_tag, &protector_,
       "Failed to decrypt password. Error code: 5 (value was altered)"},
      {"other version", other_version, &protector_,
       "Failed to decrypt password. Error code: 3 (unknown value version)"},
      {"with the hex prefix", "0x" + stored, &protector_,
       "Failed to decrypt password. Error code: 3 (not upper-case "
       "hexadecimal)"},
      {"lower case", "0a1b", &protector_,
       "Failed to decrypt password. Error code: 3 (not upper-case "
       "hexadecimal)"},
      {"odd length", stored.substr(1), &protector_,
       "Failed to decrypt password. Error code: 3 (not upper-case "
       "hexadecimal)"},
      {"made by Windows data protection",
       "01000000D08C9DDF0115D1118C7A00C04FC297EB01000000" + std::string(160, 'A'),
       &protector_,
       "Failed to decrypt password. Error code: 3 (unknown value version)"},
      {"too short", "01", &protector_,
       "Failed to decrypt password. Error code: 3 (value too short)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = DecryptPassword(c.stored, *c.protector);
    ASSERT_FALSE(result.ok());
    // The record must be present before the lines below dereference it.
    ASSERT_TRUE(result.record().has_value());
    EXPECT_EQ(result.record()->sql_state, "HY000");
    EXPECT_EQ(result.record()->message, c.message);
    EXPECT_EQ(result.GetReturnCode(), SQL_ERROR);
  }
}

TEST_F(PasswordProtectionTest, AFailedEncryptionIsAnErrorNotAnEmptyText) {
  // The key directory cannot be made below a regular file.
  const std::string file = temp_.path() + "/file";
  std::ofstream(file) << "x";
  auto under_file = EncryptPassword("secret", UserDataProtector(file + "/keys"));
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.record()->sql_state, "HY000");
  // The message ends after the code, since the reason for a failed encryption goes only to the
  // log.
  EXPECT_EQ(under_file.record()->message,
            "Failed to encrypt password. Error code: 1");
  // A refused key is not replaced.
  Encrypt("first");
  // The encryption above made the key file that this opens to other users. ASSERT is used because
  // with unchanged permissions the next encryption would simply succeed.
  ASSERT_EQ(::chmod((directory_ + "/" + kProtectionKeyFileName).c_str(), 0644),
            0);
  auto refused = EncryptPassword("secret", protector_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.record()->message,
            "Failed to encrypt password. Error code: 2");
}

TEST_F(PasswordProtectionTest, AValueStoredByOneProcessOpensInAnother) {
  // The child's memory is not visible to the parent, so the stored text is handed over in a file.
  const std::string out = temp_.path() + "/stored.txt";
  // The child makes the key and stores the value; it exits without running
  // destructors, so the temporary directory stays for the parent.
  EXPECT_EXIT(
      {
        auto stored = EncryptPassword("cross-process", protector_);
        std::ofstream(out) << (stored.ok() ? *stored : std::string());
        _exit(stored.ok() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(out);
  std::string stored;
  std::getline(in, stored);
  // The child writes an empty text on failure, and an empty text would decrypt without error, so
  // it has to be ruled out first.
  ASSERT_FALSE(stored.empty());
  // The parent has encrypted nothing itself, so the key can only come from the directory the child
  // wrote it to.
  auto decrypted = DecryptPassword(stored, protector_);
  ASSERT_TRUE(decrypted.ok()) << decrypted.record_or_success().message;
  EXPECT_EQ(*decrypted, "cross-process");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
