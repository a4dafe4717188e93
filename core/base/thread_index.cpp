/*
 * Gives each thread a lasting index, drawn once from one shared counter and cached in thread-local
 * storage.
 */
#include "core/base/thread_index.h"

#include <atomic>

namespace RE50 {
namespace {

std::atomic<uint32_t> g_nextIndex{0};

struct ThreadIndexSlot {
  bool assigned = false;
  uint32_t index = 0;
};

thread_local ThreadIndexSlot t_slot;

}  // namespace

uint32_t AssignThreadIndex() {
  if (!t_slot.assigned) {
    // Relaxed ordering still gives every caller a distinct value.
    t_slot.index = g_nextIndex.fetch_add(1, std::memory_order_relaxed);
    t_slot.assigned = true;
  }
  return t_slot.index;
}

uint32_t GetCurrentThreadIndex() { return AssignThreadIndex(); }

}  // namespace RE50
