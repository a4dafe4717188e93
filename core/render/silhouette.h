#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/math_types.h"
#include "core/render/vertex_set.h"

namespace RE50 {

// The outline of a lit mesh as seen from the camera: where the facing of its
// surface to the eye changes sign, a band of quads in screen pixels. Built
// for one draw under the renderer's matrices and viewport at construction.
//
// Two buffers serve every silhouette of the process: the outline vertices
// and the facing values. They grow by half again when too small, so an
// outline no larger than an earlier one allocates nothing, and live until
// the engine frees them at shutdown. Only the drawing thread uses them.
class TSilhouette {
 public:
  TSilhouette(float lineWidth, const TColor& inkColor);
  virtual ~TSilhouette() = default;

  // Reads vertices as kind-0 records (position, normal) and takes indices,
  // or the vertices themselves when there are none, as a triangle list; a
  // triangle naming a vertex past the count is skipped. Answers the outline
  // buffer (kind-2 vertices, six per quad); count receives how many.
  TColorVertex* BuildOutline(const TLitVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                             int32_t indexCount, int32_t& count);

  // Current sizes of the two buffers, in vertices and in floats.
  static size_t OutlineCapacity();
  static size_t FacingCapacity();
  // Frees both buffers (engine shutdown).
  static void FreeScratchBuffers();

 private:
  // False (nothing written) when an end lies at or behind the eye plane,
  // where the division by w would fold it across the screen.
  bool WriteQuad(int32_t k, const TVec3& a, const TVec3& b);

  float m_lineWidth;
  TMat4 m_transform;  // world x view x projection
  TVec3 m_eye;        // the camera in the mesh's space
  uint32_t m_color;
  float m_width;
  float m_height;
};

TMat4 CurrentWorldMatrix();
TMat4 CurrentViewMatrix();
TMat4 CurrentProjectionMatrix();

}  // namespace RE50
