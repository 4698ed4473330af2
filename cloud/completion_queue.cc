/*
 * Gives a default-constructed queue its own implementation, keeping that concrete type out of the
 * header.
 */
#include "cloud/completion_queue.h"
#include "cloud/internal/default_completion_queue_impl.h"

namespace korvel {
namespace cloud {

CompletionQueue::CompletionQueue()
    : impl_(std::make_shared<internal::DefaultCompletionQueueImpl>()) {}

}  // namespace cloud
}  // namespace korvel
