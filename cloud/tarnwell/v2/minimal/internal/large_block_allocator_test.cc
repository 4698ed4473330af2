#include "cloud/tarnwell/v2/minimal/internal/large_block_allocator.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Buffers on both sides of the large-block size, grown, shrunk, freed and
// made again (freed blocks are kept and handed out again), keep their
// contents.
TEST(LargeBlockAllocator, BuffersOfEverySizeKeepTheirBytes) {
  using Bytes = std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>>;
  for (int round = 0; round != 3; ++round) {
    std::vector<Bytes> alive;
    for (std::size_t size : {std::size_t{10}, kLargeBlockBytes / 4 - 1,
                             kLargeBlockBytes / 4, 3 * kLargeBlockBytes,
                             kLargeBlockBytes, 7 * kLargeBlockBytes / 3}) {
      Bytes b;
      for (std::size_t i = 0; i != size; ++i) {
        b.push_back(static_cast<std::uint32_t>(i * 2654435761u + round));
      }
      alive.push_back(std::move(b));
    }
    for (auto const& b : alive) {
      for (std::size_t i = 0; i != b.size(); ++i) {
        ASSERT_EQ(b[i], static_cast<std::uint32_t>(i * 2654435761u + round));
      }
    }
  }
  std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>
      text(2 * kLargeBlockBytes, 'x');
  text.append("end");
  EXPECT_EQ(text.substr(text.size() - 4), "xend");
}

// Whether the allocator maps its large blocks in this build (sanitizer
// builds use operator new throughout).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMapsLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kMapsLargeBlocks = false;
#else
constexpr bool kMapsLargeBlocks = true;
#endif
#else
constexpr bool kMapsLargeBlocks = true;
#endif

// Whether the pages of [address, address + bytes) are all mapped.
bool PagesMapped(std::uintptr_t address, std::size_t bytes) {
  auto const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto const first = address / page * page;
  auto const length = address + bytes - first;
  std::vector<unsigned char> resident((length + page - 1) / page);
  return mincore(reinterpret_cast<void*>(first), length, resident.data()) == 0;
}

// Whether `block` is a mapped block: the allocator's 64-byte header at the
// start of a page before it, and its bytes mapped. (A block from the heap
// never sits 64 bytes into a page when it is this large: the heap maps such
// blocks itself, with a 16-byte header.)
bool InOwnMapping(void* block, std::size_t bytes) {
  auto const address = reinterpret_cast<std::uintptr_t>(block);
  auto const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return address % page == 64 && PagesMapped(address - 64, bytes + 64);
}

bool Unmapped(void* block, std::size_t bytes) {
  return !PagesMapped(reinterpret_cast<std::uintptr_t>(block) - 64, bytes + 64);
}

// Takes every kept block an earlier test may have left (any size up to
// 128 MiB) and holds it until destroyed, so a test starts with none kept.
class KeptBlocksDrained {
 public:
  KeptBlocksDrained() {
    for (std::size_t size = kLargeBlockBytes; size <= 128u << 20; size *= 2) {
      for (int i = 0; i != 4; ++i) held_.emplace_back(AllocateBlock(size - 64), size - 64);
    }
  }
  ~KeptBlocksDrained() {
    for (auto const& [block, bytes] : held_) FreeBlock(block, bytes);
  }

 private:
  std::vector<std::pair<void*, std::size_t>> held_;
};

// Blocks of 256 KiB and more are mapped of their own, smaller ones are
// not; of the freed blocks four are kept mapped and handed out again, the
// others are unmapped.
TEST(LargeBlockAllocator, LargeBlocksAreMappedAndFourFreedOnesKeptForReuse) {
  if (!kMapsLargeBlocks) GTEST_SKIP() << "sanitizer build: no mapped blocks";
  KeptBlocksDrained drained;
  void* small = AllocateBlock(kLargeBlockBytes - 1);
  EXPECT_FALSE(InOwnMapping(small, kLargeBlockBytes - 1));
  FreeBlock(small, kLargeBlockBytes - 1);

  std::vector<void*> blocks;
  for (int i = 0; i != 6; ++i) {
    blocks.push_back(AllocateBlock(kLargeBlockBytes));
    EXPECT_TRUE(InOwnMapping(blocks.back(), kLargeBlockBytes)) << i;
  }
  for (void* block : blocks) FreeBlock(block, kLargeBlockBytes);
  // The first four freed are kept, the others unmapped.
  for (int i = 0; i != 6; ++i) {
    EXPECT_EQ(Unmapped(blocks[i], kLargeBlockBytes), i >= 4) << i;
  }
  std::set<void*> again;
  for (int i = 0; i != 4; ++i) again.insert(AllocateBlock(kLargeBlockBytes));
  EXPECT_EQ(again, std::set<void*>(blocks.begin(), blocks.begin() + 4));
  for (void* block : again) FreeBlock(block, kLargeBlockBytes);
}

std::size_t VirtualKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7));
  }
  return 0;
}

// Many cycles of pages' worth of blocks made and freed leave the process
// no larger than one cycle does.
TEST(LargeBlockAllocator, ManyCyclesDoNotGrowTheProcess) {
  // Sanitizer builds hold freed memory in their quarantine.
  if (!kMapsLargeBlocks) GTEST_SKIP() << "sanitizer build: no mapped blocks";
  auto cycle = [] {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i != 8; ++i) {
      blocks.push_back(AllocateBlock(kLargeBlockBytes * (1 + i % 3)));
    }
    for (std::size_t i = 0; i != blocks.size(); ++i) {
      FreeBlock(blocks[i], kLargeBlockBytes * (1 + i % 3));
    }
  };
  cycle();
  auto const before = VirtualKib();
  for (int i = 0; i != 500; ++i) cycle();
  // One block's worth of slack for the heap's own bookkeeping.
  EXPECT_LE(VirtualKib(), before + kLargeBlockBytes / 1024);
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
