/*
 * Keeps two process-wide scratch buffers, one for edges and one for vertices, that only ever grow.
 * Each request returns the same block, reallocated only when more bytes are asked for than it
 * holds, until FreeScratchBuffers releases both.
 */
#include "core/model3d/silhouette.h"

#include <cstdlib>

namespace RE50 {

namespace {

struct TScratch {
  uint8_t* data = nullptr;
  size_t size = 0;
};

TScratch gEdgeScratch;
TScratch gVertexScratch;

uint8_t* Grow(TScratch& scratch, size_t bytes) {
  if (bytes > scratch.size) {
    void* grown = std::realloc(scratch.data, bytes);
    // On failure the old block and its size are kept, so a later request that fits still succeeds.
    if (grown == nullptr) {
      return nullptr;
    }
    scratch.data = static_cast<uint8_t*>(grown);
    scratch.size = bytes;
  }
  return scratch.data;
}

void Free(TScratch& scratch) {
  std::free(scratch.data);
  scratch.data = nullptr;
  scratch.size = 0;
}

}  // namespace

uint8_t* TSilhouette::EdgeScratch(size_t bytes) {
  return Grow(gEdgeScratch, bytes);
}

uint8_t* TSilhouette::VertexScratch(size_t bytes) {
  return Grow(gVertexScratch, bytes);
}

size_t TSilhouette::EdgeScratchSize() {
  return gEdgeScratch.size;
}

size_t TSilhouette::VertexScratchSize() {
  return gVertexScratch.size;
}

void TSilhouette::FreeScratchBuffers() {
  Free(gEdgeScratch);
  Free(gVertexScratch);
}

}  // namespace RE50
