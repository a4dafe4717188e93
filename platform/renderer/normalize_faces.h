#pragma once
#include <cstddef>

namespace RE50 {

// The normalisation cube map's six face images, PNG files held in the
// program (made at build time by tools/normalize_cube), in the face order
// +x, -x, +y, -y, +z, -z, with the names they are reached by as memory files.
struct TNormalizeFace {
  const char* name;
  const unsigned char* png;
  size_t size;
};

constexpr int kNormalizeFaceCount = 6;
constexpr int kNormalizeFaceEdge = 128;
extern const TNormalizeFace kNormalizeFaces[kNormalizeFaceCount];

}  // namespace RE50
