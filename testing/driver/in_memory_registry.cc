/*
 * Keeps a registry as a flat, sorted map from full path to key, so the hierarchy exists only in
 * the path text. The setup methods create a key with its parents, then set values or failure marks
 * that the two readers turn into results. Public methods take the mutex and `AddKeyLocked` expects
 * it held, since a thread must not lock a `std::mutex` twice.
 */
#include "testing/driver/in_memory_registry.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

void InMemoryRegistry::AddKeyLocked(const std::string& path) {
  // Indexing creates a missing key and leaves an existing one's values and failure marks alone.
  // Adding `A\B\C` also creates `A\B` and `A`.
  keys_[path];
  // Parents are every prefix ending before a single backslash separator.
  for (std::size_t i = path.rfind('\\'); i != std::string::npos && i > 0;
       i = path.rfind('\\', i - 1)) {
    keys_[path.substr(0, i)];
  }
}

void InMemoryRegistry::SetValue(const std::string& path,
                                const std::string& name,
                                const std::string& value) {
  std::lock_guard<std::mutex> lock(mu_);
  AddKeyLocked(path);
  auto& values = keys_[path].values;
  // Names compare exactly, case included; a repeated one has its value replaced in place.
  for (auto& entry : values) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  values.emplace_back(name, value);
}

void InMemoryRegistry::AddKey(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  AddKeyLocked(path);
}

void InMemoryRegistry::FailOpen(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  AddKeyLocked(path);
  keys_[path].fail_open = true;
}

void InMemoryRegistry::FailListing(const std::string& path, int error_code) {
  std::lock_guard<std::mutex> lock(mu_);
  AddKeyLocked(path);
  // 0 stands for no failure, so passing it makes listing work again. `ReadValues` ignores this
  // mark.
  keys_[path].listing_error = error_code;
}

RegistryKeyValues InMemoryRegistry::ReadValues(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mu_);
  RegistryKeyValues result;
  auto found = keys_.find(path);
  if (found == keys_.end() || found->second.fail_open) {
    // True for a key that exists but fails to open, which separates it from a missing key; the
    // error text is the same.
    result.unreadable = found != keys_.end();
    result.error = "cannot open " + path;
    return result;
  }
  result.opened = true;
  result.values = found->second.values;
  return result;
}

RegistrySubkeys InMemoryRegistry::ListSubkeys(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mu_);
  RegistrySubkeys result;
  auto found = keys_.find(path);
  if (found == keys_.end() || found->second.fail_open) return result;
  result.opened = true;
  if (found->second.listing_error != 0) {
    result.error_code = found->second.listing_error;
    result.error = "cannot list " + path;
    return result;
  }
  const std::string prefix = path + "\\";
  for (const auto& key : keys_) {
    if (key.first.size() <= prefix.size() ||
        key.first.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    std::string rest = key.first.substr(prefix.size());
    // Listing `A` accepts `A\B` but skips `A\B\C`, whose rest `B\C` still holds a separator.
    if (rest.find('\\') == std::string::npos) result.names.push_back(rest);
  }
  return result;
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
