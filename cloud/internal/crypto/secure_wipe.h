// Overwriting key material before its memory is released, in a way the
// compiler cannot drop.
#ifndef KORVEL_CLOUD_INTERNAL_CRYPTO_SECURE_WIPE_H
#define KORVEL_CLOUD_INTERNAL_CRYPTO_SECURE_WIPE_H

#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// Overwrites every character of `s` with zeros and empties it.
void WipeString(std::string& s);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CRYPTO_SECURE_WIPE_H
