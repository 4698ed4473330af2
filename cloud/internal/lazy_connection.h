// A connection made on first use. Building a gRPC connection starts the
// gRPC runtime, a completion queue with its threads and a channel; a holder
// defers all of that until a call needs the connection, so a client whose
// gRPC services are never called never pays for them.
#ifndef KORVEL_CLOUD_INTERNAL_LAZY_CONNECTION_H
#define KORVEL_CLOUD_INTERNAL_LAZY_CONNECTION_H

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

template <typename Connection>
class LazyConnection {
 public:
  using Factory = std::function<std::shared_ptr<Connection>()>;

  explicit LazyConnection(Factory make) : make_(std::move(make)) {}

  // The connection, made by the factory on the first call from any thread;
  // later calls return the same one. The factory is released once it ran.
  std::shared_ptr<Connection> const& get() {
    std::call_once(once_, [this] {
      connection_ = make_();
      make_ = nullptr;
    });
    return connection_;
  }

 private:
  std::once_flag once_;
  Factory make_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_LAZY_CONNECTION_H
