// The leak check that ends every program of the sanitizer tree, run over a
// loaded library's thread-local block placed 16 bytes into a page: there the
// sanitizer's runtime would take the allocator's record before the block for
// the block's bounds and its tracer would die at exit (the test options turn
// that guess off). The block holds the only pointer to an allocation, which
// must not be reported as leaked either. Both show at the program's exit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t kPage = 4096;
// The runtime's guess looks for a block that starts this far into a page.
constexpr uintptr_t kUnluckyOffset = 16;
// The library's block: three pointers.
constexpr size_t kBlockBytes = 3 * sizeof(void*);
constexpr int kMostAllocations = 4096;

// Allocations of the block's size, kept reachable to the end.
void* gKept[kMostAllocations];

using TSlots = void** (*)();

TEST(LeakCheckExitTest, ThreadLocalBlockSixteenBytesIntoAPageIsScannedAtExit) {
#ifndef RE50_ASAN
  GTEST_SKIP() << "the block's place is the address sanitizer's allocator's";
#else
  // Loaded now, kept loaded: the slots are still there at exit.
  void* library = dlopen(RE50_THREAD_LOCAL_LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto slots = reinterpret_cast<TSlots>(dlsym(library, "re50_thread_local_slots"));
  ASSERT_NE(slots, nullptr) << dlerror();

  // Blocks of the same size follow one another at a fixed stride: the next
  // one, the library's, is made to start 16 bytes into a page.
  gKept[0] = std::malloc(kBlockBytes);
  gKept[1] = std::malloc(kBlockBytes);
  const uintptr_t stride = reinterpret_cast<uintptr_t>(gKept[1]) - reinterpret_cast<uintptr_t>(gKept[0]);
  int count = 2;
  while (count < kMostAllocations &&
         (reinterpret_cast<uintptr_t>(gKept[count - 1]) + stride) % kPage != kUnluckyOffset) {
    gKept[count++] = std::malloc(kBlockBytes);
  }
  ASSERT_LT(count, kMostAllocations) << "no block of " << kBlockBytes << " bytes came 16 bytes before a page";

  void** block = slots();
  ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % kPage, kUnluckyOffset)
      << "the library's block did not follow the last allocation (" << stride << " bytes apart)";
  block[0] = std::malloc(100);
#endif
}

}  // namespace
