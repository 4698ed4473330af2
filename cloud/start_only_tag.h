// The tag that selects the start-only form of a long-running method: the
// form that sends the start call and returns the operation as the service
// gave it, without waiting for it to finish.
#ifndef KORVEL_CLOUD_START_ONLY_TAG_H
#define KORVEL_CLOUD_START_ONLY_TAG_H

namespace korvel {
namespace cloud {

struct StartOnlyTag {};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_START_ONLY_TAG_H
