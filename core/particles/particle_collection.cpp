/*
 * Keeps particle records of equal width in one buffer, either the caller's or one the collection
 * owns. SetCapacity carves the buffer into n records and puts each on the free list. TakeFree and
 * Remove move records between the free and live lists by relinking nodes and keep count equal to
 * the live list's size. Clear empties both lists and frees any owned buffer.
 */
#include "core/particles/particle_collection.h"

#include <new>

#include "core/log/log.h"

namespace RE50 {

TParticleCollection::~TParticleCollection() { Clear(); }

bool TParticleCollection::SetCapacity(int32_t n, int32_t floatsPerParticle, float* newBuffer) {
  Clear();
  if (n < 0 || n > kMaxParticles || floatsPerParticle < 0 || floatsPerParticle > 255) {
    LogFormat("ERROR: particle collection of %d records of %d floats refused", n, floatsPerParticle);
    return false;
  }
  stride = floatsPerParticle * static_cast<int32_t>(sizeof(float));
  if (newBuffer != nullptr) {
    buffer = newBuffer;
    bufferGiven = true;
  } else {
    const size_t floats = static_cast<size_t>(n) * static_cast<size_t>(floatsPerParticle);
    // nothrow turns a failed allocation into the null check below. A zero-float request still
    // allocates one float, and the () zero-fills the buffer.
    ownBuffer.reset(new (std::nothrow) float[floats > 0 ? floats : 1]());
    if (!ownBuffer) {
      LogFormat("ERROR: no memory for %d particles", n);
      Clear();
      return false;
    }
    buffer = ownBuffer.get();
  }
  capacity = n;
  for (int32_t i = 0; i < n; ++i) {
    // Pushed to the front in buffer order, so the last record heads the free list and records are
    // handed out from the buffer's end backward.
    freeList.PushFront(buffer + static_cast<size_t>(i) * static_cast<size_t>(floatsPerParticle));
  }
  return true;
}

void TParticleCollection::Clear() {
  ownBuffer.reset();
  buffer = nullptr;
  capacity = 0;
  stride = 0;
  bufferGiven = false;
  count = 0;
  liveList.Clear();
  freeList.Clear();
}

float* TParticleCollection::TakeFree() {
  std::list<float*>& free = freeList.Records();
  if (free.empty()) return nullptr;
  std::list<float*>& live = liveList.Records();
  // splice only relinks the list node, so spawning allocates nothing.
  live.splice(live.begin(), free, free.begin());
  ++count;
  return live.front();
}

std::list<float*>::iterator TParticleCollection::Remove(std::list<float*>::iterator record) {
  // The successor is taken first, because the splice moves the record into the free list.
  std::list<float*>::iterator next = std::next(record);
  std::list<float*>& free = freeList.Records();
  free.splice(free.begin(), liveList.Records(), record);
  --count;
  return next;
}

}  // namespace RE50
