// Marks a hand-over through gRPC's completion queue for ThreadSanitizer.
//
// gRPC's core is built without ThreadSanitizer: when a thread passes a tag to
// gRPC and a queue thread receives it from `AsyncNext`, the ordering between
// the two lies inside gRPC, unseen, so the writes made before the tag was
// passed look unordered with the reads made after it arrived. Releasing on
// the tag before passing it and acquiring on it after receiving it tells the
// race detector what gRPC guarantees. Outside ThreadSanitizer builds both
// are empty.
#ifndef KORVEL_CLOUD_INTERNAL_TSAN_HAND_OVER_H
#define KORVEL_CLOUD_INTERNAL_TSAN_HAND_OVER_H

#if defined(__SANITIZE_THREAD__)
#define KORVEL_CLOUD_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVEL_CLOUD_TSAN_BUILD 1
#endif
#endif

#ifdef KORVEL_CLOUD_TSAN_BUILD
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace korvel {
namespace cloud {
namespace internal {

// Before `tag` is handed to gRPC.
inline void TsanHandOver(void* tag) {
#ifdef KORVEL_CLOUD_TSAN_BUILD
  __tsan_release(tag);
#else
  static_cast<void>(tag);
#endif
}

// After `tag` came back from gRPC's queue.
inline void TsanReceive(void* tag) {
#ifdef KORVEL_CLOUD_TSAN_BUILD
  __tsan_acquire(tag);
#else
  static_cast<void>(tag);
#endif
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TSAN_HAND_OVER_H
