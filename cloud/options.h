// `Options`: the one configuration container of the client library.
//
// An option is an empty tag type whose nested `Type` names its value type:
//
//   struct EndpointOption { using Type = std::string; };
//   auto opts = Options{}.set<EndpointOption>("localhost:8080");
//
// `Options` maps each tag to at most one value. Reading a tag that was never
// set returns a shared default value of its value type and never inserts.
// Each thread has current options, installed for the duration of a call with
// `internal::OptionsSpan`, so deeper layers need not have them passed down.
#ifndef KORVEL_CLOUD_OPTIONS_H
#define KORVEL_CLOUD_OPTIONS_H

#include <memory>
#include <set>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace korvel {
namespace cloud {

class Options;

namespace internal {
Options MergeOptions(Options preferred, Options alternatives);
void CheckExpectedOptionsImpl(std::set<std::type_index> const& expected,
                              Options const& opts, char const* caller);

// The value type of option tag T.
template <typename T>
using OptionValueType = typename T::Type;

// The shared default of a value type: value-initialised on first use and
// never freed, shared by every tag with that value type.
template <typename V>
V const& DefaultValue() {
  static auto const* const kDefault = new V{};
  return *kDefault;
}
}  // namespace internal

class Options {
 public:
  Options() = default;
  // Copies clone every held value. Policy options hold shared pointers, so
  // copies share the policy objects themselves.
  Options(Options const& rhs) {
    for (auto const& kv : rhs.m_) m_.emplace(kv.first, kv.second->Clone());
  }
  Options& operator=(Options const& rhs) {
    Options tmp(rhs);
    std::swap(m_, tmp.m_);
    return *this;
  }
  // Moving transfers the map and leaves the source empty.
  Options(Options&& rhs) noexcept : m_(std::move(rhs.m_)) { rhs.m_.clear(); }
  Options& operator=(Options&& rhs) noexcept {
    m_ = std::move(rhs.m_);
    rhs.m_.clear();
    return *this;
  }

  // Stores `v` under T, replacing any earlier value.
  template <typename T>
  Options& set(internal::OptionValueType<T> v) {
    m_[typeid(T)] = std::make_unique<Data<T>>(std::move(v));
    return *this;
  }

  template <typename T>
  bool has() const {
    return m_.find(typeid(T)) != m_.end();
  }

  // The stored value, or the value type's shared default when absent.
  template <typename T>
  internal::OptionValueType<T> const& get() const {
    auto const it = m_.find(typeid(T));
    if (it == m_.end()) {
      return internal::DefaultValue<internal::OptionValueType<T>>();
    }
    return *static_cast<internal::OptionValueType<T> const*>(
        it->second->data_address());
  }

  // A writable reference to the value of T, storing `initial` first when T
  // is absent.
  template <typename T>
  internal::OptionValueType<T>& lookup(
      internal::OptionValueType<T> initial = {}) {
    auto it = m_.find(typeid(T));
    if (it == m_.end()) {
      it = m_.emplace(typeid(T), std::make_unique<Data<T>>(std::move(initial)))
               .first;
    }
    return *static_cast<internal::OptionValueType<T>*>(
        it->second->data_address());
  }

  // Removes T (and destroys its value) when present.
  template <typename T>
  Options& unset() {
    m_.erase(typeid(T));
    return *this;
  }

  bool empty() const { return m_.empty(); }

 private:
  friend Options internal::MergeOptions(Options, Options);
  friend void internal::CheckExpectedOptionsImpl(
      std::set<std::type_index> const&, Options const&, char const*);

  class DataHolder {
   public:
    virtual ~DataHolder() = default;
    virtual void const* data_address() const = 0;
    virtual void* data_address() = 0;
    virtual std::unique_ptr<DataHolder> Clone() const = 0;
  };

  template <typename T>
  class Data final : public DataHolder {
   public:
    explicit Data(internal::OptionValueType<T> v) : value_(std::move(v)) {}
    void const* data_address() const override { return &value_; }
    void* data_address() override { return &value_; }
    std::unique_ptr<DataHolder> Clone() const override {
      return std::make_unique<Data<T>>(value_);
    }

   private:
    internal::OptionValueType<T> value_;
  };

  std::unordered_map<std::type_index, std::unique_ptr<DataHolder>> m_;
};

// A list of option tags, for the expected-options checks of the factories.
template <typename... T>
struct OptionList {};

namespace internal {

template <typename... T>
void CheckExpectedOptions(OptionList<T...> const&, Options const& opts,
                          char const* caller) {
  CheckExpectedOptionsImpl({typeid(T)...}, opts, caller);
}

// Logs one WARNING line for each option of `opts` not in the option lists.
template <typename... T, typename... U>
void CheckExpectedOptions(OptionList<T...> const&, OptionList<U...> const&,
                          Options const& opts, char const* caller) {
  CheckExpectedOptionsImpl({typeid(T)..., typeid(U)...}, opts, caller);
}

// The calling thread's current options (initially empty).
Options const& CurrentOptions();

// Another owner of the calling thread's current options, for work that
// continues on another thread and installs them there again.
std::shared_ptr<Options const> SaveCurrentOptions();

// Installs options as the calling thread's current options for its lifetime
// and restores the previous ones when it ends. Spans nest in stack order.
class OptionsSpan {
 public:
  explicit OptionsSpan(Options opts);
  explicit OptionsSpan(std::shared_ptr<Options const> opts);
  ~OptionsSpan();

  OptionsSpan(OptionsSpan const&) = delete;
  OptionsSpan& operator=(OptionsSpan const&) = delete;
  OptionsSpan(OptionsSpan&&) = delete;
  OptionsSpan& operator=(OptionsSpan&&) = delete;

 private:
  std::shared_ptr<Options const> previous_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_OPTIONS_H
