// How a retry loop may treat a failed attempt of one request: an idempotent
// request may be sent again, a non-idempotent one may not.
#ifndef KORVEL_CLOUD_INTERNAL_IDEMPOTENCY_H
#define KORVEL_CLOUD_INTERNAL_IDEMPOTENCY_H

namespace korvel {
namespace cloud {

enum class Idempotency {
  kIdempotent = 0,
  kNonIdempotent = 1,
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_IDEMPOTENCY_H
