#include "cloud/options.h"

#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace internal {

Options MergeOptions(Options preferred, Options alternatives) {
  if (preferred.m_.empty()) return alternatives;
  for (auto& kv : alternatives.m_) {
    // try_emplace() moves nothing when `preferred` already holds the tag.
    preferred.m_.try_emplace(kv.first, std::move(kv.second));
  }
  return preferred;
}

void CheckExpectedOptionsImpl(std::set<std::type_index> const& expected,
                              Options const& opts, char const* caller) {
  for (auto const& kv : opts.m_) {
    if (expected.count(kv.first) != 0) continue;
    KV_LOG(WARNING) << caller
                    << ": Unexpected option (mangled name): " << kv.first.name();
  }
}

namespace {

std::shared_ptr<Options const>& ThreadCurrentOptions() {
  thread_local auto current = std::make_shared<Options const>();
  return current;
}

}  // namespace

Options const& CurrentOptions() { return *ThreadCurrentOptions(); }

std::shared_ptr<Options const> SaveCurrentOptions() {
  return ThreadCurrentOptions();
}

OptionsSpan::OptionsSpan(Options opts)
    : OptionsSpan(std::make_shared<Options const>(std::move(opts))) {}

OptionsSpan::OptionsSpan(std::shared_ptr<Options const> opts) {
  // A null pointer installs empty options, so CurrentOptions() stays valid.
  if (!opts) opts = std::make_shared<Options const>();
  previous_ = std::exchange(ThreadCurrentOptions(), std::move(opts));
}

OptionsSpan::~OptionsSpan() {
  ThreadCurrentOptions() = std::move(previous_);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
