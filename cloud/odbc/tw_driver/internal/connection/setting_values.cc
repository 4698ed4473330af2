/*
 * Turns the text of connection settings into numbers and booleans, and words a refusal for text
 * that does not fit. A typed read fetches its value through Text, which adds a missing key to the
 * caller's map, then parses it and checks it against the range or choices. A value that fails goes
 * through Refuse and the read still returns the default, so a caller has to look at refusal()
 * after its reads to tell a bad value from an unset one.
 */
#include "cloud/odbc/tw_driver/internal/connection/setting_values.h"

#include <limits>
#include <utility>

#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

std::string UpperKey(absl::string_view key) {
  return absl::AsciiStrToUpper(key);
}

std::string WholeNumberRange(const IntegerSetting& setting) {
  std::string text = absl::StrCat("a whole number from ", setting.minimum,
                                  " to ", setting.maximum);
  if (setting.absent >= setting.minimum && setting.absent <= setting.maximum) {
    absl::StrAppend(&text, " (default ", setting.absent, ")");
  }
  return text;
}

// "0 (a), 1 (b) or 3 (c)".
std::string ChoiceList(std::initializer_list<SettingChoice> choices) {
  std::string text;
  std::size_t i = 0;
  for (const SettingChoice& choice : choices) {
    // The separator goes before each choice but the first; with two choices, i is 1 at the second
    // and 1 + 1 equals the size, giving "0 (zero) or 1 (one)".
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    absl::StrAppend(&text, choice.value, " (", choice.meaning, ")");
    ++i;
  }
  return text;
}

}  // namespace

std::optional<std::int64_t> ParseWholeNumber(absl::string_view text) {
  text = absl::StripAsciiWhitespace(text);
  bool negative = false;
  // At most one sign is removed, and blanks after it are not stripped, so "- 1" and "+-1" fail at
  // the digit check.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated negatively so that the most negative number fits too.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    if (!absl::ascii_isdigit(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
    const int digit = c - '0';
    // Tests for overflow before multiplying. With value -922337203685477580, digit 8 gives a limit
    // of -922337203685477580 and passes, while digit 9 gives -922337203685477579 and is turned
    // down.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The lowest number has no positive counterpart in 64 bits, so negating it would overflow.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

// Compares words rather than numbers, so "01" and "+1" are not booleans here, though Choice would
// read both as 1.
std::optional<bool> ParseBooleanSetting(absl::string_view text) {
  const std::string word =
      absl::AsciiStrToLower(absl::StripAsciiWhitespace(text));
  if (word == "1" || word == "true") return true;
  if (word == "0" || word == "false") return false;
  return std::nullopt;
}

std::string SettingRefusal(absl::string_view key, absl::string_view value,
                           absl::string_view accepted) {
  return absl::StrCat("Invalid value \"", value, "\" for ", key,
                      "; it takes ", accepted);
}

// The reference points into the caller's map; std::map keeps it valid when later reads insert
// other keys.
const std::string& SettingReader::Text(absl::string_view key) {
  return keys_[UpperKey(key)];
}

// Only a truly empty value counts as unset. A value of blanks alone reaches the parser, yields no
// number and is refused.
std::int64_t SettingReader::Integer(const IntegerSetting& setting) {
  const std::string& value = Text(setting.key);
  if (value.empty()) return setting.absent;
  const std::optional<std::int64_t> number = ParseWholeNumber(value);
  if (number && *number >= setting.minimum && *number <= setting.maximum) {
    return *number;
  }
  Refuse(SettingRefusal(setting.key, value, WholeNumberRange(setting)));
  return setting.absent;
}

// `absent` is returned without being checked against `choices`, and the refusal text does not
// mention it.
std::int64_t SettingReader::Choice(absl::string_view key,
                                   std::initializer_list<SettingChoice> choices,
                                   std::int64_t absent) {
  const std::string& value = Text(key);
  if (value.empty()) return absent;
  const std::optional<std::int64_t> number = ParseWholeNumber(value);
  for (const SettingChoice& choice : choices) {
    if (number && *number == choice.value) return choice.value;
  }
  Refuse(SettingRefusal(key, value, ChoiceList(choices)));
  return absent;
}

bool SettingReader::Boolean(absl::string_view key, bool absent) {
  const std::string& value = Text(key);
  if (value.empty()) return absent;
  const std::optional<bool> truth = ParseBooleanSetting(value);
  if (truth) return *truth;
  Refuse(SettingRefusal(
      key, value,
      absl::StrCat("1, 0, true or false in any letter case (default ",
                   absent ? "true" : "false", ")")));
  return absent;
}

// Every refusal is logged, even those not kept. The log line comes first because the move may
// empty `message`.
void SettingReader::Refuse(std::string message) {
  TW_LOG(ERROR) << "ConnectionHandle::SetUp:: " << message;
  if (refusal_.empty()) refusal_ = std::move(message);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
