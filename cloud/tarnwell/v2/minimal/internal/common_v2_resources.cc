/*
 * Parses JSON text and moves single members between JSON and C++ fields. Readers look a member up
 * with `FindMember`, treat an absent one as nothing to do or as -1, and raise a wrong type through
 * `ThrowTypeError`. The 64-bit readers go through `JsonGetInt64`, which also takes decimal text,
 * and the `JsonGetNonNegative` overloads drop its negative results, so the -1 for an absent member
 * leaves their target alone. Writers store 64-bit values as decimal text or as a bare number.
 */
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

#include <cmath>
#include <limits>
#include <string>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::std::chrono::milliseconds;
using ::std::chrono::system_clock;

// Converting an out-of-range double to an integer is undefined, so the range is tested first. For
// 32 bits, 3e9 gives 2147483647, -2.9 gives -2 and NaN gives 0.
template <typename Int>
Int SaturateTo(double value) {
  if (std::isnan(value)) return 0;
  // Compare against the limits as doubles; the upper limit of a 64-bit
  // integer is not exactly representable, so test with >= on 2^63.
  constexpr auto kMin = static_cast<double>(std::numeric_limits<Int>::min());
  // Halving first avoids overflow in max + 1: for 32 bits, 1073741823 + 1 is 2^30, and doubling it
  // as a double gives exactly 2^31.
  constexpr auto kMaxPlusOne =
      static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  if (value <= kMin) return std::numeric_limits<Int>::min();
  if (value >= kMaxPlusOne) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);  // truncates toward zero
}

// strtoll's reading without the locale: blanks, one sign, digits.
std::int64_t ParseDecimalPrefix(std::string const& text) {
  // Reading stops at the first character that does not fit: " -12ab" gives -12, and text without
  // leading digits gives 0.
  std::size_t i = 0;
  auto const n = text.size();
  while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number, whose range holds the 64-bit minimum.
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (overflow) continue;
    int const digit = text[i] - '0';
    // Tests for overflow before multiplying. Division rounds toward zero, so after
    // 922337203685477580 a digit 8 still fits, reaching the minimum exactly, and a 9 does not.
    if (value < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) {
    return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  }
  if (negative) return value;
  // Positive 9223372036854775808 also reaches the minimum, whose negation would overflow.
  if (value == kMin) return std::numeric_limits<std::int64_t>::max();
  return -value;
}

system_clock::time_point EpochPlusMillis(std::int64_t ms) {
  // The clock's own range, in whole milliseconds.
  auto const max_ms =
      std::chrono::duration_cast<milliseconds>(system_clock::duration::max())
          .count();
  // Only the upper end is clamped; the caller passes a non-negative count. With a nanosecond clock
  // the cap is 9223372036854 ms, and more would overflow in the conversion.
  if (ms > max_ms) ms = max_ms;
  return system_clock::time_point(
      std::chrono::duration_cast<system_clock::duration>(milliseconds(ms)));
}

}  // namespace

std::int32_t SaturateToInt32(double value) {
  return SaturateTo<std::int32_t>(value);
}

std::int64_t SaturateToInt64(double value) {
  return SaturateTo<std::int64_t>(value);
}

// Returns a discarded value, without throwing, both for malformed text and for nesting beyond
// `kMaxJsonDepth`; `is_discarded()` tells either from a parsed result.
nlohmann::json ParseJsonDepthCapped(absl::string_view text) {
  bool too_deep = false;
  // The callback sees the number of enclosing containers at each start.
  nlohmann::json::parser_callback_t limit =
      [&too_deep](int depth, nlohmann::json::parse_event_t event,
                  nlohmann::json& /*parsed*/) {
        if (event != nlohmann::json::parse_event_t::object_start &&
            event != nlohmann::json::parse_event_t::array_start) {
          return !too_deep;
        }
        // The outermost container has depth 0, so exactly `kMaxJsonDepth` nested containers pass
        // and the next one trips the flag.
        if (depth >= kMaxJsonDepth) too_deep = true;
        return !too_deep;
      };
  auto result = nlohmann::json::parse(text.begin(), text.end(), limit,
                                      /*allow_exceptions=*/false,
                                      /*ignore_comments=*/false);
  // Refusing a value in the callback drops it but is no parse error, so the flag must turn the
  // whole result into a discarded one.
  if (too_deep) return nlohmann::json(nlohmann::json::value_t::discarded);
  return result;
}

// The pointer refers into `json`, so it is good only while that value lives and the member stays
// in place.
nlohmann::json const* FindMember(nlohmann::json const& json, char const* key) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(key);
  if (it == json.end()) return nullptr;
  return &*it;
}

void ThrowTypeError(char const* prefix, nlohmann::json const& found) {
  throw nlohmann::json::type_error::create(
      302, std::string(prefix) + found.type_name(), &found);
}

// The result tells whether the member was present, not whether `target` changed: null returns true
// and leaves it alone.
bool JsonGetString(std::string& target, nlohmann::json const& json,
                   char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  if (!member->is_string()) ThrowTypeError("type must be string, but is ", *member);
  target = member->get_ref<std::string const&>();
  return true;
}

bool JsonGetBool(bool& target, nlohmann::json const& json, char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  if (!member->is_boolean()) {
    ThrowTypeError("type must be boolean, but is ", *member);
  }
  target = member->get<bool>();
  return true;
}

bool JsonGetInt(std::int32_t& target, nlohmann::json const& json,
                char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  switch (member->type()) {
    case nlohmann::json::value_t::null:
      return true;
    case nlohmann::json::value_t::boolean:
      target = member->get<bool>() ? 1 : 0;
      return true;
    case nlohmann::json::value_t::number_integer:
      target = static_cast<std::int32_t>(static_cast<std::uint32_t>(
          member->get<std::int64_t>()));
      return true;
    case nlohmann::json::value_t::number_unsigned:
      // Whole numbers keep their low 32 bits, 4294967297 giving 1, while floats saturate, 1e10
      // giving 2147483647.
      target = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(member->get<std::uint64_t>()));
      return true;
    case nlohmann::json::value_t::number_float:
      target = SaturateToInt32(member->get<double>());
      return true;
    default:
      ThrowTypeError("type must be number, but is ", *member);
  }
}

bool JsonGetDouble(double& target, nlohmann::json const& json, char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return false;
  if (member->is_null()) return true;
  if (!member->is_number()) ThrowTypeError("type must be number, but is ", *member);
  target = member->get<double>();
  return true;
}

// Null throws here, unlike in the getters above, and so does a boolean.
std::int64_t JsonGetInt64(nlohmann::json const& json, char const* key) {
  auto const* member = FindMember(json, key);
  if (member == nullptr) return -1;
  switch (member->type()) {
    case nlohmann::json::value_t::string:
      return ParseDecimalPrefix(member->get_ref<std::string const&>());
    case nlohmann::json::value_t::number_integer:
      return member->get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned:
      // Values from 2^63 up turn negative, 18446744073709551615 into -1, and the non-negative
      // readers then skip them.
      return static_cast<std::int64_t>(member->get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return SaturateToInt64(member->get<double>());
    default:
      ThrowTypeError("type must be number, but is ", *member);
  }
}

void JsonGetNonNegative(std::int32_t& target, nlohmann::json const& json,
                        char const* key) {
  auto const v = JsonGetInt64(json, key);
  if (v >= 0) {
    // 4294967301 passes the sign test on 64 bits and is then stored as 5.
    target = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
}

void JsonGetNonNegative(std::int64_t& target, nlohmann::json const& json,
                        char const* key) {
  auto const v = JsonGetInt64(json, key);
  if (v >= 0) target = v;
}

void JsonGetNonNegative(std::chrono::milliseconds& target,
                        nlohmann::json const& json, char const* key) {
  auto const v = JsonGetInt64(json, key);
  if (v >= 0) target = milliseconds(v);
}

void JsonGetNonNegative(std::chrono::hours& target, nlohmann::json const& json,
                        char const* key) {
  auto const v = JsonGetInt64(json, key);
  // The hours are held as a 32-bit count: keep the low 32 bits like the
  // other 32-bit targets.
  if (v >= 0) {
    target = std::chrono::hours(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  }
}

void JsonGetNonNegative(std::chrono::system_clock::time_point& target,
                        nlohmann::json const& json, char const* key) {
  auto const v = JsonGetInt64(json, key);
  if (v >= 0) target = EpochPlusMillis(v);
}

void JsonSetInt64String(nlohmann::json& json, char const* key,
                        std::int64_t value) {
  json[key] = std::to_string(value);
}

void JsonSetInt64String(nlohmann::json& json, char const* key,
                        std::chrono::milliseconds value) {
  json[key] = std::to_string(value.count());
}

void JsonSetInt64Number(nlohmann::json& json, char const* key,
                        std::int64_t value) {
  json[key] = value;
}

void JsonSetTimeMillis(nlohmann::json& json, char const* key,
                       std::chrono::system_clock::time_point value) {
  // Parts of a millisecond are cut toward zero. A time before the epoch by a millisecond or more
  // is written as a negative count, which the time reader above ignores.
  json[key] = std::to_string(
      std::chrono::duration_cast<milliseconds>(value.time_since_epoch())
          .count());
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
