#include "platform/host/memory/process_heap.h"

#include <malloc.h>

#include <atomic>

namespace RE50 {

void ConfigureProcessHeap() {
  // Pictures' pixels (decoded, and the software renderer's copies) come in
  // blocks of hundreds of kilobytes that live as long as a screen: each gets
  // a mapping of its own, given back to the system when freed. Left to
  // itself the allocator raises this bound after the first such block is
  // freed, and then keeps what the screens freed inside its heaps.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Each thread that allocates (the loader, sound, the web client, the
  // rasteriser's eight) would otherwise get a heap of its own, each keeping
  // what it freed: two heaps serve them, about 2 MB less in a level.
  mallopt(M_ARENA_MAX, 2);
  // The software renderer takes megabytes in small blocks for each frame and
  // frees them when the frame is shown. Without room kept at the top, the
  // heap gave them back to the system and faulted them in again every frame:
  // in a busy level that was most of the main thread's time, and a frame
  // took 30-40 ms instead of 9.
  mallopt(M_TOP_PAD, 8 * 1024 * 1024);
}

namespace {

std::atomic<uint64_t> gFreeHeapReleases{0};

}  // namespace

void ReleaseFreeHeap() {
  malloc_trim(0);
  gFreeHeapReleases.fetch_add(1);
}

uint64_t FreeHeapReleaseCount() {
  return gFreeHeapReleases.load();
}

}  // namespace RE50
