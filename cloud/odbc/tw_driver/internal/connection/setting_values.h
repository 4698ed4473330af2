// Reading connection settings by kind: whole numbers in a range, choices
// among a few numbers, and booleans.
//
// `SettingReader` works on the upper-case key map of a connect. Each read
// names the key as users write it ("MaxThreads"), looks up its upper-case
// form (a missing key is inserted with an empty value, as the rest of the
// set-up does) and gives the setting's default for an absent or empty value,
// which is what the setup writes for "not set". A value the setting cannot
// use gives the default too and records a refusal that names the key, the
// value and what the key takes; only the first refusal is kept, and the
// connect answers it (HY024) instead of connecting with a value the user
// did not mean.
//
//   SettingReader read(keys);
//   c.MaxThreads = read.Integer(kMaxThreadsSetting);
//   c.EnableSession = read.Boolean("EnableSession", false);
//   if (!read.refusal().empty()) ...
//
// A new numeric key is one more `IntegerSetting` constant and one read.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_SETTING_VALUES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_SETTING_VALUES_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// A setting that takes a whole number from `minimum` to `maximum`.
struct IntegerSetting {
  const char* key;  // as users write it
  std::int64_t minimum;
  std::int64_t maximum;
  // The value of an absent or empty key; named in refusals as the default
  // when it lies in the range (a key without default has one outside it).
  std::int64_t absent;
};

// One value a choice setting takes, and what it means.
struct SettingChoice {
  std::int64_t value;
  const char* meaning;
};

// The whole number that `text` is: optional blanks around an optional "+"
// or "-" and decimal digits, nothing else; nothing when it is not one or
// lies beyond the signed 64-bit range.
std::optional<std::int64_t> ParseWholeNumber(absl::string_view text);

// The truth `text` names: 1, 0, true or false in any letter case (blanks
// around them allowed); nothing for any other text.
std::optional<bool> ParseBooleanSetting(absl::string_view text);

// The refusal of `value` for `key`, naming both and what the key takes:
// `Invalid value "abc" for MaxThreads; it takes a whole number from 1 to
// 2147483647`.
std::string SettingRefusal(absl::string_view key, absl::string_view value,
                           absl::string_view accepted);

class SettingReader {
 public:
  explicit SettingReader(ConnectionKeyMap& keys) : keys_(keys) {}

  // The value of `key` as it stands (inserted empty when missing).
  const std::string& Text(absl::string_view key);

  // A whole number within the setting's range, or its `absent` value.
  std::int64_t Integer(const IntegerSetting& setting);

  // One of `choices`, or `absent`.
  std::int64_t Choice(absl::string_view key,
                      std::initializer_list<SettingChoice> choices,
                      std::int64_t absent);

  // 1, 0, true or false in any letter case, or `absent`.
  bool Boolean(absl::string_view key, bool absent);

  // Records `message` unless a refusal is already recorded.
  void Refuse(std::string message);
  // The first refusal; empty when every value read was usable.
  const std::string& refusal() const { return refusal_; }

 private:
  ConnectionKeyMap& keys_;
  std::string refusal_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_SETTING_VALUES_H_
