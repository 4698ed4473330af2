#include "cloud/tarnwell/v2/minimal/internal/large_block_allocator.h"

#include <sys/mman.h>

#include <mutex>
#include <vector>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

// Each mapped block starts with its mapped size; the caller's bytes follow,
// aligned for any type.
constexpr std::size_t kHeader = 64;
// Freed blocks kept for the next pages, so that reading a result does not
// map, fault in and unmap every page's buffers; few enough that what they
// hold stays about one page's worth.
constexpr std::size_t kKeptBlocks = 4;

std::size_t& MappedSize(void* mapping) {
  return *static_cast<std::size_t*>(mapping);
}

struct Kept {
  std::mutex mu;
  std::vector<void*> blocks;
};

// Never destroyed: read-ahead threads may still take and give blocks while a
// process that left its handles open runs its exit handlers. The library is
// never unloaded (it is linked with -z nodelete), so nothing is lost.
Kept& KeptBlocks() {
  static auto* const kept = new Kept;
  return *kept;
}

bool Mapped(std::size_t bytes) {
  return kMapLargeBlocks && bytes >= kLargeBlockBytes;
}

void* TakeKept(std::size_t needed) {
  Kept& kept = KeptBlocks();
  std::lock_guard<std::mutex> lock(kept.mu);
  for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
    auto const size = MappedSize(*it);
    // A block much larger than asked for would hold memory for nothing.
    if (size >= needed && size / 2 <= needed) {
      void* mapping = *it;
      kept.blocks.erase(it);
      return mapping;
    }
  }
  return nullptr;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (!Mapped(bytes)) return ::operator new(bytes);
  auto const needed = bytes + kHeader;
  void* mapping = TakeKept(needed);
  if (mapping == nullptr) {
    mapping = mmap(nullptr, needed, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    MappedSize(mapping) = needed;
  }
  return static_cast<char*>(mapping) + kHeader;
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (!Mapped(bytes)) {
    ::operator delete(block);
    return;
  }
  void* mapping = static_cast<char*>(block) - kHeader;
  {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> lock(kept.mu);
    if (kept.blocks.size() < kKeptBlocks) {
      kept.blocks.push_back(mapping);
      return;
    }
  }
  munmap(mapping, MappedSize(mapping));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
