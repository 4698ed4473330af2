// An allocator for the few large buffers of a result page. Blocks of
// `kLargeBlockBytes` and more are mapped from the kernel and unmapped when
// freed; smaller ones come from operator new.
//
// A page is built on a reader thread and freed on the application thread.
// From the heap, its megabytes would go back to the arena of the thread that
// built it, where the memory stays mapped and fragmented between pages of
// slightly different sizes; mapped blocks leave nothing behind, so the
// memory held follows the pages alive. Sanitizer builds use operator new
// throughout, so every block stays checked.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_LARGE_BLOCK_ALLOCATOR_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_LARGE_BLOCK_ALLOCATOR_H

#include <cstddef>
#include <new>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

inline constexpr std::size_t kLargeBlockBytes = 256 * 1024;

void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* block, std::size_t bytes) noexcept;

template <typename T>
struct LargeBlockAllocator {
  using value_type = T;

  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(LargeBlockAllocator<U> const&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeBlock(p, n * sizeof(T)); }

  friend bool operator==(LargeBlockAllocator const&,
                         LargeBlockAllocator const&) {
    return true;
  }
  friend bool operator!=(LargeBlockAllocator const&,
                         LargeBlockAllocator const&) {
    return false;
  }
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_LARGE_BLOCK_ALLOCATOR_H
