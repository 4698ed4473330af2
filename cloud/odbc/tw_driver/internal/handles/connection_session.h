// The service session a connection's statements share.
//
// Statements of one connection may run at once (asynchronous execution runs
// them on threads of the driver's own), and any of them may adopt the
// session that an answer opens, while the others read its id for their
// requests; so the id and the transaction flag are kept under a lock of
// their own rather than the handle lock of the call.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLES_CONNECTION_SESSION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLES_CONNECTION_SESSION_H_

#include <mutex>
#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionSession {
 public:
  // The open session's id; empty when none is open.
  std::string id() const {
    std::lock_guard<std::mutex> lock(mu_);
    return id_;
  }
  bool has_id() const {
    std::lock_guard<std::mutex> lock(mu_);
    return !id_.empty();
  }
  // Adopts `id` when no session is held yet: the first answer to open one
  // wins, and an empty id changes nothing.
  void Adopt(const std::string& id) {
    std::lock_guard<std::mutex> lock(mu_);
    if (id_.empty()) id_ = id;
  }
  // Forgets the session (a disconnect).
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    id_.clear();
  }

  // Set while a manual-commit transaction is open (inside the session).
  bool transaction_open() const {
    std::lock_guard<std::mutex> lock(mu_);
    return transaction_open_;
  }
  void set_transaction_open(bool open) {
    std::lock_guard<std::mutex> lock(mu_);
    transaction_open_ = open;
  }

 private:
  mutable std::mutex mu_;
  std::string id_;
  bool transaction_open_ = false;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLES_CONNECTION_SESSION_H_
