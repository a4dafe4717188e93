#pragma once
#include <cstddef>
#include <cstdint>

namespace RE50 {

// The silhouette builder of the inking effect. It keeps two scratch buffers
// for the whole process, grown on demand and shared by every silhouette, so
// that building one per frame allocates nothing once they are large enough.
class TSilhouette {
 public:
  // The edge and the vertex scratch buffer, at least the given bytes large;
  // null when the memory cannot be had.
  static uint8_t* EdgeScratch(size_t bytes);
  static uint8_t* VertexScratch(size_t bytes);
  static size_t EdgeScratchSize();
  static size_t VertexScratchSize();
  // Frees both buffers and sets their sizes to 0 (engine shutdown).
  static void FreeScratchBuffers();
};

}  // namespace RE50
