/*
 * Parses, checks, edits and prints the trace state list. `FromHeader` splits the text at commas
 * and runs each member through the same key and value checks that `Set` uses, so the entries it
 * stores can be joined again by `ToHeader` without escaping. Edits build a new object and leave
 * the source alone, which lets holders share one instance. List order matters: the newest entry
 * stands first.
 */
#include "opentelemetry/trace/trace_state.h"

#include <memory>

namespace opentelemetry {
namespace trace {
namespace {

bool IsLowerAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsKeyChar(char c) {
  return IsLowerAlnum(c) || c == '_' || c == '-' || c == '*' || c == '/';
}

// A simple key: lcalpha followed by up to 255 key characters.
bool IsValidSimpleKey(nostd::string_view key, std::size_t max_size) {
  if (key.empty() || key.size() > max_size) return false;
  if (!(key[0] >= 'a' && key[0] <= 'z')) return false;
  for (char c : key) {
    if (!IsKeyChar(c)) return false;
  }
  return true;
}

// A multi-tenant key: tenant@system, tenant up to 241 characters starting
// with a letter or digit, system up to 14 starting with a letter.
bool IsValidTenantKey(nostd::string_view key) {
  // The caller has already found an '@', so `at + 1` is in range. A second '@' would land in the
  // system part and fail its character check.
  auto at = key.find('@');
  auto tenant = key.substr(0, at);
  auto system = key.substr(at + 1);
  if (tenant.empty() || tenant.size() > 241 || !IsLowerAlnum(tenant[0])) {
    return false;
  }
  for (char c : tenant) {
    if (!IsKeyChar(c)) return false;
  }
  return IsValidSimpleKey(system, 14);
}

nostd::string_view TrimOws(nostd::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

nostd::shared_ptr<TraceState> TraceState::GetDefault() {
  // The pointer is never freed, so the shared empty state stays usable during process exit.
  static auto const* const kDefault =
      new nostd::shared_ptr<TraceState>(std::make_shared<TraceState>());
  return *kDefault;
}

bool TraceState::IsValidKey(nostd::string_view key) {
  if (key.size() > static_cast<std::size_t>(kKeyMaxSize)) return false;
  if (key.find('@') == nostd::string_view::npos) {
    return IsValidSimpleKey(key, kKeyMaxSize);
  }
  return IsValidTenantKey(key);
}

bool TraceState::IsValidValue(nostd::string_view value) {
  if (value.empty() || value.size() > static_cast<std::size_t>(kValueMaxSize)) {
    return false;
  }
  for (char c : value) {
    // Bytes above 0x7F fail whether char is signed (they are negative, below 0x20) or unsigned
    // (above 0x7E).
    if (c < 0x20 || c > 0x7E || c == ',' || c == '=') return false;
  }
  return value.back() != ' ';
}

nostd::shared_ptr<TraceState> TraceState::FromHeader(nostd::string_view header) {
  auto result = std::make_shared<TraceState>();
  std::size_t begin = 0;
  // The `<=` allows a last pass at the very end: "a=1," gives an empty second member, which is
  // skipped, while "a=1" leaves begin at 4, past size 3, and stops.
  while (begin <= header.size()) {
    auto end = header.find(',', begin);
    if (end == nostd::string_view::npos) end = header.size();
    auto member = TrimOws(header.substr(begin, end - begin));
    begin = end + 1;
    if (member.empty()) continue;  // empty list members are allowed
    // Splits at the first '='; a further one stays in the value and makes it invalid.
    auto eq = member.find('=');
    // One bad member discards the whole header, including entries already parsed.
    if (eq == nostd::string_view::npos) return GetDefault();
    auto key = member.substr(0, eq);
    auto value = member.substr(eq + 1);
    if (!IsValidKey(key) || !IsValidValue(value)) return GetDefault();
    for (auto const& e : result->entries_) {
      if (e.first == key) return GetDefault();  // duplicate keys are invalid
    }
    if (result->entries_.size() >= static_cast<std::size_t>(kMaxKeyValuePairs)) {
      return GetDefault();
    }
    result->entries_.emplace_back(std::string(key), std::string(value));
  }
  return result;
}

std::string TraceState::ToHeader() const {
  std::string header;
  for (auto const& e : entries_) {
    // Keys are never empty, so an empty header means that this is the first entry.
    if (!header.empty()) header += ',';
    header += e.first;
    header += '=';
    header += e.second;
  }
  return header;
}

// Leaves `value` untouched when the key is absent.
bool TraceState::Get(nostd::string_view key, std::string& value) const noexcept {
  for (auto const& e : entries_) {
    if (e.first == key) {
      value = e.second;
      return true;
    }
  }
  return false;
}

nostd::shared_ptr<TraceState> TraceState::Set(nostd::string_view key,
                                              nostd::string_view value) const {
  auto result = std::make_shared<TraceState>(*this);
  if (!IsValidKey(key) || !IsValidValue(value)) return result;
  // The old entry goes before the limit is checked, so a full list of 32 can still update one of
  // its own keys (31 remain, then 32), while a new key is refused.
  auto without = Delete(key);
  if (without->entries_.size() >= static_cast<std::size_t>(kMaxKeyValuePairs)) {
    return result;
  }
  without->entries_.insert(without->entries_.begin(),
                           {std::string(key), std::string(value)});
  return without;
}

nostd::shared_ptr<TraceState> TraceState::Delete(nostd::string_view key) const {
  auto result = std::make_shared<TraceState>();
  for (auto const& e : entries_) {
    if (e.first != key) result->entries_.push_back(e);
  }
  return result;
}

// The views passed to the callback point into this object's strings and must not outlive it.
bool TraceState::GetAllEntries(
    nostd::function_ref<bool(nostd::string_view, nostd::string_view)> callback)
    const noexcept {
  for (auto const& e : entries_) {
    if (!callback(e.first, e.second)) return false;
  }
  return true;
}

}  // namespace trace
}  // namespace opentelemetry
